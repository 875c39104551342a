#pragma once

#include "app/NavItem.h"

#include <QObject>
#include <QVariant>

// State of the navigation shell: the selected area, remembered across launches, and whether the Settings screen
// covers it. Other parts switch it only through the notifications "qorv.openSettings", "qorv.openConversation" and
// "qorv.openWorkConsole".
class ShellController final : public QObject
{
    Q_OBJECT

public:
    static inline const QString selectedNavKey = QStringLiteral("qorv.selectedNav");

    explicit ShellController(QObject* parent = nullptr);

    NavItem nav() const { return m_nav; }
    bool settings() const { return m_settings; }
    // The raw name of the Settings section asked for by the notification that opened Settings ("ai"); empty when
    // Settings opened without one.
    const QString& settingsSection() const { return m_settingsSection; }

    // The area stored under "qorv.selectedNav"; the inbox when none or no area's raw value is stored.
    static NavItem storedNav();

    // An area tab was clicked: that area, Settings closed.
    void selectArea(NavItem item);
    // The gear: Settings toggled over the same area.
    void toggleSettings();
    // "Open Settings" in the account menu: Settings shown, area unchanged.
    void openSettings();

signals:
    void navChanged(NavItem nav);
    void settingsChanged(bool settings);
    void settingsSectionChanged();

private:
    void setNav(NavItem item);
    void setSettings(bool settings);
    void setSettingsSection(const QString& section);
    void handleNotification(const QString& name, const QVariant& object);

    NavItem m_nav;
    bool m_settings = false;
    QString m_settingsSection;
};
