#pragma once

#include <QList>
#include <QString>

#include <optional>

// The five tabs of the tray panel, in the order of its tab strip.
enum class MenuTab {
    Now,
    Approvals,
    Ram,
    Calendar,
    Calls,
};

// The tabs in strip order.
QList<MenuTab> allMenuTabs();
// The tab's title, which is also its identity: "Now", "Approvals", "RAM", "Calendar", "Calls".
QString menuTabTitle(MenuTab tab);
// The tab whose title is exactly `title` (case and spaces count); none for any other text.
std::optional<MenuTab> menuTabFromTitle(const QString& title);
