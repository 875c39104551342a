#include "db/IngestQueries.h"

#include "db/ContactUpsert.h"
#include "db/LocalDB.h"
#include "db/PreparedStatements.h"

namespace {
const QString conversationUpsert
    = QStringLiteral("INSERT INTO unified_conversation(id, workspace_id, channel, account_id, external_id, title, "
                     "last_ts, unread, contact_id, updated_at)\n"
                     "VALUES(?,?,?,?,?,?,?,?,?,?)\n"
                     "ON CONFLICT(id) DO UPDATE SET\n"
                     "title=COALESCE(excluded.title, unified_conversation.title),\n"
                     "last_ts=MAX(unified_conversation.last_ts, excluded.last_ts),\n"
                     "unread=unified_conversation.unread + excluded.unread,\n"
                     "contact_id=excluded.contact_id,\n"
                     "updated_at=excluded.updated_at;");

const QString messageUpsertHead
    = QStringLiteral("INSERT INTO unified_message(id, workspace_id, conversation_id, direction, body, sender, ts, "
                     "provider_msg_id, media_type, media_path, source, updated_at)\nVALUES");
const QString messageUpsertRow = QStringLiteral("(?,?,?,?,?,?,?,?,?,?,?,?)");
// Rows of one statement are stored one after the other: a message twice in it is updated by its second row.
const QString messageUpsertTail
    = QStringLiteral("\nON CONFLICT(id) DO UPDATE SET body=excluded.body,\n"
                     "media_type=COALESCE(excluded.media_type, unified_message.media_type),\n"
                     "media_path=COALESCE(excluded.media_path, unified_message.media_path),\n"
                     "source=COALESCE(unified_message.source, excluded.source),\n"
                     "updated_at=excluded.updated_at;");

const QString countedHead = QStringLiteral("INSERT OR IGNORE INTO counted_message(message_id) VALUES");
const QString countedRow = QStringLiteral("(?)");
// An ignored row (marked before) is not returned.
const QString countedTail = QStringLiteral(" RETURNING message_id;");
} // namespace

IngestQueries::IngestQueries(LocalDB& db)
    : m_db(db)
    , m_statements(std::make_unique<PreparedStatements>(db))
{
}

IngestQueries::~IngestQueries() = default;

Result<void> IngestQueries::ensureContact(const QString& channel, const QString& handle,
                                          const std::optional<QString>& title, const QString& workspaceId, qint64 now)
{
    const ContactUpsert upsert = ContactUpsert::make(channel, handle, title, workspaceId, now);
    if (!m_statements->write(upsert.contact.sql, upsert.contact.values).ok()
        || !m_statements->write(upsert.identity.sql, upsert.identity.values).ok())
        return m_db.failure(QStringLiteral("Storing the contact"));
    return {};
}

const QString& IngestQueries::rowsSql(QHash<qsizetype, QString>& made, qsizetype rows, const QString& head,
                                      const QString& row, const QString& tail)
{
    auto found = made.find(rows);
    if (found == made.end()) {
        QString sql = head;
        for (qsizetype i = 0; i < rows; ++i)
            sql += (i == 0 ? QString() : QStringLiteral(",")) + row;
        found = made.insert(rows, sql + tail);
    }
    return *found;
}

Result<void> IngestQueries::upsertConversation(const IngestedConversation& c)
{
    if (!m_statements
             ->write(conversationUpsert,
                     { c.id, c.workspaceId, c.channel, c.accountId, c.externalId, c.title, c.lastTs, c.newUnread,
                       c.contactId, c.updatedAt })
             .ok())
        return m_db.failure(QStringLiteral("Storing the conversation"));
    return {};
}

Result<QSet<QString>> IngestQueries::markCounted(std::span<const QString> messageIds)
{
    QList<DbValue> values;
    values.reserve(qsizetype(messageIds.size()));
    for (const QString& id : messageIds)
        values.append(id);
    QStringList marked;
    const QString& sql = rowsSql(m_countedSql, qsizetype(messageIds.size()), countedHead, countedRow, countedTail);
    if (!m_statements->write(sql, values, marked).ok())
        return m_db.failure(QStringLiteral("Counting the message"));
    return QSet<QString>(marked.cbegin(), marked.cend());
}

Result<void> IngestQueries::upsertMessages(std::span<const IngestedMessage> messages)
{
    QList<DbValue> values;
    values.reserve(qsizetype(messages.size()) * 12);
    for (const IngestedMessage& m : messages)
        values << m.id << m.workspaceId << m.conversationId << m.direction << m.body << m.sender << m.ts
               << m.providerMsgId << m.mediaType << m.mediaPath << m.source << m.updatedAt;
    const QString& sql
        = rowsSql(m_messageSql, qsizetype(messages.size()), messageUpsertHead, messageUpsertRow, messageUpsertTail);
    if (!m_statements->write(sql, values).ok())
        return m_db.failure(QStringLiteral("Storing the message"));
    return {};
}

bool IngestQueries::isMuted(const QString& contactId)
{
    return m_statements->scalar(QStringLiteral("SELECT MAX(muted) FROM unified_conversation WHERE contact_id=?;"),
                                { contactId })
        == QStringLiteral("1");
}

Result<void> IngestQueries::raiseMessageStatus(const QString& providerMsgId, qint64 status)
{
    if (!m_statements
             ->write(QStringLiteral("UPDATE unified_message SET status=? WHERE provider_msg_id=? AND "
                                    "COALESCE(status,0) < ?;"),
                     { status, providerMsgId, status })
             .ok())
        return m_db.failure(QStringLiteral("Storing the message status"));
    return {};
}
