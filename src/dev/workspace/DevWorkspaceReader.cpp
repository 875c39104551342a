#include "dev/workspace/DevWorkspaceReader.h"

#include "db/DevQueries.h"
#include "db/LocalDB.h"
#include "db/OpsQueries.h"
#include "db/WorkQueries.h"

#include <algorithm>

DevWorkspaceSnapshot DevWorkspaceReader::read(LocalDB& db, bool keepSelection,
                                              const std::optional<QString>& selectedProjectId)
{
    OpsQueries ops(db);
    DevWorkspaceSnapshot snapshot;
    snapshot.projects = ops.fetchOpsProjects();
    snapshot.tabs = ops.fetchOpsTabs(std::nullopt);
    // The asks chip counts every project's, as the list showed them: "Open" is open.
    snapshot.openAskTotal = ops.countOpenOpsAsks(Qt::CaseInsensitive);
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
    // Only the project's, in the query: other projects' newer rows would fill the limits.
    snapshot.updates = ops.fetchOpsUpdates(project->id, updatesLimit);
    snapshot.asks = ops.fetchOpsAsks(project->id, true, asksLimit);
    snapshot.devRows = readProjectRows(db, *project);
    return snapshot;
}

WorkContextDraft DevWorkspaceReader::projectContext(const OpsProjectRow& project)
{
    WorkContextDraft context;
    context.module = QStringLiteral("dev");
    context.slug = project.slug.toLower().trimmed();
    context.kind = QStringLiteral("project");
    context.title = project.name.trimmed();
    context.subtitle = project.goal;
    context.owner = QStringLiteral("Remy");
    context.externalRef = project.id;
    return context;
}

QString DevWorkspaceReader::projectContextStatus(const OpsProjectRow& project)
{
    return project.status.isEmpty() ? QStringLiteral("active") : project.status;
}

DevProjectRows DevWorkspaceReader::readProjectRows(LocalDB& db, const OpsProjectRow& project)
{
    const WorkContextDraft context = projectContext(project);
    const QString& module = context.module;
    WorkQueries work(db);
    DevProjectRows rows;
    if (!context.slug.isEmpty() && !context.title.isEmpty() && db.tableExists(QStringLiteral("work_context"))) {
        if (const std::optional<WorkContextRow> own = work.findProjectContext(module, project.id, context.slug)) {
            rows.workContextId = own->id;
            // The fields a write would change; the slug only while no other context holds the project's.
            const bool slugMoves = own->slug != context.slug && !work.fetchWorkContextBySlug(module, context.slug);
            rows.workContextStale = own->kind != context.kind || own->title != context.title
                || own->subtitle != context.subtitle || own->status != projectContextStatus(project)
                || own->externalRef != context.externalRef || slugMoves;
        } else {
            rows.workContextId = work.projectContextId(module, project.id, context.slug);
            rows.workContextStale = true;
        }
    }
    DevQueries dev(db);
    rows.srs = dev.fetchDevSRS(project.id);
    // Every status, but the open items first in what the limit keeps: done ones never hide the open work and bugs.
    rows.workItems = work.fetchWorkItemQueue(module, rows.workContextId, { QStringLiteral("done") }, workItemsLimit);
    rows.memory = work.fetchWorkMemory(module, rows.workContextId, memoryLimit);
    rows.agents = work.fetchWorkAgents(module, rows.workContextId, agentsLimit);
    rows.decisions = work.fetchWorkDecisions(module, rows.workContextId, decisionsLimit);
    rows.browserSessions = dev.fetchDevBrowserSessions(project.id, browserSessionsLimit);
    return rows;
}
