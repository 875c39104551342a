#pragma once

#include "base/Result.h"
#include "db/SyncRows.h"

#include <QList>
#include <QString>

#include <optional>

class LocalDB;

// What the engines and the sync workers report about themselves, and what the cloud upload still has to send, over
// the application's connection. Built where used; holds nothing but the connection.
class SyncQueries final
{
public:
    explicit SyncQueries(LocalDB& db)
        : m_db(db)
    {
    }

    // The engines' self-reported version; none when they never wrote it.
    std::optional<EngineInfoRow> fetchEngineInfo();
    // Another process's sync cursor of one table; none when that process never ran here.
    std::optional<SyncStateCursorRow> fetchSyncStateCursor(const QString& tableName);
    // WhatsApp conversations of the active workspace with activity after their last upload, newest first.
    QList<CloudThread> cloudThreadsToSync(int limit);
    // The conversation's live messages after `sinceMs`, oldest first, so an upload can resume where it stopped.
    QList<CloudMessage> cloudMessagesToSync(const QString& conversationId, qint64 sinceMs, int limit);
    CloudCursor cloudCursor(const QString& conversationId);
    // Moves a conversation's upload cursor; an absent chat id keeps the one already remembered.
    Result<void> upsertCloudCursor(const QString& conversationId, const std::optional<QString>& cloudChatId,
                                   qint64 lastSyncedMs, const std::optional<QString>& lastMessageId, qint64 syncedAtMs);
    // Writes one source's health row. The start time moves only with the status "running", the finish time only
    // with any other status, so a finished row still tells when its run began.
    Result<void> recordSyncHealth(const QString& source, const QString& status, const QString& countsJson,
                                  const QString& lastError);

private:
    LocalDB& m_db;
};
