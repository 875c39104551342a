#include "db/MessageQueries.h"

#include "db/LocalDB.h"
#include "db/WAName.h"

#include <algorithm>

namespace {
// How many of the newest messages a search looks at before it scans them all.
constexpr int searchWindowMessages = 20000;

// Cuts a body read one code point longer than `limit` back to `limit` code points; true when it was longer.
bool cutToCodePoints(QString& body, int limit)
{
    // Fewer units than the limit are fewer code points as well.
    if (body.size() <= limit)
        return false;
    qsizetype end = 0;
    for (int points = 0; points < limit && end < body.size(); ++points)
        end += body.at(end).isHighSurrogate() && end + 1 < body.size() && body.at(end + 1).isLowSurrogate() ? 2 : 1;
    if (end == body.size())
        return false;
    body.truncate(end);
    return true;
}

// Up to this many messages holding the text, the search reads them through the trigram index and sorts them; a term
// found in more is a common one, whose newest hits the window finds sooner.
constexpr int indexedHitLimit = 4000;

const QString hitColumns
    = QStringLiteral("SELECT m.id, cc.contact_id, COALESCE(ct.display_name, cc.contact_id), cc.channel,\n"
                     "       COALESCE(NULLIF(m.body,''), at.transcript, ''), m.ts, m.direction\n");
const QString hitJoins = QStringLiteral("JOIN unified_conversation cc ON m.conversation_id=cc.id\n"
                                        "LEFT JOIN contact ct ON ct.id=cc.contact_id\n"
                                        "LEFT JOIN audio_transcript at ON at.message_id=m.id\n"
                                        "WHERE m.deleted_at IS NULL AND cc.deleted_at IS NULL\n"
                                        "  AND COALESCE(NULLIF(m.body,''), at.transcript, '') != ''\n");

MessageHit hitOf(const Statement& row)
{
    return MessageHit { row.text(0),  row.text(1), WAName::pretty(row.text(2)), row.text(3), row.text(4),
                        row.int64(5), row.text(6) };
}

// The FTS5 query that finds every row holding the LIKE pattern: each three-character sequence of each run between
// wildcards, all required. Empty when no run is three characters long, and the index cannot narrow the rows.
// Single trigrams rather than phrases, which an index without positions cannot check: LIKE decides afterwards.
QString trigramQuery(const QString& query)
{
    QStringList terms;
    QList<char32_t> run;
    const auto takeRun = [&] {
        for (qsizetype start = 0; start + 3 <= run.size(); ++start) {
            QString trigram = QString::fromUcs4(run.constData() + start, 3);
            trigram.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            terms << QLatin1Char('"') + trigram + QLatin1Char('"');
        }
        run.clear();
    };
    for (const char32_t character : query.toUcs4()) {
        if (character == U'%' || character == U'_')
            takeRun();
        else
            run.append(character);
    }
    takeRun();
    terms.removeDuplicates();
    return terms.join(QStringLiteral(" AND "));
}
} // namespace

QList<UnifiedMsgRow> MessageQueries::fetchUnifiedThread(const QString& contactId, int limit,
                                                        std::optional<int> bodyLimit)
{
    struct Chat
    {
        QString id;
        QString channel;
        QString accountId;
        QString externalId;
    };
    struct Ranked
    {
        qint64 arrival; // rowid: equal times keep the order the messages arrived in
        UnifiedMsgRow row;
    };

    // Every conversation of the contact takes part, deleted and archived ones included. Each gives its own newest
    // rows through its (conversation, time) index; the newest of their union are the thread. One statement over the
    // join would sort every message the contact ever had.
    const QList<Chat> chats = m_db.select(
        QStringLiteral("SELECT id, channel, account_id, external_id FROM unified_conversation WHERE contact_id=?;"),
        { contactId }, [](const Statement& row) {
            return Chat { row.text(0), row.text(1), row.text(2), row.text(3) };
        });
    // A cut body is read one character past the limit, so that one read tells whether there was more: a 5 MB body
    // then costs the thread its first few thousand characters, not megabytes converted and compared on every read.
    const QString body = bodyLimit ? QStringLiteral("substr(COALESCE(m.body,''), 1, %1)").arg(qMax(0, *bodyLimit) + 1)
                                   : QStringLiteral("COALESCE(m.body,'')");
    const QString sql
        = QStringLiteral("SELECT m.rowid, m.id, m.direction, ") + body
        + QStringLiteral(
              ", COALESCE(m.provider_msg_id,''), m.ts,\n"
              "       m.media_type, m.media_path, COALESCE(m.sender,''), COALESCE(m.status,0), "
              "COALESCE(m.reaction,''), at.transcript\nFROM unified_message m\n"
              "LEFT JOIN audio_transcript at ON at.message_id=m.id\n"
              "WHERE m.conversation_id=? AND m.deleted_at IS NULL ORDER BY m.ts DESC, m.rowid DESC LIMIT ?;");
    QList<Ranked> ranked;
    for (const Chat& chat : chats) {
        ranked += m_db.select(sql, { chat.id, limit }, [&chat, bodyLimit](const Statement& row) {
            Ranked entry { row.int64(0),
                           { row.text(1), row.text(2), row.text(3), chat.channel, chat.accountId, chat.externalId,
                             row.text(4), row.int64(5), row.optionalText(6), row.optionalText(7), row.text(8),
                             row.int32(9), row.text(10), row.optionalText(11) } };
            if (bodyLimit)
                entry.row.bodyCut = cutToCodePoints(entry.row.body, qMax(0, *bodyLimit));
            return entry;
        });
    }

    // A chat shows its latest messages, oldest at the top.
    std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        return a.row.ts != b.row.ts ? a.row.ts < b.row.ts : a.arrival < b.arrival;
    });
    const qsizetype skip = limit >= 0 && ranked.size() > limit ? ranked.size() - limit : 0;
    QList<UnifiedMsgRow> rows;
    rows.reserve(ranked.size() - skip);
    for (qsizetype i = skip; i < ranked.size(); ++i)
        rows.append(ranked.at(i).row);
    return rows;
}

