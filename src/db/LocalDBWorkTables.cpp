#include "db/LocalDB.h"

#include "db/WorkRows.h"

#include <QUuid>

#include <algorithm>

namespace {
WorkMessageRecord readMessage(const Statement& row)
{
    return WorkMessageRecord { row.text(0), row.text(1), row.text(2), row.text(3), row.text(4),
                               row.text(5), row.text(6), row.text(7), row.text(8) };
}

const QString messageColumns
    = QStringLiteral("SELECT id, COALESCE(context_id,''), module, speaker, role, kind, body, status, created_at\n"
                     "FROM work_message\n");
} // namespace

QList<WorkSessionRecord> LocalDB::fetchWorkSessions(const QString& module, const std::optional<QString>& contextId,
                                                    int limit)
{
    if (!tableExists(QStringLiteral("work_session")))
        return {};
    return select(QStringLiteral("SELECT id, COALESCE(context_id,''), module, purpose, owner, tool, status, "
                                 "heartbeat_at\n"
                                 "FROM work_session\n"
                                 "WHERE module=? AND (? IS NULL OR context_id=?)\n"
                                 "ORDER BY updated_at DESC\n"
                                 "LIMIT ?;"),
                  { module.toLower(), contextId, contextId, limit }, [](const Statement& row) {
                      return WorkSessionRecord { row.text(0), row.text(1), row.text(2), row.text(3),
                                                 row.text(4), row.text(5), row.text(6), row.text(7) };
                  });
}

QList<WorkDecisionRecord> LocalDB::fetchWorkDecisions(const QString& module, const std::optional<QString>& contextId,
                                                      int limit)
{
    if (!tableExists(QStringLiteral("work_decision")))
        return {};
    return select(QStringLiteral("SELECT id, COALESCE(context_id,''), module, title, status, proposal, rationale, "
                                 "risk, decided_by, updated_at\n"
                                 "FROM work_decision\n"
                                 "WHERE module=? AND (? IS NULL OR context_id=?)\n"
                                 "ORDER BY CASE risk WHEN 'money' THEN 0 WHEN 'credential' THEN 1 WHEN 'external' "
                                 "THEN 2 WHEN 'high' THEN 3 ELSE 4 END, updated_at DESC\n"
                                 "LIMIT ?;"),
                  { module.toLower(), contextId, contextId, limit }, [](const Statement& row) {
                      return WorkDecisionRecord { row.text(0), row.text(1), row.text(2), row.text(3), row.text(4),
                                                  row.text(5), row.text(6), row.text(7), row.text(8), row.text(9) };
                  });
}

QList<WorkMemoryRecord> LocalDB::fetchWorkMemory(const QString& module, const std::optional<QString>& contextId,
                                                 int limit)
{
    if (!tableExists(QStringLiteral("work_memory")))
        return {};
    return select(QStringLiteral("SELECT id, COALESCE(context_id,''), module, kind, body, source, confidence, "
                                 "status, owner, updated_at\n"
                                 "FROM work_memory\n"
                                 "WHERE module=? AND (? IS NULL OR context_id=?)\n"
                                 "ORDER BY CASE status WHEN 'proposed' THEN 0 WHEN 'approved' THEN 1 ELSE 2 END, "
                                 "updated_at DESC\n"
                                 "LIMIT ?;"),
                  { module.toLower(), contextId, contextId, limit }, [](const Statement& row) {
                      return WorkMemoryRecord { row.text(0), row.text(1), row.text(2), row.text(3), row.text(4),
                                                row.text(5), row.text(6), row.text(7), row.text(8), row.text(9) };
                  });
}

QList<WorkMessageRecord> LocalDB::fetchWorkMessages(const QString& module, const std::optional<QString>& contextId,
                                                    int limit)
{
    if (!tableExists(QStringLiteral("work_message")))
        return {};
    // A chat shows its latest messages: take the newest `limit`, then turn them oldest first. Messages of the same
    // second keep the order they were written in.
    QList<WorkMessageRecord> messages = select(messageColumns
                                                   + QStringLiteral("WHERE module=? AND (? IS NULL OR context_id=?)\n"
                                                                    "ORDER BY created_at DESC, rowid DESC\n"
                                                                    "LIMIT ?;"),
                                               { module.toLower(), contextId, contextId, limit }, readMessage);
    std::reverse(messages.begin(), messages.end());
    return messages;
}

void LocalDB::touchWorkContext(const std::optional<QString>& contextId, const QString& at)
{
    if (!contextId || !tableExists(QStringLiteral("work_context")))
        return;
    run(QStringLiteral("UPDATE work_context SET updated_at=? WHERE id=?;"), { at, *contextId });
}

