#pragma once

#include <QString>

#include <optional>

// The version the engines report about themselves.
struct EngineInfoRow
{
    QString version;
    QString gitSha;
    qint64 startedAt = 0;
    qint64 updatedAt = 0;

    bool operator==(const EngineInfoRow&) const = default;
};

// How far another process's sync of one table has come.
struct SyncStateCursorRow
{
    QString tableName;
    qint64 lastPulled = 0;
    qint64 lastPushed = 0;

    bool operator==(const SyncStateCursorRow&) const = default;
};

// One local WhatsApp conversation with activity the web workspace has not received yet.
struct CloudThread
{
    QString conversationId;
    QString accountId;
    QString externalId;
    QString title; // already a display name
    qint64 lastTs = 0;
    int unread = 0;
    bool archived = false;
    bool muted = false;
    bool isGroup = false;
    std::optional<QString> cloudChatId; // the web chat remembered by the last upload

    bool operator==(const CloudThread&) const = default;
};

// One local message to upload.
struct CloudMessage
{
    QString id;
    QString providerMsgId;
    QString direction;
    QString body;
    std::optional<QString> sender;
    qint64 ts = 0;
    QString attachmentsJson;
    QString reaction;
    QString mediaType;

    bool operator==(const CloudMessage&) const = default;
};

// Where the upload of one conversation stopped; zero and no chat for a conversation never uploaded.
struct CloudCursor
{
    qint64 lastSyncedMs = 0;
    std::optional<QString> cloudChatId;

    bool operator==(const CloudCursor&) const = default;
};