std::optional<QString> MessageQueries::messageBody(const QString& messageId)
{
    return m_db.selectOne(QStringLiteral("SELECT COALESCE(body,'') FROM unified_message WHERE id=?;"), { messageId },
                          [](const Statement& row) { return row.text(0); });
}

QList<MessageHit> MessageQueries::searchMessages(const QString& query, int limit)
{
    // The pattern is not escaped: "%" and "_" typed by the user keep their meaning.
    const QString pattern = QLatin1Char('%') + query + QLatin1Char('%');
    const QString trigrams = trigramQuery(query);
    if (!trigrams.isEmpty()) {
        if (const std::optional<QList<MessageHit>> hits = searchIndexed(trigrams, pattern, limit))
            return *hits;
    }

    // The transcripts are matched in their own small table so that the scan of every message tests its body alone
    // and joins only the hits.
    const auto search = [&](const QString& source, const QString& window, const QList<DbValue>& extra) {
        QList<DbValue> values = { pattern, pattern };
        values += extra;
        values << limit;
        return m_db.select(hitColumns + QStringLiteral("FROM ") + source + QLatin1Char('\n') + hitJoins
                               + QStringLiteral("  AND (m.body LIKE ? OR m.id IN (SELECT message_id FROM "
                                                "audio_transcript WHERE transcript LIKE ?))\n")
                               + window + QStringLiteral("ORDER BY m.ts DESC LIMIT ?;"),
                           values, hitOf);
    };

    // Most searches find their hits among the newest messages: look there first, through the time index. When the
    // window holds enough hits they are exactly the newest ones, since every message outside it is older.
    const std::optional<QString> cutoff
        = m_db.scalar(QStringLiteral("SELECT ts FROM unified_message INDEXED BY "
                                     "idx_unified_message_ts ORDER BY ts DESC LIMIT 1 OFFSET ?;"),
                      { searchWindowMessages });
    if (cutoff) {
        const QList<MessageHit> recent = search(QStringLiteral("unified_message m INDEXED BY idx_unified_message_ts"),
                                                QStringLiteral("  AND m.ts >= ?\n"), { cutoff->toLongLong() });
        if (recent.size() >= limit)
            return recent;
    }
    // A term too short for the index, or one in many messages but few of the newest: one pass over every message,
    // sorting only the hits.
    return search(cutoff ? QStringLiteral("unified_message m NOT INDEXED") : QStringLiteral("unified_message m"),
                  QString(), {});
}

