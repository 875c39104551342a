#include "db/ControlChatQueries.h"

#include "db/LocalDB.h"
#include "db/WAName.h"

#include <QDateTime>

namespace {
const QString chatColumns = QStringLiteral("SELECT c.id,\n"
                                           "c.channel,\n"
                                           "COALESCE(NULLIF(ct.display_name,''), NULLIF(c.title,''), c.external_id, "
                                           "c.id),\n"
                                           "COALESCE(c.last_ts, 0)\n"
                                           "FROM unified_conversation c\n"
                                           "LEFT JOIN contact ct ON ct.id = c.contact_id\n"
                                           "WHERE c.workspace_id=? AND c.deleted_at IS NULL\n");

ApprovalControlChatRow readChat(const Statement& row)
{
    return ApprovalControlChatRow { row.text(0), row.text(1), WAName::pretty(row.text(2)), row.int64(3) };
}
} // namespace

QList<ApprovalControlChatRow>
ControlChatQueries::fetchApprovalControlChats(int limit, const std::function<bool(const ApprovalControlChatRow&)>& keep)
{
    const QString workspace = m_db.activeWorkspaceId(true);
    if (!keep)
        return m_db.select(chatColumns + QStringLiteral("ORDER BY c.last_ts DESC\nLIMIT ?;"), { workspace, limit },
                           readChat);
    // What `keep` tests is the name as shown, which only the name rules give: every chat is read in the list's order
    // until enough are kept.
    QList<ApprovalControlChatRow> kept;
    if (limit <= 0)
        return kept;
    m_db.each(chatColumns + QStringLiteral("ORDER BY c.last_ts DESC;"), { workspace }, [&](const Statement& row) {
        ApprovalControlChatRow chat = readChat(row);
        if (keep(chat))
            kept << std::move(chat);
        return kept.size() < limit;
    });
    return kept;
}

std::optional<ApprovalControlChatRow> ControlChatQueries::fetchApprovalControlChat(const QString& id)
{
    if (id.isEmpty())
        return std::nullopt;
    return m_db.selectOne(chatColumns + QStringLiteral("AND c.id=?;"), { m_db.activeWorkspaceId(true), id }, readChat);
}

Result<void> ControlChatQueries::setApprovalsControlChatId(const QString& id)
{
    // The engines read this table; its times are ISO-8601 text in UTC, unlike the milliseconds elsewhere.
    const QString now = QDateTime::fromMSecsSinceEpoch(m_db.nowMs(), Qt::UTC).toString(Qt::ISODate);
    if (!m_db.run(
            QStringLiteral("INSERT INTO engine_settings(key, value, updated_at)\n"
                           "VALUES(?, ?, ?)\n"
                           "ON CONFLICT(key) DO UPDATE SET value=excluded.value, updated_at=excluded.updated_at;"),
            { approvalsControlChatKey, id.trimmed(), now }))
        return m_db.failure(QStringLiteral("Choosing the approvals chat"));
    return {};
}

QString ControlChatQueries::approvalsControlChatId()
{
    return m_db
        .scalar(QStringLiteral("SELECT COALESCE(value,'') FROM engine_settings WHERE key=? LIMIT 1;"),
                { approvalsControlChatKey })
        .value_or(QString());
}
