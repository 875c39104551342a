#include "hub/AgentsScreen.h"

#include "db/LocalDB.h"
#include "db/WorkQueries.h"
#include "db/WorkerDbRead.h"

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

void AgentsScreen::startRead(WorkerRead& slot, const QString& path, const QString& search)
{
    readOnWorker(
        slot, path,
        [search](LocalDB& db) {
            WorkQueries queries(db);
            Rows rows;
            // The search is part of the query: an agent past the first 200 is found as well.
            rows.agents = queries.fetchWorkAgents(module, std::nullopt, agentLimit, search);
            std::tie(rows.agentTotal, rows.liveTotal) = queries.countWorkAgents(module, std::nullopt);
            rows.found
                = search.isEmpty() ? rows.agentTotal : queries.countWorkAgents(module, std::nullopt, search).first;
            rows.contexts = queries.countWorkContexts(module);
            return rows;
        },
        [this, search](Rows rows) {
            m_rows = std::move(rows);
            loadedRows(search);
        });
}

QList<WorkAgentRecord> AgentsScreen::gridAgents() const
{
    return m_rows.agents;
}

QString AgentsScreen::gridEmptyText() const
{
    return searched() ? QStringLiteral("No Jex agents match this search.")
                      : QStringLiteral("No Jex agents yet - appears when work_agent rows are registered for module "
                                       "jex.");
}

JexListScreenController::Header AgentsScreen::header() const
{
    return { QStringLiteral("Agents"), QString::number(m_rows.found) + QStringLiteral(" local agents"),
             QStringLiteral("Search agents"), QStringLiteral("Prepare Codex"), QStringLiteral("plus") };
}

QList<JexFigure> AgentsScreen::figures() const
{
    // The figures count every agent, whatever the list's limit and the search.
    return {
        { QStringLiteral("Prepared"), QString::number(m_rows.agentTotal), QStringLiteral("cpu"),
          QStringLiteral("work_agent") },
        { QStringLiteral("Live"), QString::number(m_rows.liveTotal), QStringLiteral("dot.radiowaves.left.and.right"),
          QStringLiteral("heartbeat") },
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
