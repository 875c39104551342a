#include "AI/AIRequestWatcher.h"

#include "AI/JexAI.h"
#include "db/DraftQueries.h"

AIRequestWatcher::AIRequestWatcher(LocalDB& db, QObject* parent)
    : QObject(parent)
    , m_db(db)
{
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &AIRequestWatcher::processPending);
}

AIRequestWatcher::~AIRequestWatcher()
{
    // A row being answered stays 'processing'; the next start of the application releases it.
    m_current.cancel();
}

QString AIRequestWatcher::claimOwner() const
{
    return DraftQueries::aiRequestClaimOwner();
}

QString AIRequestWatcher::noBackendText()
{
    return QStringLiteral("No JexAI backend available.");
}

void AIRequestWatcher::start()
{
    m_timer.stop();
    DraftQueries(m_db).failStaleAIRequests(staleAfterMs).logIfFailed("AIRequestWatcher.start");
    m_timer.start();
    QTimer::singleShot(0, this, &AIRequestWatcher::processPending);
}

void AIRequestWatcher::processPending()
{
    if (m_processing)
        return;
    DraftQueries queries(m_db);
    queries.failStaleAIRequests(staleAfterMs).logIfFailed("AIRequestWatcher.processPending");
    m_queue = queries.fetchPendingAIRequests(rowsPerPass);
    if (m_queue.isEmpty())
        return;
    m_processing = true;
    answerNext();
}

void AIRequestWatcher::answerNext()
{
    DraftQueries queries(m_db);
    while (!m_queue.isEmpty()) {
        const AIRequest request = m_queue.takeFirst();
        // Another consumer took or changed the row since it was read.
        const Result<bool> claimed = queries.claimAIRequest(request.id, claimOwner());
        if (!claimed.logIfFailed("AIRequestWatcher.claim") || !claimed.value())
            continue;
        if (!JexAI::availableName()) {
            queries.failAIRequest(request.id, noBackendText()).logIfFailed("AIRequestWatcher.fail");
            continue;
        }
        m_current = JexAI::respond(
            request.instructions, request.prompt, this, [this, id = request.id](Result<QString> answer) {
                DraftQueries rows(m_db);
                if (answer.ok())
                    rows.completeAIRequest(id, answer.value()).logIfFailed("AIRequestWatcher.complete");
                else
                    rows.failAIRequest(id, answer.error()).logIfFailed("AIRequestWatcher.fail");
                answerNext();
            });
        return;
    }
    m_processing = false;
    emit passFinished();
}
