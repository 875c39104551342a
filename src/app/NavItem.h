#pragma once

#include <QList>
#include <QString>

#include <optional>

// The six work areas, in the order of the tabs.
enum class NavItem { Jex, Gtm, Cx, Ops, Inbox, Dev };

const QList<NavItem>& allNavItems();
QString navItemRawValue(NavItem item);
// Exact, case-sensitive match of a raw value; anything else names no area.
std::optional<NavItem> navItemFromRawValue(const QString& rawValue);
QString navItemTitle(NavItem item);
// Symbol name of the area's icon (see Icon).
QString navItemIcon(NavItem item);
