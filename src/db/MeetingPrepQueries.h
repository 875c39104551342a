#pragma once

#include "db/DigestRows.h"

#include <QString>

#include <optional>

class LocalDB;

// What the tray panel writes when it prepares a meeting: the cached brief of an event, and the work context and
// proposed decision that hold an outbound suggestion of the brief for approval. Built where used; holds nothing but
// the connection.
class MeetingPrepQueries final
{
public:
    explicit MeetingPrepQueries(LocalDB& db)
        : m_db(db)
    {
    }

    // Upserts the event's one row for the active workspace and reads it back; none when the table is missing, the
    // trimmed id or title is blank, the write fails or the row cannot be read back.
    std::optional<MeetingPrepCacheRow> storeMeetingPrepCache(const QString& eventId, const QString& title,
                                                             const QString& rawBrief, const QString& aiSummary,
                                                             const QString& model, qint64 generatedAtMs);
    // Creates or refreshes the "gtm" meeting context of the event (module and slug identify it, so an existing row
    // keeps its id and creation time); the context's id, or none when the table is missing, a value is blank or the
    // write fails (logged).
    std::optional<QString> upsertMeetingContext(const QString& eventId, const QString& title, const QString& subtitle,
                                                const QString& nowISO);
    // A new "proposed" decision of risk "external" under the context (NULL when none), and the context stamped;
    // nothing when the table is missing or the trimmed title is blank. The decision's id, when one was written.
    std::optional<QString> insertProposedDecision(const std::optional<QString>& contextId, const QString& title,
                                                  const QString& proposal, const QString& rationale,
                                                  const QString& nowISO);

private:
    LocalDB& m_db;
};
