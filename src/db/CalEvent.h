#pragma once

#include "db/CalAttendee.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// One calendar event as the calendar back-end gives it and as the database mirrors it, with the rules the screens
// and the auto-recorder read from it.
struct CalEvent
{
    QString id; // the back-end's event identifier, or a new UUID text when it gives none
    QString title;
    QDateTime start;
    QDateTime end;
    bool allDay = false;
    QString calendar; // title of the event's calendar
    QString location;
    int attendees = 0;
    QList<CalAttendee> attendeeDetails;
    QString notes;

    bool operator==(const CalEvent&) const = default;

    // A block the user keeps free or away ("Focus time", "Out of office"), judged by the title alone.
    bool isPlaceholderBlock() const;
    // Worth recording: timed, not blocked by a phrase or a whole word, and with another attendee or a call keyword.
    bool isMeetingCandidate() const;
    // The join link from location and notes: the first link to a known meeting service, else the first web link.
    std::optional<QUrl> meetingURL() const;
    // The title for the tray: at most 32 characters, followed by the first other attendee's first name when the
    // title does not already hold it.
    QString compactTitle() const;
};
