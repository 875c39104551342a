#pragma once

#include "base/WorkerRead.h"
#include "calendar/UpcomingEvents.h"
#include "db/CalEvent.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>

class CalendarSource;
class LocalDB;
class MenuBarPanelState;

// The Calendar tab: the access state, the next events with their attendees, the calendar filter and the brief
// button of each event. The rows are taken from the calendar's shared list once per change of the calendar or of
// the panel's clock. Which events have a cached brief is read on a worker with its own connection.
class CalendarTabController final : public QObject
{
    Q_OBJECT

public:
    enum class Body { NotConnected, Denied, RefreshFailed, Empty, Events };
    // Starts preparing the event's brief; the runner clears the panel's preparing id when it ends.
    using MeetingPrepRunner = std::function<void(const CalEvent& event, bool regenerate)>;

    static constexpr int rowLimit = 8;

    CalendarTabController(CalendarSource* source, LocalDB* db, MenuBarPanelState& state, QObject* parent = nullptr);

    // Without a runner the brief buttons are disabled.
    void setMeetingPrepRunner(MeetingPrepRunner runner);

    bool isGranted() const;
    Body body() const;
    // The subtitle of the status line shown instead of the events.
    QString bodySubtitle() const;
    // Visible calendars, not ended more than an hour ago, no placeholder blocks: how many, and the first eight.
    int upcomingCount() const { return m_shown.total; }
    const QList<CalEvent>& rows() const { return m_shown.first; }
    // How many more the Calendar application would show.
    int moreCount() const;
    QStringList calendarNames() const;
    bool isIncluded(const QString& calendar) const;
    bool hasCachedBrief(const QString& eventId) const { return m_cachedBriefs.contains(eventId); }
    bool canPrepare() const;
    bool canOpenCalendarApp() const;

    void refresh();
    void connectCalendar();
    void openCalendarApp();
    void toggleCalendar(const QString& name);
    // One brief at a time for the whole panel.
    void prepare(const CalEvent& event, bool regenerate);

    // "<start>-<end>", the start's short date only when it is not on the day of `now`.
    static QString timeRange(const CalEvent& event, const QDateTime& now);
    // Up to three other attendees by name, else e-mail, joined by " · ".
    static QString attendeeSummary(const CalEvent& event);

signals:
    void changed();

private:
    void takeRows();
    void readCachedBriefs();

    QPointer<CalendarSource> m_source;
    QString m_path;
    MenuBarPanelState& m_state;
    MeetingPrepRunner m_runner;
    UpcomingEvents::Shown m_shown;
    QSet<QString> m_cachedBriefs;
    WorkerRead m_briefRead { this };
};
