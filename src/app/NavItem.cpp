#include "app/NavItem.h"

namespace {
struct NavItemInfo
{
    NavItem item;
    const char* rawValue;
    const char* title;
    const char* icon;
};

constexpr NavItemInfo navItemTable[] = {
    { NavItem::Jex, "jex", "Jex", "sparkles" },        { NavItem::Gtm, "gtm", "GTM", "target" },
    { NavItem::Cx, "cx", "CX", "person.2" },           { NavItem::Ops, "ops", "Ops", "building.2" },
    { NavItem::Inbox, "inbox", "Inbox", "tray.full" }, { NavItem::Dev, "dev", "DEV", "waveform.path.ecg" },
};

const NavItemInfo& info(NavItem item)
{
    return navItemTable[static_cast<int>(item)];
}
} // namespace

const QList<NavItem>& allNavItems()
{
    static const QList<NavItem> items = [] {
        QList<NavItem> list;
        for (const NavItemInfo& entry : navItemTable)
            list << entry.item;
        return list;
    }();
    return items;
}

QString navItemRawValue(NavItem item)
{
    return QString::fromLatin1(info(item).rawValue);
}

std::optional<NavItem> navItemFromRawValue(const QString& rawValue)
{
    for (const NavItemInfo& entry : navItemTable) {
        if (rawValue == QLatin1String(entry.rawValue))
            return entry.item;
    }
    return std::nullopt;
}

QString navItemTitle(NavItem item)
{
    return QString::fromLatin1(info(item).title);
}

QString navItemIcon(NavItem item)
{
    return QString::fromLatin1(info(item).icon);
}
