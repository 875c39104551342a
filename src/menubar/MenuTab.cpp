#include "menubar/MenuTab.h"

QList<MenuTab> allMenuTabs()
{
    return { MenuTab::Now, MenuTab::Approvals, MenuTab::Ram, MenuTab::Calendar, MenuTab::Calls };
}

QString menuTabTitle(MenuTab tab)
{
    switch (tab) {
    case MenuTab::Now:
        return QStringLiteral("Now");
    case MenuTab::Approvals:
        return QStringLiteral("Approvals");
    case MenuTab::Ram:
        return QStringLiteral("RAM");
    case MenuTab::Calendar:
        return QStringLiteral("Calendar");
    case MenuTab::Calls:
        return QStringLiteral("Calls");
    }
    return {};
}

std::optional<MenuTab> menuTabFromTitle(const QString& title)
{
    for (const MenuTab tab : allMenuTabs()) {
        if (menuTabTitle(tab) == title)
            return tab;
    }
    return std::nullopt;
}
