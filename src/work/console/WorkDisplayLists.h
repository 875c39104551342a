#pragma once

#include "work/console/WorkConsoleConfig.h"
#include "work/console/WorkConsoleSnapshot.h"
#include "work/console/WorkSeeds.h"
#include "work/surfaces/WorkSurfaceRules.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// The lists the work console derives from one snapshot: the rail's contexts and their count, the item lists of the
// tabs, the dashboard metrics, the Ops timeline and the terminal summary. Each works on the rows already read, so
// it costs no more than the snapshot's limits allow. Pure.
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

    // Items whose lower-cased kind holds "ticket", "bug", "support" or "repro"; and all the others.
    static QList<WorkItemSeed> ticketItems(const QList<WorkItemSeed>& items);
    static QList<WorkItemSeed> taskItems(const QList<WorkItemSeed>& items);
    // Items whose lower-cased kind holds "handoff".
    static QList<WorkItemSeed> handoffItems(const QList<WorkItemSeed>& items);
    // Items whose lower-cased kind holds "hiring" or "screen".
    static QList<WorkItemSeed> hiringItems(const QList<WorkItemSeed>& items);

    // The statuses, in lower case, of work that is over.
    static const QStringList& closedStatuses();
    // The loaded items stop short of the context's: a count made from them is at least that many.
    static bool itemsCapped(const WorkConsoleSnapshot& snapshot);
    // The count, followed by "+" when more may be past the loaded rows.
    static QString atLeast(qsizetype count, bool capped);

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
