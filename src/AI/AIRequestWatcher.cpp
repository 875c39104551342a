#include "AI/AIRequestWatcher.h"

#include "AI/JexAI.h"
#include "db/DraftQueries.h"
#include "db/KeptWrites.h"
#include "db/LocalDB.h"

AIRequestWatcher::AIRequestWatcher(LocalDB& db, const JexAI& ai, QObject* parent)
    : QObject(parent)
    , m_db(db)
    , m_ai(ai)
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
    // Not a repeat of the pass's own expiry: a claim of an earlier run released here is expired by the pass when it
    // is too old, rather than claimed and answered.
    DraftQueries(m_db).failStaleAIRequests(staleAfterMs).logIfFailed("AIRequestWatcher.start");
    m_timer.start();
    QTimer::singleShot(0, this, &AIRequestWatcher::processPending);
}

void AIRequestWatcher::processPending()
{
    if (m_processing)
        return;
    m_processing = true;
    m_rowsThisPass = 0;
    answerNext();
}

void AIRequestWatcher::answerNext()
{
    DraftQueries queries(m_db);
    // Expiry runs before every claim, not once a pass: the answers before it can take minutes, and a row must not
    // be claimed after it expired.
    while (m_rowsThisPass < rowsPerPass) {
        queries.failStaleAIRequests(staleAfterMs).logIfFailed("AIRequestWatcher.expire");
        const QList<AIRequest> next = queries.fetchPendingAIRequests(1);
        if (next.isEmpty())
            break;
        const AIRequest& request = next.first();
        ++m_rowsThisPass;
        // Another consumer took or changed the row since it was read.
        const Result<bool> claimed = queries.claimAIRequest(request.id, claimOwner());
        if (!claimed.logIfFailed("AIRequestWatcher.claim") || !claimed.value())
            continue;
        if (!m_ai.availableName()) {
            queries.failAIRequest(request.id, noBackendText()).logIfFailed("AIRequestWatcher.fail");
            continue;
        }
        m_current
            = m_ai.respond(request.instructions, request.prompt, this, [this, id = request.id](Result<QString> answer) {
                  // Kept while another program writes; the next row waits until this answer is stored.
                  m_db.kept().write(
                      QStringLiteral("Storing the assistant answer"),
                      [id, answer](LocalDB& db) {
                          DraftQueries rows(db);
                          return answer.ok() ? rows.completeAIRequest(id, answer.value())
                                             : rows.failAIRequest(id, answer.error());
                      },
                      this,
                      [this](Result<bool> stored) {
                          stored.logIfFailed("AIRequestWatcher.complete");
                          answerNext();
                      });
              });
        return;
    }
    m_processing = false;
    if (m_rowsThisPass > 0)
        emit passFinished();
}
