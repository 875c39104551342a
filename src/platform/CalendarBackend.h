#pragma once

#include "base/Result.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One participant of an event as the calendar holds it.
struct CalendarParticipant
{
    QString name; // empty when the calendar gives none
    QString url; // the calendar address, usually "mailto:..."
    bool isCurrentUser = false;
};

// One occurrence of an event: a recurring series gives one entry per occurrence, each with its own id.
struct CalendarEntry
{
    QString id; // empty when the calendar gives none
    QString title; // empty when the calendar gives none
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
    bool allDay = false;
    QString calendarTitle; // empty when the calendar cannot be read
    QString location;
    QString notes;
    QList<CalendarParticipant> participants;
};

// One calendar that can hold events.
struct CalendarInfo
{
    QString id;
    QString title;
    bool writable = false;
};

// What a new event carries; empty texts are not set.
struct NewCalendarEvent
{
    QString title;
    QDateTime start;
    QDateTime end;
    QString notes;
    QString location;
};

// How much of a read is kept: a rule that repeats every minute would otherwise give tens of thousands of
// occurrences in the window. Occurrences that end at or after `upcomingFrom` are upcoming; of each series the first
// `perSeries` upcoming ones and the last `perSeries` earlier ones are kept, and of the whole read the first `total`
// upcoming and the last `total` earlier ones.
struct CalendarReadBound
{
    QDateTime upcomingFrom;
    int perSeries = 200;
    int total = 2000;
};

// The occurrences of a read and the calendar files whose occurrences were not all kept ("<calendar>/<file>").
struct CalendarRead
{
    QList<CalendarEntry> entries;
    QStringList cutShort;
};

// The user's calendars: access, the events of a time window and the creation of one event.
//
// Contract: events() blocks while it reads and is called on a worker thread; it touches no QObject and no state that
// the other operations change, so the owner only keeps the back-end alive until the call returns. Every other
// operation is cheap and runs on the GUI thread. A file or event that cannot be read is skipped, never fatal.
class CalendarBackend
{
public:
    enum class Authorization {
        NotDetermined,
        Restricted,
        Denied,
        FullAccess,
        WriteOnly,
    };

    struct AccessAnswer
    {
        bool granted = false;
        QString error; // empty when the request itself did not fail
    };

    virtual ~CalendarBackend() = default;

    // Asks nothing of the user.
    virtual Authorization authorizationStatus() const = 0;
    // Makes full access possible where it can (the user asked to connect the calendar).
    virtual AccessAnswer requestFullAccess() = 0;
    // The occurrences that overlap [from, to], within the bound, in no particular order.
    virtual CalendarRead events(const QDateTime& from, const QDateTime& to, const CalendarReadBound& bound) const = 0;
    virtual QList<CalendarInfo> calendars() const = 0;
    virtual std::optional<CalendarInfo> defaultCalendarForNewEvents() const = 0;
    // Stores the event in the calendar (the default one when none is given); gives the new event's identifier, or
    // a message the user can read.
    virtual Result<QString> saveEvent(const NewCalendarEvent& event, const std::optional<CalendarInfo>& calendar) = 0;
};
