#include "work/ops/OpsFinanceController.h"

#include "base/JoinedParts.h"
#include "db/LocalDB.h"
#include "db/WorkQueries.h"
#include "db/WorkerDbRead.h"
#include "engines/EngineManager.h"
#include "work/ops/OpsRules.h"

#include <algorithm>

namespace {
using namespace Qt::StringLiterals;

const QString opsModule = u"ops"_s;

template<class Row, class Fields> QList<Row> financeOnly(QList<Row> rows, Fields fields)
{
    rows.removeIf([&fields](const Row& row) { return !OpsRules::containsFinance(fields(row)); });
    return rows;
}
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

OpsFinanceSnapshot OpsFinanceController::read(LocalDB& db)
{
    WorkQueries work(db);
    OpsFinanceSnapshot snapshot;
    snapshot.contexts = financeOnly(work.fetchWorkContexts(opsModule, contextLimit), [](const WorkContextRow& c) {
        return QStringList { c.kind, c.slug, c.title, c.subtitle, c.externalRef };
    });
    snapshot.items = financeOnly(work.fetchWorkItems(opsModule, std::nullopt, rowLimit), [](const WorkItemRecord& i) {
        return QStringList { i.kind, i.title, i.summary, i.owner };
    });
    snapshot.decisions
        = financeOnly(work.fetchWorkDecisions(opsModule, std::nullopt, rowLimit), [](const WorkDecisionRecord& d) {
              return QStringList { d.title, d.proposal, d.rationale, d.risk };
          });
    snapshot.evidence
        = financeOnly(work.fetchWorkEvidence(opsModule, std::nullopt, rowLimit), [](const WorkEvidenceRecord& e) {
              return QStringList { e.kind, e.title, e.source, e.uri, e.summary };
          });
    return snapshot;
}

void OpsFinanceController::refresh()
{
    readOnWorker(
        m_read, m_dbPath, [](LocalDB& db) { return read(db); },
        [this](OpsFinanceSnapshot snapshot) {
            m_snapshot = std::move(snapshot);
            m_loaded = true;
            emit snapshotChanged();
        });
}

void OpsFinanceController::setSearch(const QString& search)
{
    if (search == m_search)
        return;
    m_search = search;
    emit searchChanged();
}

QList<WorkItemRecord> OpsFinanceController::filteredItems() const
{
    const QString query = m_search.trimmed().toLower();
    if (query.isEmpty())
        return m_snapshot.items;
    QList<WorkItemRecord> items;
    for (const WorkItemRecord& item : m_snapshot.items) {
        for (const QString* field :
             { &item.title, &item.kind, &item.status, &item.priority, &item.owner, &item.summary }) {
            if (field->toLower().contains(query)) {
                items << item;
                break;
            }
        }
    }
    return items;
}

int OpsFinanceController::openWorkCount() const
{
    return int(std::count_if(m_snapshot.items.cbegin(), m_snapshot.items.cend(),
                             [](const WorkItemRecord& item) { return item.status != u"done"_s; }));
}

int OpsFinanceController::pendingApprovalCount() const
{
    return int(std::count_if(m_snapshot.decisions.cbegin(), m_snapshot.decisions.cend(),
                             [](const WorkDecisionRecord& decision) { return decision.status == u"proposed"_s; }));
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
