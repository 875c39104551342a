#include "db/LocalDB.h"

#include "db/WorkRows.h"

#include <QDateTime>

namespace {
// The work tables hold ISO-8601 text in UTC with whole seconds and "Z", as every other writer of them does.
QString isoTime(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODate);
}

WorkAgentRecord readAgent(const Statement& row)
{
    return WorkAgentRecord { row.text(0), row.text(1), row.text(2), row.text(3), row.text(4),
                             row.text(5), row.text(6), row.text(7), row.text(8) };
}
} // namespace

QString WorkDecisionRecord::shortApprovalPrefix() const
{
    QStringList pieces = id.split(QLatin1Char(':'));
    if (pieces.size() >= 2 && pieces.last().size() >= 7) {
        const QString last = pieces.takeLast();
        return pieces.join(QLatin1Char(':')) + QLatin1Char(':') + last.left(6);
    }
    return id.left(14);
}

QList<WorkContextRow> LocalDB::fetchWorkContexts(const QString& module, int limit)
{
    if (!tableExists(QStringLiteral("work_context")))
        return {};
    return select(
        QStringLiteral(
            "SELECT c.id, c.module, c.kind, c.slug, c.title, c.subtitle, c.status, c.owner, c.external_ref, "
            "c.updated_at,\n"
            "       COALESCE((SELECT COUNT(*) FROM work_item i WHERE i.context_id=c.id AND i.status!='done'),0),\n"
            "       COALESCE((SELECT COUNT(*) FROM work_session s WHERE s.context_id=c.id AND s.status IN "
            "('running','live')),0),\n"
            "       COALESCE((SELECT COUNT(*) FROM work_agent a WHERE a.context_id=c.id AND a.status IN "
            "('running','live')),0)\n"
            "FROM work_context c\n"
            "WHERE c.module=?\n"
            "ORDER BY c.updated_at DESC\n"
            "LIMIT ?;"),
        { module.toLower(), limit }, [](const Statement& row) {
            return WorkContextRow { row.text(0),   row.text(1),   row.text(2),  row.text(3), row.text(4),
                                    row.text(5),   row.text(6),   row.text(7),  row.text(8), row.text(9),
                                    row.int32(10), row.int32(11), row.int32(12) };
        });
}

QList<WorkItemRecord> LocalDB::fetchWorkItems(const QString& module, const std::optional<QString>& contextId, int limit)
{
    if (!tableExists(QStringLiteral("work_item")))
        return {};
    return select(QStringLiteral("SELECT id, COALESCE(context_id,''), module, kind, title, status, priority, owner, "
                                 "source, summary, updated_at\n"
                                 "FROM work_item\n"
                                 "WHERE module=? AND (? IS NULL OR context_id=?)\n"
                                 "ORDER BY CASE priority WHEN 'high' THEN 0 WHEN 'normal' THEN 1 ELSE 2 END, "
                                 "updated_at DESC\n"
                                 "LIMIT ?;"),
                  { module.toLower(), contextId, contextId, limit }, [](const Statement& row) {
                      return WorkItemRecord { row.text(0), row.text(1), row.text(2), row.text(3),
                                              row.text(4), row.text(5), row.text(6), row.text(7),
                                              row.text(8), row.text(9), row.text(10) };
                  });
}

QList<WorkAgentRecord> LocalDB::fetchWorkAgents(const QString& module, const std::optional<QString>& contextId,
                                                int limit)
{
    if (!tableExists(QStringLiteral("work_agent")))
        return {};
    return select(QStringLiteral("SELECT id, COALESCE(context_id,''), module, name, tool, role, status, "
                                 "current_task, heartbeat_at\n"
                                 "FROM work_agent\n"
                                 "WHERE module=? AND (? IS NULL OR context_id=?)\n"
                                 "ORDER BY updated_at DESC\n"
                                 "LIMIT ?;"),
                  { module.toLower(), contextId, contextId, limit }, readAgent);
}

