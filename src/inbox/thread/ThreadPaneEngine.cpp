#include "inbox/thread/ThreadPaneEngine.h"

#include "engines/EngineManager.h"

ThreadPaneEngine::ThreadPaneEngine(EngineManager& engine)
    : m_manager(&engine)
    , m_raiseInboxRevision([&engine] { engine.bumpInboxRevision(); })
{
}

ThreadPaneEngine::ThreadPaneEngine(std::function<void()> raiseInboxRevision)
    : m_raiseInboxRevision(std::move(raiseInboxRevision))
{
}

void ThreadPaneEngine::raiseInboxRevision() const
{
    if (m_raiseInboxRevision)
        m_raiseInboxRevision();
}
