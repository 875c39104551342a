#pragma once

#include "db/DevRows.h"
#include "db/OpsRows.h"
#include "db/WorkRows.h"

#include <QList>
#include <QString>

#include <optional>

class LocalDB;

// The rows that depend on one project: its dev work context and what hangs under it.
struct DevProjectRows
{
    std::optional<QString> workContextId;
    // The stored context is missing or no longer matches its project: the workspace writes it after the read.
    bool workContextStale = false;
    std::optional<DevSRSRow> srs;
    QList<WorkItemRecord> workItems;
    QList<WorkMemoryRecord> memory;
    QList<WorkAgentRecord> agents;
    QList<WorkDecisionRecord> decisions;
    QList<DevBrowserSessionRow> browserSessions;
    // What the panels show by kind, status or source, each list chosen in its query so that other rows never take its
    // places under the limit: the open bugs, each Tasks lane's first cards, the approved memory and the rest; and the
    // figures over all of the project's rows.
    QList<WorkItemRecord> bugs;
    QList<QList<WorkItemRecord>> laneItems;
    QList<WorkMemoryRecord> approvedMemory;
    QList<WorkMemoryRecord> otherMemory;
    DevWorkCounts counts;

    bool operator==(const DevProjectRows&) const = default;
};

// One refresh's read: the ops relay's projects and tabs, and the updates, asks and dev rows of the project the
// selection will land on.
struct DevWorkspaceSnapshot
{
    QList<OpsProjectRow> projects;
    QList<OpsTabRow> tabs;
    QList<OpsUpdateRow> updates;
    QList<OpsAskRow> asks;
    // Every project's open asks, also those past the list's limit.
    int openAskTotal = 0;
    // The project the dev rows belong to; none without projects.
    std::optional<QString> devProjectId;
    DevProjectRows devRows;
};

// What a workspace refresh reads, on a worker with a connection of its own.
class DevWorkspaceReader final
{
public:
    DevWorkspaceReader() = delete;

    static constexpr int updatesLimit = 60;
    static constexpr int asksLimit = 80;
    static constexpr int workItemsLimit = 80;
    static constexpr int memoryLimit = 60;
    static constexpr int agentsLimit = 40;
    static constexpr int decisionsLimit = 40;
    static constexpr int browserSessionsLimit = 10;

    // The relay's projects and tabs, then the updates, asks and dev rows of the project that `selectedProjectId`
    // names when it is kept and still exists, else of the first project.
    static DevWorkspaceSnapshot read(LocalDB& db, bool keepSelection, const std::optional<QString>& selectedProjectId);
    // The project's "dev" work context (found by the project's id, WorkQueries::findProjectContext, else the id its
    // first write gives), then its rows. Reads only: a read that wrote would wait on every other writer of the file.
    // Without a context (no table, a project without slug or name) the work lists hold module "dev" of every context,
    // as their filter does for none.
    static DevProjectRows readProjectRows(LocalDB& db, const OpsProjectRow& project);
    // The "dev" work context of a project as the workspace writes it (WorkQueries::syncProjectContext); an empty slug
    // or title means the project has none.
    static WorkContextDraft projectContext(const OpsProjectRow& project);
    // The status its context is written with.
    static QString projectContextStatus(const OpsProjectRow& project);
    // Takes what the panels show by kind, status or source, and the figures, from the rows' loaded lists, as when
    // they hold every item and entry: open items are those not exactly "done"; bugs have the kind exactly "bug";
    // blocked items the status exactly "blocked", or priority exactly "high" with "block" in the summary; sources
    // hold "terminal" or "browser" in any letter case; a lane takes the statuses of its DevLane exactly; approved
    // memory is exactly "approved". The queries of a list cut at its limit test the same.
    static void showLoaded(DevProjectRows& rows);
};
