#pragma once

#include "base/Result.h"
#include "db/MessageRows.h"

#include <QList>
#include <QString>

#include <optional>

class LocalDB;

// The messages of the unified thread over the application's connection: the thread, search, reactions, media,
// local deletes and voice-note transcripts. Built where used; holds nothing but the connection.
class MessageQueries final
{
public:
    explicit MessageQueries(LocalDB& db)
        : m_db(db)
    {
    }

    // The newest `limit` live messages of all the contact's conversations, shown oldest first. With a `bodyLimit`,
    // a longer body comes as its first `bodyLimit` characters (code points, as SQLite counts them) and is marked cut.
    QList<UnifiedMsgRow> fetchUnifiedThread(const QString& contactId, int limit, std::optional<int> bodyLimit = {});
    // The whole body of one message (the empty text when it has none); nothing when there is no such message.
    std::optional<QString> messageBody(const QString& messageId);
    // Live messages of live conversations whose body or voice-note transcript contains the query (a LIKE pattern:
    // "%" and "_" keep their meaning), newest first. A query with three characters in a row that are not
    // wildcards is looked up in the trigram index; a shorter one, or a common one, scans the newest messages.
    QList<MessageHit> searchMessages(const QString& query, int limit);
    // An empty emoji clears the reaction.
    Result<void> setReaction(const QString& messageId, const QString& emoji);
    // Every message row the engine reported under that provider id.
    Result<void> setReactionByProviderMsgId(const QString& providerMsgId, const QString& emoji);
    // The path is always replaced; an absent media type keeps the stored one.
    Result<void> updateMessageMedia(const QString& providerMsgId, const std::optional<QString>& mediaType,
                                    const QString& mediaPath);
    // Hides the message here only; nothing is sent to the channel.
    Result<void> deleteMessageLocal(const QString& messageId);
    // One transcript per message: a second one replaces text and model, and keeps the stored audio path when
    // none is given.
    Result<void> storeAudioTranscript(const QString& messageId, const std::optional<QString>& audioPath,
                                      const QString& transcript, const TranscriptModel& model);

private:
    // The hits through the trigram index; none when the index is missing or the text is in too many messages.
    std::optional<QList<MessageHit>> searchIndexed(const QString& trigrams, const QString& pattern, int limit);

    LocalDB& m_db;
};
