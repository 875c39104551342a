#pragma once

#include <QString>

#include <optional>

// A conversation as an engine reports it with its messages.
struct IngestedConversation
{
    QString id;
    QString workspaceId;
    QString channel;
    QString accountId;
    QString externalId;
    std::optional<QString> title;
    qint64 lastTs = 0;
    qint64 updatedAt = 0;
    // The contact the conversation belongs to.
    QString contactId;
    // Messages that are news to the user, added to the stored count.
    int newUnread = 0;
};

// A message as an engine reports it.
struct IngestedMessage
{
    QString id;
    QString workspaceId;
    QString conversationId;
    QString direction;
    QString body;
    std::optional<QString> sender;
    qint64 ts = 0;
    QString providerMsgId;
    std::optional<QString> mediaType;
    std::optional<QString> mediaPath;
    QString source;
    qint64 updatedAt = 0;
};
