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
    // Takes a pending command for this process ("processing"); false when another reader took it first or it is no
    // longer pending, so a command is carried out once even when two copies of the application watch the file.
    bool claimCalendarCommand(const QString& id);
    // Records the outcome ("done" or "failed") of a command this process claimed.
    Result<void> finishCalendarCommand(const QString& id, const QString& status, const QString& eventId,
                                       const QString& error);
    // Commands claimed longer ago than `olderThanMs` whose outcome was never written (the claimer quit halfway)
    // become "failed": running them again could create the event twice. Gives how many.
    int failStaleCalendarCommands(qint64 olderThanMs);
    // Attendees as a compact JSON array of {"currentUser","email","name"} objects.
    static QString jsonString(const QList<CalAttendee>& attendees);

    // The contact behind a meeting: first an attendee's e-mail address known from an identity (the user's own is
    // never used), then the attendees' names and the title scored against the contacts' names (at least 0.75).
    CalendarContactMatch calendarContactMatch(const CalEvent& event);

private:
    LocalDB& m_db;
};
