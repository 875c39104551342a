#include "dev/DevWorkspaceReader.h"

#include "db/DevQueries.h"
#include "db/LocalDB.h"
#include "db/OpsQueries.h"
#include "db/WorkQueries.h"

#include <QDateTime>

#include <algorithm>

DevWorkspaceSnapshot DevWorkspaceReader::read(LocalDB& db, bool keepSelection,
                                              const std::optional<QString>& selectedProjectId)
{
    OpsQueries ops(db);
    DevWorkspaceSnapshot snapshot;
    snapshot.projects = ops.fetchOpsProjects();
    snapshot.tabs = ops.fetchOpsTabs(std::nullopt);
    snapshot.updates = ops.fetchOpsUpdates(std::nullopt, updatesLimit);
    snapshot.asks = ops.fetchOpsAsks(std::nullopt, true, asksLimit);
    snapshot.openAskTotal = ops.countOpenOpsAsks();
    if (snapshot.projects.isEmpty())
        return snapshot;
    const OpsProjectRow* project = &snapshot.projects.first();
    if (keepSelection && selectedProjectId) {
        const auto kept = std::find_if(snapshot.projects.cbegin(), snapshot.projects.cend(),
                                       [&](const OpsProjectRow& row) { return row.id == *selectedProjectId; });
        if (kept != snapshot.projects.cend())
            project = &*kept;
    }
    snapshot.devProjectId = project->id;
    snapshot.devRows = readProjectRows(db, *project);
    return snapshot;
}

DevProjectRows DevWorkspaceReader::readProjectRows(LocalDB& db, const OpsProjectRow& project)
{
    const QString module = QStringLiteral("dev");
    WorkQueries work(db);
    DevProjectRows rows;
    WorkContextDraft context;
    context.module = module;
    context.slug = project.slug.toLower().trimmed();
    context.kind = QStringLiteral("project");
    context.title = project.name.trimmed();
    context.subtitle = project.goal;
    context.owner = QStringLiteral("Remy");
    context.externalRef = project.id;
    if (!context.slug.isEmpty() && !context.title.isEmpty() && db.tableExists(QStringLiteral("work_context"))) {
        const QString status = project.status.isEmpty() ? QStringLiteral("active") : project.status;
        const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
        // A failed write is logged by the database; the rows still come from the context's expected id.
        rows.workContextId
            = work.syncProjectContext(context, status, now).valueOr(QStringLiteral("ctx:dev:") + context.slug);
    }
    DevQueries dev(db);
    rows.srs = dev.fetchDevSRS(project.id);
    rows.workItems = work.fetchWorkItems(module, rows.workContextId, workItemsLimit);
    rows.memory = work.fetchWorkMemory(module, rows.workContextId, memoryLimit);
    rows.agents = work.fetchWorkAgents(module, rows.workContextId, agentsLimit);
    rows.decisions = work.fetchWorkDecisions(module, rows.workContextId, decisionsLimit);
    rows.browserSessions = dev.fetchDevBrowserSessions(project.id, browserSessionsLimit);
    return rows;
}
