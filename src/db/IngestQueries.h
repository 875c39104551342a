#pragma once

#include "base/Result.h"
#include "db/IngestRows.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <span>

class LocalDB;
class PreparedStatements;

// The writes of the bursts of engine events (one read of an engine's output each) over the ingestion's connection.
// Unlike the other query classes it keeps its statements prepared while it lives, so keep one for as long as its
// connection: a flood or a history import runs these few statements thousands of times, in bursts of a few events,
// and parsing them anew costs more than the writes. The engines write the same file, so each upsert accepts a row
// that an engine stored first.
class IngestQueries final
{
public:
    explicit IngestQueries(LocalDB& db);
    ~IngestQueries();
    IngestQueries(const IngestQueries&) = delete;
    IngestQueries& operator=(const IngestQueries&) = delete;

    // The contact of a chat handle and its identity in the workspace (see ContactUpsert).
    Result<void> ensureContact(const QString& channel, const QString& handle, const std::optional<QString>& title,
                               const QString& workspaceId, qint64 now);
    // Keeps a stored title when none is reported and the later of the two last times; links the contact and adds
    // the new unread messages.
    Result<void> upsertConversation(const IngestedConversation& conversation);
    // Marks inbound messages as counted; gives those that were not marked before. Engines report messages again
    // (reconnects, history pages) and may store them before they report them, so only this mark tells news.
    Result<QSet<QString>> markCounted(std::span<const QString> messageIds);
    // A repeat replaces the body and keeps stored media it does not carry, and the first source. The rows go in one
    // statement: the search index takes a savepoint per statement, which costs more than a row.
    Result<void> upsertMessages(std::span<const IngestedMessage> messages);
    // True when any conversation of the contact is muted.
    bool isMuted(const QString& contactId);
    // A late, lower status never lowers the stored one.
    Result<void> raiseMessageStatus(const QString& providerMsgId, qint64 status);

private:
    // The text of a statement over `rows` rows, made once per count.
    const QString& rowsSql(QHash<qsizetype, QString>& made, qsizetype rows, const QString& head, const QString& row,
                           const QString& tail);

    LocalDB& m_db;
    QHash<qsizetype, QString> m_messageSql;
    QHash<qsizetype, QString> m_countedSql;
    std::unique_ptr<PreparedStatements> m_statements;
};
