#include "db/CallRuleQueries.h"

#include "db/LocalDB.h"

namespace {

const QString defaultRuleId = QStringLiteral("calendar-default");
// The id of the first default rule in the file, or one drawn for a later workspace.
const QString defaultRuleIds = QStringLiteral("(id='calendar-default' OR id GLOB 'calendar-default:*')");

// What stands for the rule when none can be read: the stored default, disabled.
CallRecordingRuleRow fallbackRule()
{
    return {
        defaultRuleId, QStringLiteral("calendar_meetings"), false, 60, 120, false, true, QStringLiteral("manual"), 0
    };
}

} // namespace

void CallRuleQueries::ensureDefaultCallRecordingRule(const QString& workspaceId)
{
    if (m_db.scalar(QStringLiteral("SELECT 1 FROM call_recording_rule WHERE workspace_id=? AND ") + defaultRuleIds
                        + QStringLiteral(" LIMIT 1;"),
                    { workspaceId }))
        return;
    const QString insert
        = QStringLiteral("INSERT %1 INTO call_recording_rule\n"
                         "(id, workspace_id, scope, enabled, start_lead_seconds, stop_grace_seconds,\n"
                         "require_meeting_app, consent_required, disclosure_mode, created_at, updated_at)\n"
                         "VALUES(?, ?, 'calendar_meetings', 0, 60, 120, 0, 1, 'manual', ?, ?);");
    const qint64 now = m_db.nowMs();
    // The id alone is the table's key: once one workspace holds "calendar-default", every other workspace gets a
    // default rule of its own under a drawn id instead of none.
    const LocalDB::WriteResult first
        = m_db.write(insert.arg(QStringLiteral("OR IGNORE")), { defaultRuleId, workspaceId, now, now });
    if (!first.ok() || first.changes > 0)
        return;
    m_db.insertWithFreshId(defaultRuleId + QLatin1Char(':'), [&](const QString& id) {
        return m_db.write(insert.arg(QString()), { id, workspaceId, now, now });
    });
}

CallRecordingRuleRow CallRuleQueries::fetchCallRecordingRule()
{
    const QString workspaceId = m_db.activeWorkspaceId(true);
    ensureDefaultCallRecordingRule(workspaceId);
    // A move of 'local' rows may bring a second rule into a workspace: the one the user changed last counts.
    return m_db
        .selectOne(QStringLiteral("SELECT id, scope, enabled, start_lead_seconds, stop_grace_seconds,\n"
                                  "require_meeting_app, consent_required, disclosure_mode, updated_at\n"
                                  "FROM call_recording_rule\n"
                                  "WHERE workspace_id=? AND ")
                       + defaultRuleIds + QStringLiteral("\nORDER BY updated_at DESC, id LIMIT 1;"),
                   { workspaceId },
                   [](const Statement& row) {
                       return CallRecordingRuleRow { row.text(0), row.text(1), row.flag(2), row.int32(3), row.int32(4),
                                                     row.flag(5), row.flag(6), row.text(7), row.int64(8) };
                   })
        .value_or(fallbackRule());
}

std::optional<CallAutoRecordStateRow> CallRuleQueries::callAutoRecordState(const QString& eventId)
{
    return m_db.selectOne(
        QStringLiteral("SELECT id, calendar_event_id, title, status, COALESCE(call_id,''), COALESCE(source_app,''), "
                       "COALESCE(reason,''), updated_at\n"
                       "FROM call_auto_record_state\n"
                       "WHERE workspace_id=? AND calendar_event_id=? LIMIT 1;"),
        { m_db.activeWorkspaceId(true), eventId }, [](const Statement& row) {
            return CallAutoRecordStateRow { row.text(0), row.text(1), row.text(2), row.text(3),
                                            row.text(4), row.text(5), row.text(6), row.int64(7) };
        });
}

Result<void> CallRuleQueries::updateCallRecordingRule(const CallRecordingRuleRow& rule)
{
    if (!m_db.run(QStringLiteral("UPDATE call_recording_rule\n"
                                 "SET enabled=?, start_lead_seconds=?, stop_grace_seconds=?, require_meeting_app=?,\n"
                                 "    consent_required=?, disclosure_mode=?, updated_at=?\n"
                                 "WHERE workspace_id=? AND id=?;"),
                  { rule.enabled ? 1 : 0, rule.startLeadSeconds, rule.stopGraceSeconds, rule.requireMeetingApp ? 1 : 0,
                    rule.consentRequired ? 1 : 0, rule.disclosureMode, m_db.nowMs(), m_db.activeWorkspaceId(true),
                    rule.id }))
        return m_db.failure(QStringLiteral("Saving the recording rule"));
    return {};
}

Result<void> CallRuleQueries::writeAutoRecordState(const QString& eventId, const QString& title, const QString& status,
                                                   const QString& callId, const QString& sourceApp,
                                                   const QString& reason, std::optional<qint64> startedAt,
                                                   std::optional<qint64> stoppedAt)
{
    auto optional = [](std::optional<qint64> value) { return value ? DbValue(*value) : DbValue(); };
    if (!m_db.run(
            QStringLiteral("INSERT INTO call_auto_record_state\n"
                           "  (id, workspace_id, calendar_event_id, title, status, call_id, source_app, reason,\n"
                           "   started_at, stopped_at, updated_at)\n"
                           "VALUES(?,?,?,?,?,?,?,?,?,?,?)\n"
                           "ON CONFLICT(workspace_id, calendar_event_id) DO UPDATE SET\n"
                           "  title=excluded.title, status=excluded.status, reason=excluded.reason,\n"
                           "  updated_at=excluded.updated_at,\n"
                           "  call_id=CASE WHEN COALESCE(excluded.call_id,'')<>'' THEN excluded.call_id\n"
                           "               ELSE call_auto_record_state.call_id END,\n"
                           "  source_app=CASE WHEN COALESCE(excluded.source_app,'')<>'' THEN excluded.source_app\n"
                           "                  ELSE call_auto_record_state.source_app END,\n"
                           "  started_at=COALESCE(call_auto_record_state.started_at, excluded.started_at),\n"
                           "  stopped_at=COALESCE(excluded.stopped_at, call_auto_record_state.stopped_at);"),
            { QStringLiteral("auto:") + eventId, m_db.activeWorkspaceId(true), eventId, title, status, callId,
              sourceApp, reason, optional(startedAt), optional(stoppedAt), m_db.nowMs() }))
        return m_db.failure(QStringLiteral("Recording the auto-recorder's state"));
    return {};
}
