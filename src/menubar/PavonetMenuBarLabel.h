#pragma once

#include "menubar/MenuBarStores.h"

#include <QObject>

class QSystemTrayIcon;

// What the tray shows while the panel is closed: the icon and its tooltip.
class PavonetMenuBarLabel final : public QObject
{
    Q_OBJECT

public:
    PavonetMenuBarLabel(const MenuBarLabelStores& stores, QSystemTrayIcon* tray, QObject* parent = nullptr);

    QString text() const;
    // The text, plus the unread count while there are unread messages: the tray's half of the launcher badge, for
    // desktops whose panels show no badge.
    QString toolTip() const;

private:
    void refresh();

    MenuBarLabelStores m_stores;
    QSystemTrayIcon* m_tray;
};
