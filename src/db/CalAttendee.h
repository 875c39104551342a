#pragma once

#include <QString>

// One attendee of a calendar event. Stored as a JSON object with exactly the keys "name", "email" and
// "currentUser"; all three are required when reading it back.
struct CalAttendee
{
    QString name;
    QString email;
    bool currentUser = false; // the user's own attendance

    bool operator==(const CalAttendee&) const = default;
};
