#pragma once

#include "calendar/UpcomingEvents.h"
#include "db/CalEvent.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

// What the screens need of the calendar: its access state, its events, the calendars they hide, its actions and its
// wording. StoreCalendarSource serves the calendar store; MirrorCalendarSource the database's mirror where no store
// is attached. The GUI thread only; `changed` follows every change of what it gives.
class CalendarSource : public QObject
{
    Q_OBJECT

public:
    enum class Access { Unknown, Granted, Denied };

    using QObject::QObject;

    virtual Access access() const = 0;
    // The last access or refresh problem; none when there is none.
    virtual std::optional<QString> lastError() const = 0;
    // Which calendar files the last read cut short; none when it kept everything.
    virtual std::optional<QString> notice() const { return std::nullopt; }
    // The events sorted by start, hidden calendars included, as every view shares them: made once per change of
    // the calendar, never per reader.
    virtual std::shared_ptr<const UpcomingEvents> upcoming() const = 0;
    QList<CalEvent> events() const { return upcoming()->events(); }
    // Names hidden from the calendar views (display only).
    virtual QStringList excludedCalendars() const = 0;
    virtual void toggleCalendar(const QString& name) = 0;
    virtual void refresh() = 0;
    // Asks for access again; the answer arrives later, with `changed`.
    virtual void requestAccess() = 0;

    // Every event, hidden calendars included.
    virtual qsizetype eventCount() const;
    // Distinct non-empty calendar names of the events, sorted.
    virtual QStringList calendarNames() const;
    virtual bool isCalendarIncluded(const QString& name) const;
    // Where the calendars are read from, as the user finds it (the calendar folder, "~" for the home folder).
    virtual QString sourceDescription() const;

    // Whether the desktop has a calendar application to open; its button is hidden otherwise. The desktop's
    // application by default, which a test source may replace.
    virtual bool canOpenCalendarApp() const;
    virtual void openCalendarApp();

    // The first event by start of a calendar not hidden that has not ended and counts as a meeting.
    std::optional<CalEvent> nextMeeting(const QDateTime& now) const;

    // The calendar's wording and meeting rules: the calendar store's, which a test source may replace.
    // A short countdown such as "5m" or "2h5m".
    virtual QString compactCountdown(const QDateTime& target, const QDateTime& from) const;
    virtual QString nextMeetingHeadline(const CalEvent& event, const QDateTime& now) const;
    virtual QString compactTitle(const CalEvent& event) const;
    virtual std::optional<QUrl> meetingURL(const CalEvent& event) const;
    // The desktop's calendar application (the first of the common ones installed); empty when there is none. Looked
    // up once: the tabs ask on every rebuild.
    static QString desktopCalendarApplication();

signals:
    void changed();
};
