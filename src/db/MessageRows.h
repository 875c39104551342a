#pragma once

#include <QString>

#include <optional>

// One message of a contact's thread.
struct UnifiedMsgRow
{
    QString id;
    QString direction; // "IN" or "OUT"
    QString body;
    QString platform; // the conversation's channel
    QString accountId;
    QString externalId; // the chat to reply to
    QString providerMsgId;
    qint64 ts = 0;
    std::optional<QString> mediaType;
    std::optional<QString> mediaPath;
    QString sender;
    int status = 0;
    QString reaction;
    std::optional<QString> audioTranscript;
    // The body was read only up to the thread's limit; the rest stays in the database.
    bool bodyCut = false;

    bool operator==(const UnifiedMsgRow&) const = default;
};

// One hit of the message search.
struct MessageHit
{
    QString id;
    QString contactId;
    QString contactName;
    QString channel;
    QString snippet; // the body, or the voice note's transcript when the body is empty
    qint64 ts = 0;
    QString direction;

    bool operator==(const MessageHit&) const = default;
};

// The speech model that produced a voice-note transcript.
struct TranscriptModel
{
    QString repository;
    QString revision;
    QString variant;
};
