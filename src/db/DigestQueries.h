#pragma once

#include "db/DigestRows.h"

#include <QList>
#include <QString>

#include <optional>

class LocalDB;

// The today digest, the meeting brief and the inbox glance over the application's connection. Built where used;
// holds nothing but the connection.
class DigestQueries final
{
public:
    explicit DigestQueries(LocalDB& db)
        : m_db(db)
    {
    }

    // Counts for the local day [dayStartMs, dayEndMs); dayStartISO compares as text with the work tables' times.
    // Missing work tables count as nothing. Not scoped to a workspace.
    TodayDigest todayDigest(qint64 dayStartMs, qint64 dayEndMs, const QString& dayStartISO);
    // The contact behind an attendee's e-mail or name and the deal of the e-mail's company; none when neither.
    std::optional<AttendeeBrief> meetingBrief(const QString& email, const QString& name);
    std::optional<MeetingPrepCacheRow> fetchMeetingPrepCache(const QString& eventId);
    // Live, unarchived, unmuted conversations that `choice` lets through: unread first, then newest.
    QList<InboxGlanceRow> fetchInboxGlance(int limit, const InboxGlanceChoice& choice = {});

private:
    LocalDB& m_db;
};
