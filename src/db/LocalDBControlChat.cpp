#include "db/LocalDB.h"

#include "db/ControlChatRows.h"
#include "db/WAName.h"

#include <QDateTime>

QList<ApprovalControlChatRow> LocalDB::fetchApprovalControlChats(int limit)
{
    return select(
        QStringLiteral("SELECT c.id,\n"
                       "c.channel,\n"
                       "COALESCE(NULLIF(ct.display_name,''), NULLIF(c.title,''), c.external_id, c.id),\n"
                       "COALESCE(c.last_ts, 0)\n"
                       "FROM unified_conversation c\n"
                       "LEFT JOIN contact ct ON ct.id = c.contact_id\n"
                       "WHERE c.workspace_id=? AND c.deleted_at IS NULL\n"
                       "ORDER BY c.last_ts DESC\n"
                       "LIMIT ?;"),
        { activeWorkspaceId(true), limit }, [](const Statement& row) {
            return ApprovalControlChatRow { row.text(0), row.text(1), WAName::pretty(row.text(2)), row.int64(3) };
        });
}

bool LocalDB::setApprovalsControlChatId(const QString& id)
{
    // The engines read this table; its times are ISO-8601 text in UTC, unlike the milliseconds elsewhere.
    const QString now = QDateTime::fromMSecsSinceEpoch(nowMs(), Qt::UTC).toString(Qt::ISODate);
    return run(QStringLiteral("INSERT INTO engine_settings(key, value, updated_at)\n"
                              "VALUES(?, ?, ?)\n"
                              "ON CONFLICT(key) DO UPDATE SET value=excluded.value, updated_at=excluded.updated_at;"),
               { approvalsControlChatKey, id.trimmed(), now });
}
