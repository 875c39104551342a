#include "work/ops/OpsFinanceController.h"

#include "base/JoinedParts.h"
#include "db/LocalDB.h"
#include "db/WorkQueries.h"
#include "db/WorkerDbRead.h"
#include "engines/EngineManager.h"
#include "work/ops/OpsRules.h"

#include <algorithm>
#include <utility>

namespace {
using namespace Qt::StringLiterals;

const QString opsModule = u"ops"_s;
} // namespace

OpsFinanceController::OpsFinanceController(LocalDB& db, const QString& dbPath, EngineManager* engine, QObject* parent)
    : QObject(parent)
    , m_db(db)
    , m_dbPath(dbPath)
{
    if (engine)
        connect(engine, &EngineManager::inboxRevisionChanged, this, [this] { m_inboxChanged.request(); });
    refresh();
}

OpsFinanceSnapshot OpsFinanceController::read(LocalDB& db, const QString& search)
{
    WorkQueries work(db);
    const QStringList& words = OpsRules::financeKeywords();
    OpsFinanceSnapshot snapshot;
    // The tests are part of each query: a limit applied first would fill the lists with other rows, and leave a
    // match of the search past it unfound.
    snapshot.contexts = work.fetchWorkContextsWithWords(opsModule, words, contextLimit);
    snapshot.items = work.fetchWorkItemsWithWords(opsModule, words, rowLimit, WorkQueries::ItemOwner::Searched, search);
    snapshot.decisions = work.fetchWorkDecisionsWithWords(opsModule, words, rowLimit);
    snapshot.evidence = work.fetchWorkEvidenceWithWords(opsModule, words, rowLimit);
    snapshot.counts = work.countWorkWithWords(opsModule, words);
    snapshot.search = search;
    snapshot.foundItems = search.isEmpty()
        ? snapshot.counts.items
        : work.countWorkItemsWithWords(opsModule, words, WorkQueries::ItemOwner::Searched, search).first;
    return snapshot;
}

void OpsFinanceController::refresh()
{
    readOnWorker(
        m_read, m_dbPath, [search = m_search.trimmed().toLower()](LocalDB& db) { return read(db, search); },
        [this](OpsFinanceSnapshot snapshot) {
            m_snapshot = std::move(snapshot);
            m_loaded = true;
            emit snapshotChanged();
        });
}

void OpsFinanceController::appeared()
{
    if (std::exchange(m_hidden, false))
        refresh();
}

void OpsFinanceController::setSearch(const QString& search)
{
    if (search == m_search)
        return;
    m_search = search;
    emit searchChanged();
    refresh();
}

QString OpsFinanceController::filteredItemCount() const
{
    return QString::number(m_snapshot.foundItems);
}

int OpsFinanceController::contextCount() const
{
    return std::max(m_snapshot.counts.contexts, int(m_snapshot.contexts.size()));
}

int OpsFinanceController::evidenceCount() const
{
    return std::max(m_snapshot.counts.evidence, int(m_snapshot.evidence.size()));
}

int OpsFinanceController::openWorkCount() const
{
    return m_snapshot.counts.itemsNotDone;
}

int OpsFinanceController::pendingApprovalCount() const
{
    return m_snapshot.counts.proposedDecisions;
}

QString OpsFinanceController::decisionPill(const WorkDecisionRecord& decision)
{
    return joinedParts({ decision.risk, decision.status });
}

void OpsFinanceController::proposeFinanceApproval()
{
    std::optional<QString> contextId;
    if (!m_snapshot.contexts.isEmpty())
        contextId = m_snapshot.contexts.first().id;
    WorkQueries work(m_db);
    if (m_db.tableExists(u"work_decision"_s)) {
        const QString now = m_db.isoNow();
        const WorkDecisionProposal proposal {
            contextId,
            opsModule,
            u"Review finance action"_s,
            u"Remy approval required before any invoice send, vendor payment, billing change, or money movement."_s,
            u"Ops Finance is gated: this button records the approval ask only."_s,
            u"money"_s,
        };
        const Result<QString> proposed = m_db.press(u"Proposing the decision"_s, [&] {
            const Result<QString> stored = work.insertWorkDecision(proposal, now);
            if (stored.ok())
                work.touchWorkContext(contextId, now).logIfFailed("OpsFinanceController.proposeFinanceApproval");
            return stored;
        });
        if (proposed.ok())
            emit errorCleared();
        else
            emit errorOccurred(proposed.error());
    }
    ++m_refreshToken;
    refresh();
}
