#include "work/console/WorkConsoleRules.h"

#include "work/console/WorkKeywords.h"

namespace {
using namespace Qt::StringLiterals;

// The kind trimmed and lower-cased holds one of the keywords.
bool kindMatches(const QString& kind, std::initializer_list<QStringView> keywords)
{
    return containsAnyKeyword(kind.trimmed().toLower(), keywords);
}

QString kindOf(const std::optional<WorkContextRow>& selected)
{
    return selected ? selected->kind : QString();
}

WorkQuickActionSeed quickAction(const QString& title, const QString& subtitle)
{
    // The title identifies the tile: it is unique within each list.
    return { title, title, subtitle };
}
} // namespace

bool WorkConsoleRules::isFinanceKind(const QString& kind)
{
    return kindMatches(kind, { u"finance", u"billing", u"invoice", u"payroll", u"payment" });
}

bool WorkConsoleRules::isHiringKind(const QString& kind)
{
    return kindMatches(kind, { u"hiring", u"candidate", u"recruit", u"screen" });
}

WorkConsoleTab WorkConsoleRules::defaultTabForOpsKind(const QString& kind)
{
    if (isHiringKind(kind))
        return WorkConsoleTab::Hiring;
    if (isFinanceKind(kind))
        return WorkConsoleTab::Finance;
    return WorkConsoleTab::Processes;
}

WorkConsoleTab WorkConsoleRules::contextDefaultTab(const WorkConsoleConfig& config,
                                                   const std::optional<WorkContextRow>& selected,
                                                   WorkConsoleTab currentTab)
{
    return config.isOps() ? defaultTabForOpsKind(kindOf(selected)) : currentTab;
}

QList<WorkConsoleTab> WorkConsoleRules::visibleTabs(const WorkConsoleConfig& config,
                                                    const std::optional<WorkContextRow>& selected)
{
    if (!config.isOps())
        return config.tabs;
    const QString kind = kindOf(selected);
    const bool finance = isFinanceKind(kind);
    const bool hiring = isHiringKind(kind);
    QList<WorkConsoleTab> tabs;
    for (WorkConsoleTab tab : config.tabs) {
        if (tab == WorkConsoleTab::Processes && (finance || hiring))
            continue;
        if (tab == WorkConsoleTab::Finance && !finance)
            continue;
        if (tab == WorkConsoleTab::Hiring && !hiring)
            continue;
        tabs.append(tab);
    }
    return tabs;
}

WorkConsoleTab WorkConsoleRules::syncedTab(const WorkConsoleConfig& config,
                                           const std::optional<WorkContextRow>& selected, WorkConsoleTab currentTab)
{
    if (visibleTabs(config, selected).contains(currentTab))
        return currentTab;
    return contextDefaultTab(config, selected, currentTab);
}

QStringList WorkConsoleRules::processBoardLanes(const WorkConsoleConfig& config,
                                                const std::optional<WorkContextRow>& selected)
{
    if (config.isOps()) {
        const QString kind = kindOf(selected);
        if (isHiringKind(kind))
            return { u"Sourcing"_s, u"Screen"_s, u"Review"_s, u"Hold"_s };
        if (isFinanceKind(kind))
            return { u"Queued"_s, u"Check"_s, u"Approval"_s, u"Done"_s };
    }
    return { u"Open"_s, u"Review"_s, u"Waiting"_s, u"Done"_s };
}

QList<WorkTopAction> WorkConsoleRules::contextualTopActions(const WorkConsoleConfig& config,
                                                            const std::optional<WorkContextRow>& selected)
{
    if (!selected)
        return {};
    if (!config.isOps())
        return config.topActions;
    const WorkTopAction approval { u"Approval Ask"_s, u"checkmark.seal"_s };
    const WorkTopAction runbook { u"Runbook"_s, u"book.closed"_s };
    if (isHiringKind(selected->kind))
        return { { u"Candidate Screen"_s, u"person.crop.rectangle.badge.checkmark"_s }, approval, runbook };
    if (isFinanceKind(selected->kind))
        return { { u"Invoice Check"_s, u"doc.text.magnifyingglass"_s }, approval, runbook };
    return { approval, runbook };
}

QList<WorkQuickActionSeed> WorkConsoleRules::contextualQuickActions(const WorkConsoleConfig& config,
                                                                    const std::optional<WorkContextRow>& selected)
{
    if (!selected)
        return {};
    if (!config.isOps())
        return config.quickActions;
    const WorkQuickActionSeed approval = quickAction(u"Approval Ask"_s, u"risk labeled"_s);
    const WorkQuickActionSeed runbook = quickAction(u"Runbook"_s, u"process memory"_s);
    // Hiring lists the approval ask first here, while the header lists the candidate screen first.
    if (isHiringKind(selected->kind))
        return { approval, quickAction(u"Candidate Screen"_s, u"rubric scoring"_s), runbook };
    if (isFinanceKind(selected->kind))
        return { quickAction(u"Invoice Check"_s, u"status + evidence"_s), approval, runbook };
    return { approval, runbook };
}
