#include "hub/AgentsScreen.h"

#include "db/LocalDB.h"
#include "db/WorkQueries.h"
#include "db/WorkerDbRead.h"

#include <algorithm>
#include <tuple>

namespace {
constexpr int agentLimit = 200;
} // namespace

AgentsScreen::AgentsScreen(LocalDB& db, const QString& dbPath, EngineManager* engine, DraftDispatcher* dispatcher,
                           QObject* parent)
    : JexListScreenController(db, dbPath, engine, dispatcher, parent)
{
    refresh();
}

void AgentsScreen::startRead(WorkerRead& slot, const QString& path)
{
    readOnWorker(
        slot, path,
        [](LocalDB& db) {
            WorkQueries queries(db);
            Rows rows;
            rows.agents = queries.fetchWorkAgents(module, std::nullopt, agentLimit);
            for (const WorkAgentRecord& agent : std::as_const(rows.agents))
                rows.haystacks << searchText({ agent.name, agent.tool, agent.role, agent.status, agent.currentTask });
            std::tie(rows.agentTotal, rows.liveTotal) = queries.countWorkAgents(module, std::nullopt);
            rows.contexts = queries.countWorkContexts(module);
            return rows;
        },
        [this](Rows rows) {
            m_rows = std::move(rows);
            loadedRows();
        });
}

QList<WorkAgentRecord> AgentsScreen::gridAgents() const
{
    const QString needle = query();
    if (needle.isEmpty())
        return m_rows.agents;
    QList<WorkAgentRecord> found;
    for (qsizetype i = 0; i < m_rows.agents.size(); ++i) {
        if (m_rows.haystacks.at(i).contains(needle))
            found << m_rows.agents.at(i);
    }
    return found;
}

QString AgentsScreen::gridEmptyText() const
{
    return searching() ? QStringLiteral("No Jex agents match this search.")
                       : QStringLiteral("No Jex agents yet - appears when work_agent rows are registered for module "
                                        "jex.");
}

JexListScreenController::Header AgentsScreen::header() const
{
    const QString count
        = searchedCount(gridAgents().size(), std::max<qsizetype>(m_rows.agentTotal, m_rows.agents.size()),
                        m_rows.agents.size() >= agentLimit);
    return { QStringLiteral("Agents"), count + QStringLiteral(" local agents"), QStringLiteral("Search agents"),
             QStringLiteral("Prepare Codex"), QStringLiteral("plus") };
}

QList<JexFigure> AgentsScreen::figures() const
{
    // The figures count every agent: the list stops at its limit, and 200 newer idle agents would leave "Live" at 0.
    const auto live = std::count_if(m_rows.agents.cbegin(), m_rows.agents.cend(), [](const WorkAgentRecord& agent) {
        return agent.status == QStringLiteral("live") || agent.status == QStringLiteral("running");
    });
    return {
        { QStringLiteral("Prepared"), QString::number(std::max<qsizetype>(m_rows.agentTotal, m_rows.agents.size())),
          QStringLiteral("cpu"), QStringLiteral("work_agent") },
        { QStringLiteral("Live"), QString::number(std::max<qsizetype>(m_rows.liveTotal, live)),
          QStringLiteral("dot.radiowaves.left.and.right"), QStringLiteral("heartbeat") },
        { QStringLiteral("Contexts"), QString::number(m_rows.contexts), QStringLiteral("square.stack.3d.up"),
          QStringLiteral("work_context") },
    };
}

void AgentsScreen::create()
{
    const bool tableExists = db().tableExists(QStringLiteral("work_agent"));
    const Result<QString> id = db().press(QStringLiteral("Registering the agent"), [this] {
        WorkQueries queries(db());
        WorkAgentRegistration agent;
        agent.contextId = queries.latestWorkContextId(module);
        agent.module = module;
        agent.name = QStringLiteral("Jex Codex");
        agent.tool = QStringLiteral("codex");
        agent.role = QStringLiteral("local automation engineer");
        agent.status = QStringLiteral("ready");
        agent.currentTask = QStringLiteral("Prepare a scoped Jex task using LocalDB context and approval gates.");
        return queries.upsertWorkAgent(agent);
    });
    finishCreate(tableExists && !id.ok() ? id.error() : QString());
}
