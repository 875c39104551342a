#pragma once

#include <QPointer>
#include <QWidget>

class CalendarTabController;
class MenuBarPanelState;
class QTimer;
struct CalEvent;

// The Calendar tab: Refresh, Connect, Open Calendar and the calendar filter; then the access state, or the next
// events with their attendees and a Prepare or Regenerate brief button each.
class CalendarTab final : public QWidget
{
    Q_OBJECT

public:
    CalendarTab(CalendarTabController* controller, MenuBarPanelState& state, QWidget* parent = nullptr);

public slots:
    void refresh();
    // Once per burst of changes, on the next turn: a button may still be inside its click when the state changes.
    void scheduleRefresh();

private:
    QWidget* eventRow(const CalEvent& event);

    QPointer<CalendarTabController> m_controller;
    MenuBarPanelState& m_state;
    QTimer* m_coalesce;
};
