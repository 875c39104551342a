#pragma once

#include "db/CalEvent.h"
#include "ui/ThemeColor.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <utility>

class CalendarTabController;
class MenuBarPanelState;
class QTimer;
template<class Record> class RecordRows;

// The Calendar tab: Refresh, Connect, Open Calendar and the calendar filter; then the access state, or the next
// events with their attendees and a Prepare or Regenerate brief button each. A line is drawn again only when what it
// shows changed.
class CalendarTab final : public QWidget
{
    Q_OBJECT

public:
    // One line of the card, with everything its drawing reads.
    struct Line
    {
        enum class Kind { Header, Notice, Empty, Event, ShowMore };
        Kind kind = Kind::Header;
        // Header: Connect while access is not granted, Open Calendar when offered, the calendars and whether each
        // is shown.
        bool granted = false;
        bool canOpen = false;
        QList<std::pair<QString, bool>> calendars;
        // Notice: symbol, title and tone over `text`; Empty: `text` alone; ShowMore: the button's title.
        QString symbol;
        QString title;
        QString text;
        ThemeColor tone = ThemeColor::fixed(0);
        // Event: the event, its time and calendar line, and its brief button.
        CalEvent event;
        QString when;
        bool cached = false;
        bool canPrepare = false;

        bool operator==(const Line&) const = default;
    };

    CalendarTab(CalendarTabController* controller, MenuBarPanelState& state, QWidget* parent = nullptr);
    ~CalendarTab() override;

public slots:
    void refresh();
    // Once per burst of changes, on the next turn: a button may still be inside its click when the state changes.
    void scheduleRefresh();

private:
    QList<Line> lines() const;
    QWidget* drawLine(const Line& line);
    QWidget* header(const Line& line);
    QWidget* eventRow(const Line& line);

    QPointer<CalendarTabController> m_controller;
    MenuBarPanelState& m_state;
    QTimer* m_coalesce;
    QWidget* m_card;
    std::unique_ptr<RecordRows<Line>> m_lines;
};
