#include "db/IngestQueries.h"

#include "db/ContactUpsert.h"
#include "db/LocalDB.h"
#include "db/PreparedStatements.h"

namespace {
const QString conversationUpsert
    = QStringLiteral("INSERT INTO unified_conversation(id, workspace_id, channel, account_id, external_id, title, "
                     "last_ts, unread, updated_at)\n"
                     "VALUES(?,?,?,?,?,?,?,0,?)\n"
                     "ON CONFLICT(id) DO UPDATE SET\n"
                     "title=COALESCE(excluded.title, unified_conversation.title),\n"
                     "last_ts=MAX(unified_conversation.last_ts, excluded.last_ts),\n"
                     "updated_at=excluded.updated_at;");

const QString messageUpsert
    = QStringLiteral("INSERT INTO unified_message(id, workspace_id, conversation_id, direction, body, sender, ts, "
                     "provider_msg_id, media_type, media_path, source, updated_at)\n"
                     "VALUES(?,?,?,?,?,?,?,?,?,?,?,?)\n"
                     "ON CONFLICT(id) DO UPDATE SET body=excluded.body,\n"
                     "media_type=COALESCE(excluded.media_type, unified_message.media_type),\n"
                     "media_path=COALESCE(excluded.media_path, unified_message.media_path),\n"
                     "source=COALESCE(unified_message.source, excluded.source),\n"
                     "updated_at=excluded.updated_at;");
} // namespace

IngestQueries::IngestQueries(LocalDB& db)
    : m_db(db)
    , m_statements(std::make_unique<PreparedStatements>(db))
{
}

IngestQueries::~IngestQueries() = default;

Result<QString> IngestQueries::ensureContact(const QString& channel, const QString& handle,
                                             const std::optional<QString>& title, const QString& workspaceId,
                                             qint64 now)
{
    const ContactUpsert upsert = ContactUpsert::make(channel, handle, title, workspaceId, now);
    if (!m_statements->write(upsert.contact.sql, upsert.contact.values).ok()
        || !m_statements->write(upsert.identity.sql, upsert.identity.values).ok())
        return m_db.failure(QStringLiteral("Storing the contact"));
    return upsert.contactId;
}

Result<void> IngestQueries::upsertConversation(const IngestedConversation& c)
{
    if (!m_statements
             ->write(conversationUpsert,
                     { c.id, c.workspaceId, c.channel, c.accountId, c.externalId, c.title, c.lastTs, c.updatedAt })
             .ok())
        return m_db.failure(QStringLiteral("Storing the conversation"));
    return {};
}

Result<void> IngestQueries::linkConversation(const QString& conversationId, const QString& contactId)
{
    if (!m_statements
             ->write(QStringLiteral("UPDATE unified_conversation SET contact_id=? WHERE id=?;"),
                     { contactId, conversationId })
             .ok())
        return m_db.failure(QStringLiteral("Linking the conversation to its contact"));
    return {};
}

Result<bool> IngestQueries::markCounted(const QString& messageId)
{
    const LocalDB::WriteResult result = m_statements->write(
        QStringLiteral("INSERT OR IGNORE INTO counted_message(message_id) VALUES(?);"), { messageId });
    if (!result.ok())
        return m_db.failure(QStringLiteral("Counting the message"));
    return result.changes > 0;
}

Result<void> IngestQueries::upsertMessage(const IngestedMessage& m)
{
    if (!m_statements
             ->write(messageUpsert,
                     { m.id, m.workspaceId, m.conversationId, m.direction, m.body, m.sender, m.ts, m.providerMsgId,
                       m.mediaType, m.mediaPath, m.source, m.updatedAt })
             .ok())
        return m_db.failure(QStringLiteral("Storing the message"));
    return {};
}

Result<void> IngestQueries::countUnread(const QString& conversationId)
{
    if (!m_statements
             ->write(QStringLiteral("UPDATE unified_conversation SET unread = unread + 1 WHERE id=?;"),
                     { conversationId })
             .ok())
        return m_db.failure(QStringLiteral("Counting the unread message"));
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
