#pragma once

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

private:
    LocalDB& m_db;
};
