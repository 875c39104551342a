#include "db/SyncQueries.h"

#include "db/LocalDB.h"
#include "db/WAName.h"

std::optional<EngineInfoRow> SyncQueries::fetchEngineInfo()
{
    // The engines create and write this table; an older engine may not have.
    if (!m_db.tableExists(QStringLiteral("engine_info")))
        return std::nullopt;
    return m_db.selectOne(QStringLiteral("SELECT COALESCE(version,''), COALESCE(git_sha,''), COALESCE(started_at,0), "
                                         "COALESCE(updated_at,0)\n"
                                         "FROM engine_info\n"
                                         "WHERE id='engine'\n"
                                         "LIMIT 1;"),
                          {}, [](const Statement& row) {
                              return EngineInfoRow { row.text(0), row.text(1), row.int64(2), row.int64(3) };
                          });
}

std::optional<SyncStateCursorRow> SyncQueries::fetchSyncStateCursor(const QString& tableName)
{
    if (!m_db.tableExists(QStringLiteral("_sync_state")))
        return std::nullopt;
    return m_db.selectOne(QStringLiteral("SELECT table_name, COALESCE(last_pulled,0), COALESCE(last_pushed,0)\n"
                                         "FROM _sync_state\n"
                                         "WHERE table_name=?\n"
                                         "LIMIT 1;"),
                          { tableName }, [](const Statement& row) {
                              return SyncStateCursorRow { row.text(0), row.int64(1), row.int64(2) };
                          });
}

QList<CloudThread> SyncQueries::cloudThreadsToSync(int limit)
{
    const QString groupSuffix = QLatin1Char('@') + WAName::groupServer;
    return m_db.select(
        QStringLiteral("SELECT c.id, c.account_id, c.external_id, COALESCE(c.title,''), c.last_ts, c.unread,\n"
                       "CASE WHEN c.archived_at IS NULL THEN 0 ELSE 1 END, COALESCE(c.muted,0),\n"
                       "cur.cloud_chat_id\n"
                       "FROM unified_conversation c\n"
                       "LEFT JOIN cloud_sync_cursor cur ON cur.conversation_id = c.id\n"
                       "WHERE c.workspace_id=? AND c.channel='WHATSAPP' AND c.deleted_at IS NULL\n"
                       "AND c.last_ts > COALESCE(cur.last_synced_ms, 0)\n"
                       "ORDER BY c.last_ts DESC LIMIT ?;"),
        { m_db.activeWorkspaceId(true), limit }, [&groupSuffix](const Statement& row) {
            const QString externalId = row.text(2);
            CloudThread thread;
            thread.conversationId = row.text(0);
            thread.accountId = row.text(1);
            thread.externalId = externalId;
            // An empty title shows as "Unknown" through the name rules.
            thread.title = WAName::pretty(row.text(3));
            thread.lastTs = row.int64(4);
            thread.unread = row.int32(5);
            thread.archived = row.flag(6);
            thread.muted = row.flag(7);
            thread.isGroup = externalId.endsWith(groupSuffix);
            thread.cloudChatId = row.optionalText(8);
            return thread;
        });
}

QList<CloudMessage> SyncQueries::cloudMessagesToSync(const QString& conversationId, qint64 sinceMs, int limit)
{
    return m_db.select(
        QStringLiteral("SELECT id, COALESCE(provider_msg_id,''), direction, COALESCE(body,''), sender, ts,\n"
                       "COALESCE(attachments,''), COALESCE(reaction,''), COALESCE(media_type,'')\n"
                       "FROM unified_message\n"
                       "WHERE conversation_id=? AND deleted_at IS NULL AND ts > ?\n"
                       "ORDER BY ts ASC LIMIT ?;"),
        { conversationId, sinceMs, limit }, [](const Statement& row) {
            return CloudMessage { row.text(0),  row.text(1), row.text(2), row.text(3), row.optionalText(4),
                                  row.int64(5), row.text(6), row.text(7), row.text(8) };
        });
}

CloudCursor SyncQueries::cloudCursor(const QString& conversationId)
{
    return m_db
        .selectOne(QStringLiteral("SELECT last_synced_ms, cloud_chat_id FROM cloud_sync_cursor WHERE "
                                  "conversation_id=?;"),
                   { conversationId },
                   [](const Statement& row) {
                       return CloudCursor { row.int64(0), row.optionalText(1) };
                   })
        .value_or(CloudCursor {});
}

Result<void> SyncQueries::upsertCloudCursor(const QString& conversationId, const std::optional<QString>& cloudChatId,
                                            qint64 lastSyncedMs, const std::optional<QString>& lastMessageId,
                                            qint64 syncedAtMs)
{
    if (!m_db.run(QStringLiteral("INSERT INTO cloud_sync_cursor\n"
                                 "(conversation_id, cloud_chat_id, last_synced_ms, last_message_id, synced_at)\n"
                                 "VALUES(?,?,?,?,?)\n"
                                 "ON CONFLICT(conversation_id) DO UPDATE SET\n"
                                 "cloud_chat_id=COALESCE(excluded.cloud_chat_id, cloud_sync_cursor.cloud_chat_id),\n"
                                 "last_synced_ms=excluded.last_synced_ms,\n"
                                 "last_message_id=excluded.last_message_id,\n"
                                 "synced_at=excluded.synced_at;"),
                  { conversationId, cloudChatId, lastSyncedMs, lastMessageId, syncedAtMs }))
        return m_db.failure(QStringLiteral("Moving the upload cursor"));
    return {};
}

Result<void> SyncQueries::recordSyncHealth(const QString& source, const QString& status, const QString& countsJson,
                                           const QString& lastError)
{
    const qint64 now = m_db.nowMs();
    const bool running = status == QLatin1String("running");
    if (!m_db.run(
            QStringLiteral("INSERT INTO sync_health\n"
                           "(source, status, last_started_at, last_finished_at, cursor, counts_json, last_error, "
                           "updated_at)\n"
                           "VALUES(?,?,?,?,0,?,?,?)\n"
                           "ON CONFLICT(source) DO UPDATE SET\n"
                           "status=excluded.status,\n"
                           "last_started_at=CASE WHEN excluded.status='running' THEN excluded.last_started_at\n"
                           "                     ELSE sync_health.last_started_at END,\n"
                           "last_finished_at=CASE WHEN excluded.status='running' THEN sync_health.last_finished_at\n"
                           "                      ELSE excluded.last_finished_at END,\n"
                           "cursor=excluded.cursor,\n"
                           "counts_json=excluded.counts_json,\n"
                           "last_error=excluded.last_error,\n"
                           "updated_at=excluded.updated_at;"),
            { source, status, now, running ? qint64(0) : now, countsJson, lastError, now }))
        return m_db.failure(QStringLiteral("Recording the sync health"));
    return {};
}
