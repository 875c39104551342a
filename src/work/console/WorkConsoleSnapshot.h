#pragma once

#include "db/OpsRows.h"
#include "db/WorkRows.h"
#include "work/console/WorkConsoleTab.h"
#include "work/console/WorkSeeds.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The items of one tab that lists them by kind: a board's lanes, each its own list, or a table's one list.
struct WorkTabItems
{
    WorkConsoleTab tab = WorkConsoleTab::Processes;
    // The board's lanes, in order; none for a table.
    QStringList lanes;
    QList<WorkItemList> lists;

    bool operator==(const WorkTabItems&) const = default;
};

// Everything the work console shows, read at once for one module and one selected context. The console keeps the
// newest snapshot and derives its other lists from it; a refresh replaces it whole.
struct WorkConsoleSnapshot
{
    // The module's contexts, most recently updated first, at most WorkConsoleReader::contextLimit.
    QList<WorkContextRow> contexts;
    // How many contexts the module has, whatever the list's limit, in all and by rail group (WorkSeeds::contextGroup).
    int contextTotal = 0;
    QHash<QString, int> contextGroupTotals;
    // The context the lists below belong to; none when the module has no stored context, and then the lists hold
    // every row of the module whatever its context.
    std::optional<QString> contextFilter;
    QList<WorkSessionSeed> sessions;
    QList<WorkAgentSeed> agents;
    QList<WorkItemSeed> items;
    QList<WorkEvidenceSeed> evidence;
    QList<WorkDecisionSeed> decisions;
    QList<WorkMemorySeed> memory;
    // The item tabs the selected context offers, each list chosen in the query by the tab's kinds and a lane's
    // statuses, so that items of other kinds or lanes never take its places under the limit.
    QList<WorkTabItems> tabItems;
    // The context's newest messages, oldest first.
    QList<WorkChatSeed> chat;
    // Open and answered asks of the context's project and of no project.
    QList<OpsAskRow> asks;
    // How many rows the lists above stand for, past their limits; none counted when every list was read whole.
    WorkListCounts counts;
    OpsAskCounts askCounts;

    bool operator==(const WorkConsoleSnapshot&) const = default;
};
