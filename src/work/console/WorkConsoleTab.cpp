#include "work/console/WorkConsoleTab.h"

namespace {
struct TabInfo
{
    WorkConsoleTab tab;
    const char* title;
    const char* icon;
};

constexpr TabInfo tabTable[] = {
    { WorkConsoleTab::Campaign, "Campaign", "paperplane" },
    { WorkConsoleTab::Inbox, "Inbox", "tray.full" },
    { WorkConsoleTab::Projects, "Projects", "square.stack.3d.up" },
    { WorkConsoleTab::Tickets, "Tickets", "lifepreserver" },
    { WorkConsoleTab::Processes, "Processes", "list.bullet.rectangle" },
    { WorkConsoleTab::Finance, "Finance", "dollarsign.circle" },
    { WorkConsoleTab::Hiring, "Hiring", "person.crop.rectangle.stack" },
    { WorkConsoleTab::TerminalChat, "Terminal Chat", "terminal" },
    { WorkConsoleTab::Agents, "Agents", "cpu" },
    { WorkConsoleTab::Handoffs, "Handoffs", "arrowshape.turn.up.right" },
    { WorkConsoleTab::Approvals, "Approvals", "checkmark.seal" },
    { WorkConsoleTab::Evidence, "Evidence", "doc.viewfinder" },
};

const TabInfo& info(WorkConsoleTab tab)
{
    return tabTable[static_cast<int>(tab)];
}
} // namespace

const QList<WorkConsoleTab>& allWorkConsoleTabs()
{
    static const QList<WorkConsoleTab> tabs = [] {
        QList<WorkConsoleTab> list;
        for (const TabInfo& entry : tabTable)
            list << entry.tab;
        return list;
    }();
    return tabs;
}

QString workConsoleTabRawValue(WorkConsoleTab tab)
{
    return QString::fromLatin1(info(tab).title);
}

QString workConsoleTabIcon(WorkConsoleTab tab)
{
    return QString::fromLatin1(info(tab).icon);
}

std::optional<WorkConsoleTab> workConsoleTabFromRawValue(const QString& rawValue)
{
    for (const TabInfo& entry : tabTable) {
        if (rawValue == QLatin1String(entry.title))
            return entry.tab;
    }
    return std::nullopt;
}
