#pragma once

#include "work/console/WorkConsoleConfig.h"
#include "work/console/WorkConsoleSnapshot.h"
#include "work/console/WorkSeeds.h"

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

    // Contexts, open work, agents and evidence (or the number of proposed decisions under it).
    static QList<WorkMetricSeed> dashboardMetrics(const WorkConsoleSnapshot& snapshot);
    // Decisions, then evidence, then messages, at most timelineLimit; empty outside Ops.
    static QList<OpsTimelineEvent> opsTimeline(const WorkConsoleConfig& config, const WorkConsoleSnapshot& snapshot);
    // A short plain-text summary of the selected context for the terminal placeholder.
    static QStringList terminalLines(const WorkConsoleConfig& config, const WorkConsoleSnapshot& snapshot,
                                     const QString& selectedContextTitle);
};