QList<WorkEvidenceRecord> LocalDB::fetchWorkEvidence(const QString& module, const std::optional<QString>& contextId,
                                                     int limit)
{
    if (!tableExists(QStringLiteral("work_evidence")))
        return {};
    return select(QStringLiteral("SELECT id, COALESCE(context_id,''), module, kind, title, source, uri, summary, "
                                 "created_at\n"
                                 "FROM work_evidence\n"
                                 "WHERE module=? AND (? IS NULL OR context_id=?)\n"
                                 "ORDER BY created_at DESC\n"
                                 "LIMIT ?;"),
                  { module.toLower(), contextId, contextId, limit }, [](const Statement& row) {
                      return WorkEvidenceRecord { row.text(0), row.text(1), row.text(2), row.text(3), row.text(4),
                                                  row.text(5), row.text(6), row.text(7), row.text(8) };
                  });
}

QList<WorkAgentRecord> LocalDB::fetchRosterAgents(int limit)
{
    if (!tableExists(QStringLiteral("work_agent")))
        return {};
    return select(QStringLiteral("SELECT id, COALESCE(context_id,''), module, name, tool, role, status,\n"
                                 "       COALESCE(current_task,''), COALESCE(heartbeat_at,'')\n"
                                 "FROM work_agent\n"
                                 "ORDER BY (status IN ('live','running')) DESC, heartbeat_at DESC\n"
                                 "LIMIT ?;"),
                  { limit }, readAgent);
}

QList<WorkDecisionRecord> LocalDB::fetchPendingWorkDecisions(int limit)
{
    if (!tableExists(QStringLiteral("work_decision")))
        return {};
    return select(QStringLiteral("SELECT id, COALESCE(context_id,''), module, title, status, proposal, rationale, "
                                 "risk, decided_by, updated_at\n"
                                 "FROM work_decision\n"
                                 "WHERE status='proposed'\n"
                                 "ORDER BY CASE risk WHEN 'money' THEN 0 WHEN 'credential' THEN 1 WHEN 'external' "
                                 "THEN 2 WHEN 'high' THEN 3 ELSE 4 END, updated_at DESC\n"
                                 "LIMIT ?;"),
                  { limit }, [](const Statement& row) {
                      return WorkDecisionRecord { row.text(0), row.text(1), row.text(2), row.text(3), row.text(4),
                                                  row.text(5), row.text(6), row.text(7), row.text(8), row.text(9) };
                  });
}

bool LocalDB::updateWorkDecisionStatus(const QString& id, const QString& status, const QString& decidedBy)
{
    if (!tableExists(QStringLiteral("work_decision")))
        return false;
    const QString trimmedId = id.trimmed();
    const QString trimmedStatus = status.trimmed();
    if (trimmedId.isEmpty() || trimmedStatus.isEmpty())
        return false;
    const QString now = isoTime(nowMs());
    // Only a decision still waiting can be decided: a late second click never flips an approval to a rejection
    // or back. The caller learns whether anything was decided.
    const WriteResult decided = write(QStringLiteral("UPDATE work_decision SET status=?, decided_by=?, updated_at=? "
                                                     "WHERE id=? AND status='proposed';"),
                                      { trimmedStatus, decidedBy, now, trimmedId });
    if (!decided.ok() || decided.changes == 0)
        return false;
    if (tableExists(QStringLiteral("work_context"))) {
        run(QStringLiteral("UPDATE work_context SET updated_at=? WHERE id=(SELECT context_id FROM work_decision "
                           "WHERE id=?);"),
            { now, trimmedId });
    }
    return true;
}

QList<SyncHealthRow> LocalDB::fetchSyncHealthRows()
{
    return select(QStringLiteral("SELECT source, status, COALESCE(last_started_at,0), COALESCE(last_finished_at,0),\n"
                                 "       COALESCE(cursor,0), COALESCE(counts_json,'{}'), COALESCE(last_error,'')\n"
                                 "FROM sync_health\n"
                                 "ORDER BY CASE source WHEN 'bootstrap' THEN 0 WHEN 'inbox' THEN 1 WHEN "
                                 "'outbound_drafts' THEN 2 WHEN 'crm' THEN 3 WHEN 'pavonet_ingest' THEN 4 ELSE 9 "
                                 "END;"),
                  {}, [](const Statement& row) {
                      return SyncHealthRow { row.text(0),  row.text(1), row.int64(2), row.int64(3),
                                             row.int64(4), row.text(5), row.text(6) };
                  });
}
