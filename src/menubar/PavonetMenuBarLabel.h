#pragma once

#include "menubar/MenuBarStatus.h"
#include "menubar/MenuBarStores.h"

#include <QDateTime>
#include <QIcon>
#include <QObject>
#include <QTimer>

class CalendarSource;
class CallStatusSource;
class QSystemTrayIcon;

// What the tray shows while the panel is closed. A tray icon carries no text on Linux, so the icon draws the compact
// form (a red dot while recording, the count of items waiting for approval) and the tooltip carries the whole line
// and its long form. Re-evaluated on every change of the stores it reads and on its own 30 s clock.
class PavonetMenuBarLabel final : public QObject
{
    Q_OBJECT

public:
    static constexpr int clockIntervalMs = 30000;

    PavonetMenuBarLabel(const MenuBarLabelStores& stores, CalendarSource* calendar, CallStatusSource* callStatus,
                        QSystemTrayIcon* tray, QObject* parent = nullptr);

    MenuBarStatus status() const;
    QString text() const;
    // The line, its long form when that says more, and the unread count while there are unread messages: the
    // tray's half of the launcher badge, for desktops whose panels show no badge.
    static QString toolTip(const MenuBarStatus& status);
    // The base icon with a recording dot at the top left and the pending count at the bottom right.
    static QIcon compactIcon(const QIcon& base, bool recording, int pending);

private:
    void scheduleRefresh();
    void refresh();

    MenuBarLabelStores m_stores;
    CalendarSource* m_calendar;
    CallStatusSource* m_callStatus;
    QSystemTrayIcon* m_tray;
    QDateTime m_now;
    QTimer m_clock;
    QTimer m_coalesce;
    std::pair<bool, int> m_drawn { false, -1 };
};
