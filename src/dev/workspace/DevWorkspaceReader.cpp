#include "dev/workspace/DevWorkspaceReader.h"

#include "db/DevQueries.h"
#include "db/LocalDB.h"
#include "db/OpsQueries.h"
#include "db/WorkQueries.h"
#include "dev/tabs/DevTasksTab.h"

#include <QSet>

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
    // The lists above hold every kind and status. A list read whole shows the rest itself; one cut at its limit has
    // what shows by kind, status or source read on its own, or 80 open tasks hid every bug and 60 proposed entries
    // the approved memory, and its figures counted over every row.
    showLoaded(rows);
    if (rows.workItems.size() >= workItemsLimit) {
        QList<QStringList> laneStatuses;
        for (const DevLane& lane : DevTasksTab::lanes())
            laneStatuses << lane.statuses;
        dev.countDevWorkItems(module, rows.workContextId, laneStatuses, rows.counts);
        // Only a list that has rows is looked for: the walk for a status no item has would pass every item.
        const QStringList done { QStringLiteral("done") };
        const auto read = [&](const WorkItemTest& test, int count, int limit) {
            return count > 0 ? work.fetchWorkItemQueue(module, rows.workContextId, done, limit, test)
                             : QList<WorkItemRecord>();
        };
        rows.bugs = read({ .exactKind = QStringLiteral("bug"), .exactStatuses = done, .withoutExactStatuses = true },
                         rows.counts.bugs, workItemsLimit);
        rows.laneItems.clear();
        for (qsizetype i = 0; i < laneStatuses.size(); ++i)
            rows.laneItems << read({ .exactStatuses = laneStatuses.at(i) }, rows.counts.lanes.value(i),
                                   DevTasksTab::laneCardLimit);
    }
    if (rows.memory.size() >= memoryLimit) {
        const QString approved = QStringLiteral("approved");
        rows.approvedMemory = work.fetchWorkMemoryOfStatus(module, rows.workContextId, approved, true, memoryLimit);
        rows.otherMemory = work.fetchWorkMemoryOfStatus(module, rows.workContextId, approved, false, memoryLimit);
        dev.countDevMemory(module, rows.workContextId, rows.counts);
    }
    return rows;
}

void DevWorkspaceReader::showLoaded(DevProjectRows& rows)
{
    const QString done = QStringLiteral("done");
    rows.bugs.clear();
    rows.laneItems.clear();
    rows.counts = {};
    for (const WorkItemRecord& item : std::as_const(rows.workItems)) {
        const bool open = item.status != done;
        rows.counts.open += open ? 1 : 0;
        if (item.kind == QStringLiteral("bug") && open)
            rows.bugs << item;
        if (item.status == QStringLiteral("blocked")
            || (item.priority == QStringLiteral("high") && item.summary.toLower().contains(QStringLiteral("block"))))
            ++rows.counts.blocked;
        const QString source = item.source.toLower();
        rows.counts.terminal += source.contains(QStringLiteral("terminal")) ? 1 : 0;
        rows.counts.browser += source.contains(QStringLiteral("browser")) ? 1 : 0;
    }
    rows.counts.bugs = int(rows.bugs.size());
    for (const DevLane& lane : DevTasksTab::lanes()) {
        QList<WorkItemRecord> items;
        for (const WorkItemRecord& item : std::as_const(rows.workItems)) {
            if (lane.statuses.contains(item.status))
                items << item;
        }
        rows.counts.lanes << int(items.size());
        rows.laneItems << items.mid(0, DevTasksTab::laneCardLimit);
    }
    rows.approvedMemory.clear();
    rows.otherMemory.clear();
    QSet<QString> sources;
    for (const WorkMemoryRecord& memory : std::as_const(rows.memory)) {
        (memory.status == QStringLiteral("approved") ? rows.approvedMemory : rows.otherMemory) << memory;
        sources.insert(memory.source);
    }
    rows.counts.approvedMemory = int(rows.approvedMemory.size());
    rows.counts.otherMemory = int(rows.otherMemory.size());
    rows.counts.memorySources = int(sources.size());
}
