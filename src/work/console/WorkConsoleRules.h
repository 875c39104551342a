#pragma once

#include "db/WorkRows.h"
#include "work/console/WorkConsoleConfig.h"
#include "work/console/WorkConsoleTab.h"
#include "work/console/WorkSeeds.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The Ops rules of the work console: which kind of context is a finance or hiring context, and what follows from the
// selected stored context (the tabs offered and the tab to fall back on, the board lanes, the header and quick
// actions). A console whose module is not "ops" keeps its configuration's tabs and actions. Pure.
class WorkConsoleRules final
{
public:
    WorkConsoleRules() = delete;

    // Trimmed, lower-cased, tested for a keyword as a substring.
    static bool isFinanceKind(const QString& kind);
    static bool isHiringKind(const QString& kind);
    // Hiring, else finance, else processes.
    static WorkConsoleTab defaultTabForOpsKind(const QString& kind);

    // The tab a console falls back on when its tab is not offered: for Ops the one that suits the selected context's
    // kind; elsewhere the current tab.
    static WorkConsoleTab contextDefaultTab(const WorkConsoleConfig& config,
                                            const std::optional<WorkContextRow>& selected, WorkConsoleTab currentTab);
    // The configuration's tabs; for Ops without processes for a finance or hiring context, and with finance and
    // hiring only for their own kinds of context.
    static QList<WorkConsoleTab> visibleTabs(const WorkConsoleConfig& config,
                                             const std::optional<WorkContextRow>& selected);
    // The tab after the tab rule: unchanged while it is offered, else the context's default tab.
    static WorkConsoleTab syncedTab(const WorkConsoleConfig& config, const std::optional<WorkContextRow>& selected,
                                    WorkConsoleTab currentTab);

    static QStringList processBoardLanes(const WorkConsoleConfig& config,
                                         const std::optional<WorkContextRow>& selected);
    // None without a stored context.
    static QList<WorkTopAction> contextualTopActions(const WorkConsoleConfig& config,
                                                     const std::optional<WorkContextRow>& selected);
    static QList<WorkQuickActionSeed> contextualQuickActions(const WorkConsoleConfig& config,
                                                             const std::optional<WorkContextRow>& selected);
};