std::optional<QList<MessageHit>> MessageQueries::searchIndexed(const QString& trigrams, const QString& pattern,
                                                               int limit)
{
    if (!m_db.tableExists(LocalDB::messageSearchTable) || !m_db.tableExists(LocalDB::transcriptSearchTable))
        return std::nullopt;
    // The messages whose body or transcript holds every trigram of the text, unless there are too many to sort.
    const LocalDB::ReadCheck readCheck(m_db);
    const QList<qint64> bodies
        = m_db.select(QStringLiteral("SELECT rowid FROM %1 WHERE %1 MATCH ? LIMIT ?;").arg(LocalDB::messageSearchTable),
                      { trigrams, indexedHitLimit + 1 }, [](const Statement& row) { return row.int64(0); });
    if (bodies.size() > indexedHitLimit || readCheck.failed())
        return std::nullopt;
    const QStringList spoken = m_db.select(
        QStringLiteral("SELECT message_id FROM audio_transcript WHERE rowid IN (SELECT rowid FROM %1 WHERE %1 MATCH ?) "
                       "LIMIT ?;")
            .arg(LocalDB::transcriptSearchTable),
        { trigrams, indexedHitLimit + 1 }, [](const Statement& row) { return row.text(0); });
    if (spoken.size() > indexedHitLimit || readCheck.failed())
        return std::nullopt;

    QStringList rowids;
    rowids.reserve(bodies.size());
    for (const qint64 rowid : bodies)
        rowids << QString::number(rowid);
    // The index only chooses which rows to read; LIKE decides on their text, as in the scans.
    const QList<MessageHit> hits = m_db.select(
        hitColumns + QStringLiteral("FROM unified_message m\n") + hitJoins
            + QStringLiteral("  AND (m.rowid IN (SELECT value FROM json_each(?)) OR m.id IN (SELECT value FROM "
                             "json_each(?)))\n"
                             "  AND (m.body LIKE ? OR at.transcript LIKE ?)\n"
                             "ORDER BY m.ts DESC LIMIT ?;"),
        { QLatin1Char('[') + rowids.join(QLatin1Char(',')) + QLatin1Char(']'), LocalDB::jsonString(spoken), pattern,
          pattern, limit },
        hitOf);
    if (readCheck.failed())
        return std::nullopt;
    return hits;
}

Result<void> MessageQueries::setReaction(const QString& messageId, const QString& emoji)
{
    if (!m_db.run(QStringLiteral("UPDATE unified_message SET reaction=?, updated_at=? WHERE id=?;"),
                  { emoji, m_db.nowMs(), messageId }))
        return m_db.failure(QStringLiteral("Reacting to the message"));
    return {};
}

Result<void> MessageQueries::setReactionByProviderMsgId(const QString& providerMsgId, const QString& emoji)
{
    if (!m_db.run(QStringLiteral("UPDATE unified_message SET reaction=?, updated_at=? WHERE provider_msg_id=?;"),
                  { emoji, m_db.nowMs(), providerMsgId }))
        return m_db.failure(QStringLiteral("Storing the reaction"));
    return {};
}

Result<void> MessageQueries::updateMessageMedia(const QString& providerMsgId, const std::optional<QString>& mediaType,
                                                const QString& mediaPath)
{
    if (!m_db.run(QStringLiteral(
                      "UPDATE unified_message\nSET media_type=COALESCE(?, media_type), media_path=?, updated_at=?\n"
                      "WHERE provider_msg_id=?;"),
                  { mediaType, mediaPath, m_db.nowMs(), providerMsgId }))
        return m_db.failure(QStringLiteral("Storing the message's media"));
    return {};
}

Result<void> MessageQueries::deleteMessageLocal(const QString& messageId)
{
    const qint64 now = m_db.nowMs();
    if (!m_db.run(QStringLiteral("UPDATE unified_message SET deleted_at=?, updated_at=? WHERE id=?;"),
                  { now, now, messageId }))
        return m_db.failure(QStringLiteral("Deleting the message"));
    return {};
}

Result<void> MessageQueries::storeAudioTranscript(const QString& messageId, const std::optional<QString>& audioPath,
                                                  const QString& transcript, const TranscriptModel& model)
{
    const QString modelText
        = model.repository + QLatin1Char(':') + model.variant + QLatin1Char('@') + model.revision.left(10);
    const qint64 now = m_db.nowMs();
    if (!m_db.run(QStringLiteral("INSERT INTO audio_transcript\n"
                                 "  (message_id, workspace_id, audio_path, transcript, model, created_at, updated_at)\n"
                                 "VALUES(?,?,?,?,?,?,?)\n"
                                 "ON CONFLICT(message_id) DO UPDATE SET\n"
                                 "  audio_path=COALESCE(excluded.audio_path, audio_transcript.audio_path),\n"
                                 "  transcript=excluded.transcript,\n"
                                 "  model=excluded.model,\n"
                                 "  updated_at=excluded.updated_at;"),
                  { messageId, m_db.activeWorkspaceId(true), audioPath, transcript, modelText, now, now }))
        return m_db.failure(QStringLiteral("Storing the transcript"));
    return {};
}