std::optional<WorkMessageRecord> LocalDB::insertWorkMessage(const QString& module,
                                                            const std::optional<QString>& contextId,
                                                            const QString& speaker, const QString& role,
                                                            const QString& kind, const QString& body)
{
    if (!tableExists(QStringLiteral("work_message")))
        return std::nullopt;
    const QString trimmedBody = body.trimmed();
    if (trimmedBody.isEmpty())
        return std::nullopt;
    const QString id = QStringLiteral("msg:swift:") + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    if (!run(QStringLiteral("INSERT INTO work_message(id, context_id, module, session_id, agent_id, speaker, role, "
                            "kind, body, status, metadata_json, created_at) "
                            "VALUES(?,?,?,?,?,?,?,?,?,?,?,?);"),
             { id, contextId, module.toLower(), std::nullopt, std::nullopt, speaker, role, kind, trimmedBody,
               QStringLiteral("posted"), QStringLiteral("{}"), isoNow() }))
        return std::nullopt;
    // Read back by id: a long chat would not show the new message among its oldest rows.
    return selectOne(messageColumns + QStringLiteral("WHERE id=?;"), { id }, readMessage);
}

bool LocalDB::updateWorkItemStatus(const QString& id, const QString& status)
{
    if (!tableExists(QStringLiteral("work_item")))
        return false;
    const QString trimmedId = id.trimmed();
    const QString trimmedStatus = status.trimmed();
    if (trimmedId.isEmpty() || trimmedStatus.isEmpty())
        return false;
    const QString now = isoNow();
    // The caller learns whether an item changed, not merely that an update was attempted.
    const WriteResult updated = write(QStringLiteral("UPDATE work_item SET status=?, updated_at=? WHERE id=?;"),
                                      { trimmedStatus, now, trimmedId });
    if (!updated.ok() || updated.changes == 0)
        return false;
    if (tableExists(QStringLiteral("work_context"))) {
        run(QStringLiteral(
                "UPDATE work_context SET updated_at=? WHERE id=(SELECT context_id FROM work_item WHERE id=?);"),
            { now, trimmedId });
    }
    return true;
}

bool LocalDB::updateWorkMemoryStatus(const QString& id, const QString& status, const QString& owner)
{
    if (!tableExists(QStringLiteral("work_memory")))
        return false;
    const QString trimmedId = id.trimmed();
    const QString trimmedStatus = status.trimmed();
    if (trimmedId.isEmpty() || trimmedStatus.isEmpty())
        return false;
    const QString now = isoNow();
    // Moving away from "approved" clears an earlier verification.
    const QString verifiedAt = trimmedStatus == QStringLiteral("approved") ? now : QString();
    const WriteResult updated
        = write(QStringLiteral("UPDATE work_memory SET status=?, owner=?, verified_at=?, updated_at=? WHERE id=?;"),
                { trimmedStatus, owner, verifiedAt, now, trimmedId });
    if (!updated.ok() || updated.changes == 0)
        return false;
    if (tableExists(QStringLiteral("work_context"))) {
        run(QStringLiteral(
                "UPDATE work_context SET updated_at=? WHERE id=(SELECT context_id FROM work_memory WHERE id=?);"),
            { now, trimmedId });
    }
    return true;
}

std::optional<QString> LocalDB::upsertWorkAgent(const WorkAgentRegistration& agent)
{
    if (!tableExists(QStringLiteral("work_agent")))
        return std::nullopt;
    const QString module = agent.module.toLower();
    const QString now = isoNow();
    const QString newId = QStringLiteral("agent:swift:") + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    // The key counts a missing context as one value (NULLs never match each other in a plain unique key), so
    // registering an agent without a context twice refreshes one row instead of adding another.
    if (!run(QStringLiteral("INSERT INTO work_agent(id, context_id, module, name, tool, role, status, current_task, "
                            "session_id, heartbeat_at, created_at, updated_at)\n"
                            "VALUES(?,?,?,?,?,?,?,?,?,?,?,?)\n"
                            "ON CONFLICT(module, COALESCE(context_id,''), name, tool) DO UPDATE SET\n"
                            "  role=excluded.role,\n"
                            "  status=excluded.status,\n"
                            "  current_task=excluded.current_task,\n"
                            "  session_id=excluded.session_id,\n"
                            "  heartbeat_at=excluded.heartbeat_at,\n"
                            "  updated_at=excluded.updated_at;"),
             { newId, agent.contextId, module, agent.name, agent.tool, agent.role, agent.status, agent.currentTask,
               agent.sessionId, now, now, now }))
        return std::nullopt;
    return scalar(QStringLiteral("SELECT id FROM work_agent WHERE module=? AND COALESCE(context_id,'')=COALESCE(?,'') "
                                 "AND name=? AND tool=? LIMIT 1;"),
                  { module, agent.contextId, agent.name, agent.tool });
}
