#pragma once

#include "base/Result.h"
#include "db/CalEvent.h"
#include "db/CalendarRows.h"
#include "db/MatchingRows.h"

#include <QList>
#include <QString>

class LocalDB;

// The calendar mirror, the calendar commands other processes queue, and the contact behind a meeting, over the
// application's connection. Built where used; holds nothing but the connection.
class CalendarQueries final
{
public:
    explicit CalendarQueries(LocalDB& db)
        : m_db(db)
    {
    }

    // Makes the events the whole mirror of the active workspace in one transaction; on failure the old mirror is
    // kept.
    Result<void> replaceCalendarEvents(const QList<CalEvent>& events);
    // Mirrored events that ended at most an hour ago, earliest start first.
    QList<CalEvent> fetchMirroredCalendarEvents(int limit);
    // The oldest pending calendar commands.
    QList<CalCommand> fetchPendingCalendarCommands(int limit);
    // Attendees as a compact JSON array of {"currentUser","email","name"} objects.
    static QString jsonString(const QList<CalAttendee>& attendees);

    // The contact behind a meeting: first an attendee's e-mail address known from an identity (the user's own is
    // never used), then the attendees' names and the title scored against the contacts' names (at least 0.75).
    CalendarContactMatch calendarContactMatch(const CalEvent& event);

private:
    LocalDB& m_db;
};
