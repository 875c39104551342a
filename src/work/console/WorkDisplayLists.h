#pragma once

#include "work/console/WorkConsoleConfig.h"
#include "work/console/WorkConsoleSnapshot.h"
#include "work/console/WorkSeeds.h"
#include "work/surfaces/WorkSurfaceRules.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The lists the work console derives from one snapshot: the rail's contexts and their count, the dashboard metrics,
// the Ops timeline and the terminal summary, each worked out from the rows already read, so it costs no more than the
// snapshot's limits allow; and which items the item tabs list, which the snapshot's read chooses in its queries. Pure.
class WorkDisplayLists final
{
public:
    WorkDisplayLists() = delete;

    static constexpr int timelineLimit = 12;

    // The placeholder shown while the module has no stored context.
    static WorkContextSeed emptyContext(const WorkConsoleConfig& config);
    // One seed per stored context, or only the placeholder.
    static QList<WorkContextSeed> displayContexts(const WorkConsoleConfig& config, const WorkConsoleSnapshot& snapshot);
    // "<n> active" ("0 active" when there is none).
    static QString displayContextCount(const WorkConsoleSnapshot& snapshot);
    // How many contexts of the rail group the module has: at least the `shown` ones listed.
    static int contextGroupCount(const WorkConsoleSnapshot& snapshot, const QString& group, qsizetype shown);
    // The displayed context whose id is `selectedContextId`, else the first one.
    static WorkContextSeed selectedContext(const WorkConsoleConfig& config, const WorkConsoleSnapshot& snapshot,
                                           const QString& selectedContextId);
    // The contexts by group, groups in the order they first appear, each group's contexts in list order.
    static QList<std::pair<QString, QList<WorkContextSeed>>> groupedContexts(const QList<WorkContextSeed>& contexts);

    // The kinds of the items a tab lists: Tickets those whose kind holds "ticket", "bug", "support" or "repro",
    // Processes and Finance (its table) all the others, Hiring "hiring" or "screen", Handoffs "handoff", in any letter
    // case. None for a tab that lists no items by kind.
    static std::optional<WorkItemTest> tabKinds(WorkConsoleTab tab);
    // The lanes of a tab's board, in order: the tickets' four, or the processes' and hiring's of the selected context.
    // None for a tab that shows its items in a table.
    static QStringList tabLanes(const WorkConsoleConfig& config, const std::optional<WorkContextRow>& selected,
                                WorkConsoleTab tab);
    // The tab's lists in the snapshot; none when it was read for another context, whose tabs it held.
    static const WorkTabItems* tabItems(const WorkConsoleSnapshot& snapshot, WorkConsoleTab tab);

    // The statuses, in lower case, of work that is over.
    static const QStringList& closedStatuses();

    // The approvals queues' totals: every row of the context, never fewer than the loaded lists hold.
    static WorkQueueTotals queueTotals(const WorkConsoleSnapshot& snapshot);
    // Contexts, open work, agents and evidence (or the number of proposed decisions under it), each counted whole.
    static QList<WorkMetricSeed> dashboardMetrics(const WorkConsoleSnapshot& snapshot);
    // Decisions, then evidence, then messages, at most timelineLimit; empty outside Ops.
    static QList<OpsTimelineEvent> opsTimeline(const WorkConsoleConfig& config, const WorkConsoleSnapshot& snapshot);
    // A short plain-text summary of the selected context for the terminal placeholder.
    static QStringList terminalLines(const WorkConsoleConfig& config, const WorkConsoleSnapshot& snapshot,
                                     const QString& selectedContextTitle);
};
