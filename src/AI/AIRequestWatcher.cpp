#include "AI/AIRequestWatcher.h"

#include "db/DraftQueries.h"

AIRequestWatcher::AIRequestWatcher(LocalDB& db, QObject* parent)
    : QObject(parent)
    , m_db(db)
{
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &AIRequestWatcher::tick);
}

void AIRequestWatcher::start()
{
    tick();
    m_timer.start();
}

void AIRequestWatcher::tick()
{
    DraftQueries(m_db).failStaleAIRequests(staleAfterMs).logIfFailed("AIRequestWatcher.tick");
}
