#pragma once

#include "db/CalAttendee.h"

#include <QDateTime>
#include <QList>
#include <QString>

// One calendar event as the calendar back-end gives it and as the database mirrors it.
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
};
