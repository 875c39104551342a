#pragma once

#include <QString>

// The contact a calendar event is about, for the meeting auto-recorder; no contact when nothing matched well enough.
struct CalendarContactMatch
{
    QString contactId; // empty for no match
    double confidence = 0; // 0.99 for an attendee's e-mail address, the name score for a name match, else 0
    QString reason; // ends the sentence "... linked CRM contact by <reason>."; empty for no match

    bool operator==(const CalendarContactMatch&) const = default;
};
