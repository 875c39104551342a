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
