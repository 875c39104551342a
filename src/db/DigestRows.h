#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The day at a glance: meetings, open work and today's agent activity.
struct TodayDigest
{
    int meetingsToday = 0; // timed events that start within the day
    std::optional<QString> nextMeetingTitle; // first timed event from now to the end of the day
    int openWorkItems = 0; // work items whose status is not 'done', 'closed' or 'rejected'
    int agentActionsToday = 0; // work messages plus work evidence created since the start of the day
    std::optional<QString> latestUpdate; // newest ops update of the day

    bool operator==(const TodayDigest&) const = default;
};

// What the CRM knows about one meeting attendee.
struct AttendeeBrief
{
    QString contactId; // empty when only a deal of the attendee's company was found
    QString name; // trimmed name, else the trimmed lower-cased e-mail
    QString lastThreadPreview;
    qint64 lastTs = 0;
    QString noteSnippet;
    std::optional<QString> deal; // "name · stage", or the name alone when the stage is empty

    QString id() const { return contactId.isEmpty() ? name : contactId; }

    bool operator==(const AttendeeBrief&) const = default;
};

// A meeting preparation the menu-bar panel cached for one calendar event.
struct MeetingPrepCacheRow
{
    QString eventId;
    QString title;
    QString rawBrief;
    QString aiSummary;
    QString model;
    qint64 generatedAt = 0;

    QString id() const { return eventId; }

    bool operator==(const MeetingPrepCacheRow&) const = default;
};

// One conversation worth a look, for the menu-bar panel.
struct InboxGlanceRow
{
    QString id;
    QString contactId;
    QString title; // contact name, else conversation title, else external id, else "?"
    QString channel;
    int unread = 0;
    qint64 lastTs = 0;
    QString preview; // newest non-empty message

    bool operator==(const InboxGlanceRow&) const = default;
};

// Which conversations a glance lists: those of one of `channels` (in upper case; a channel is compared in upper case)
// and those whose newest non-empty message holds one of `previewWords` (lower-case, as SqlWordTest finds them). With
// neither, every conversation. Of these, with `search` (a search field's text trimmed and lower-cased, as SqlTextTest
// finds it), only those whose title, channel and newest message, joined by blanks, hold it.
struct InboxGlanceChoice
{
    QStringList channels;
    QStringList previewWords;
    QString search;
};
