#include "app/ShellController.h"

#include "base/AppNotifications.h"

#include <QSettings>

ShellController::ShellController(QObject* parent)
    : QObject(parent)
    , m_nav(storedNav())
{
    connect(AppNotifications::instance(), &AppNotifications::posted, this, &ShellController::handleNotification);
}

NavItem ShellController::storedNav()
{
    const QString stored = QSettings().value(selectedNavKey).toString();
    return navItemFromRawValue(stored).value_or(NavItem::Inbox);
}

void ShellController::selectArea(NavItem item)
{
    setNav(item);
    setSettings(false);
}

void ShellController::toggleSettings()
{
    setSettings(!m_settings);
}

void ShellController::openSettings()
{
    setSettings(true);
}

void ShellController::setNav(NavItem item)
{
    if (item == m_nav)
        return;
    m_nav = item;
    QSettings().setValue(selectedNavKey, navItemRawValue(item));
    emit navChanged(item);
}

void ShellController::setSettings(bool settings)
{
    if (settings == m_settings)
        return;
    m_settings = settings;
    if (!settings)
        setSettingsSection(QString());
    emit settingsChanged(settings);
}

void ShellController::setSettingsSection(const QString& section)
{
    if (section == m_settingsSection)
        return;
    m_settingsSection = section;
    emit settingsSectionChanged();
}

void ShellController::handleNotification(const QString& name, const QVariant& object)
{
    if (name == NotificationName::openSettings) {
        // The inbox stays behind Settings, so closing Settings shows the inbox.
        setNav(NavItem::Inbox);
        setSettings(true);
        // A button that names what it needs ("ai") opens that section, also over Settings already shown.
        if (object.typeId() == QMetaType::QString)
            setSettingsSection(object.toString());
    } else if (name == NotificationName::openConversation) {
        setNav(NavItem::Inbox);
        setSettings(false);
    } else if (name == NotificationName::openWorkConsole) {
        const QString area = object.typeId() == QMetaType::QString ? object.toString() : QStringLiteral("dev");
        setNav(navItemFromRawValue(area).value_or(NavItem::Dev));
        setSettings(false);
    }
}
