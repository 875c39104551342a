#include "inbox/inspector/InspectorEngine.h"

#include "engines/EngineManager.h"

InspectorEngine::InspectorEngine(LocalDB& db, EngineManager& engine)
    : m_db(&db)
    , m_raiseInboxRevision([&engine] { engine.bumpInboxRevision(); })
{
}

InspectorEngine::InspectorEngine(LocalDB& db, std::function<void()> raiseInboxRevision)
    : m_db(&db)
    , m_raiseInboxRevision(std::move(raiseInboxRevision))
{
}

void InspectorEngine::raiseInboxRevision() const
{
    if (m_raiseInboxRevision)
        m_raiseInboxRevision();
}
