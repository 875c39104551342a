#include "db/CallQueries.h"

#include "db/LocalDB.h"

#include <QCryptographicHash>
#include <QtEndian>

namespace {

// Any stable 64-bit digest will do: nothing reads the value back, it only tells whether the transcript changed.
QString transcriptHash(const QString& transcript)
{
    const QByteArray digest = QCryptographicHash::hash(transcript.toUtf8(), QCryptographicHash::Sha256);
    return QString::number(qFromBigEndian<qint64>(digest.constData()));
}

} // namespace

const CallRecordingContext& CallRecordingContext::manual()
{
    static const CallRecordingContext context {
        QStringLiteral("manual"),
        QString(),
        QString(),
        QString(),
        QStringLiteral("Pavonet"),
        QStringLiteral(PAVONET_APP_ID),
        true,
        false,
        QStringLiteral("User-started from Pavonet; participant consent must be handled by the user."),
        QStringLiteral("manual"),
    };
    return context;
}

Result<void> CallQueries::insertCallRecording(const NewCallRecording& r)
{
    const qint64 now = m_db.nowMs();
    const CallRecordingContext& c = r.context;
    if (!m_db.run(QStringLiteral(
                      "INSERT INTO call_recording\n"
                      "  (id, workspace_id, calendar_event_id, contact_id, conversation_id, title, source_app,\n"
                      "   source_bundle_id, capture_backend, capture_mode, started_at, audio_path, mic_audio_path,\n"
                      "   system_audio_path, consent_required, consent_granted, consent_note, disclosure_mode,\n"
                      "   processing_status, created_at, updated_at)\n"
                      "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,'recording',?,?);"),
                  { r.id,
                    m_db.activeWorkspaceId(),
                    c.calendarEventId,
                    callLinkValue(c.contactId),
                    callLinkValue(c.conversationId),
                    r.title,
                    c.sourceApp,
                    c.sourceBundleId,
                    r.captureBackend,
                    r.captureMode,
                    r.startedAt,
                    r.audioPath,
                    r.micAudioPath,
                    r.systemAudioPath,
                    c.consentRequired ? 1 : 0,
                    c.consentGranted ? 1 : 0,
                    c.consentNote,
                    c.disclosureMode,
                    now,
                    now }))
        return m_db.failure(QStringLiteral("Saving the recording"));
    return {};
}

Result<void> CallQueries::deleteCallRecording(const QString& id)
{
    if (!m_db.run(QStringLiteral("DELETE FROM call_recording WHERE id=? AND workspace_id=?;"),
                  { id, m_db.activeWorkspaceId() }))
        return m_db.failure(QStringLiteral("Removing the recording"));
    return {};
}

Result<void> CallQueries::finishCallRecording(const QString& id, qint64 endedAt, qint64 durationMs,
                                              const QString& status)
{
    if (!m_db.run(
            QStringLiteral("UPDATE call_recording\n"
                           "SET ended_at=?, duration_ms=?, processing_status=?, updated_at=?, processing_error=NULL\n"
                           "WHERE id=? AND workspace_id=?;"),
            { endedAt, durationMs, status, m_db.nowMs(), id, m_db.activeWorkspaceId() }))
        return m_db.failure(QStringLiteral("Recording the end of the call"));
    return {};
}

Result<void> CallQueries::updateCallAudio(const QString& id, const QString& audioPath, const QString& mixedAudioPath)
{
    if (!m_db.run(QStringLiteral("UPDATE call_recording SET audio_path=?, mixed_audio_path=?, updated_at=?\n"
                                 "WHERE id=? AND workspace_id=?;"),
                  { audioPath, mixedAudioPath, m_db.nowMs(), id, m_db.activeWorkspaceId() }))
        return m_db.failure(QStringLiteral("Recording the call's audio"));
    return {};
}

Result<void> CallQueries::replaceCallTranscript(const CallTranscriptSegment& s)
{
    const QString action = QStringLiteral("Saving the call transcript");
    const QString workspaceId = m_db.activeWorkspaceId();
    const qint64 now = m_db.nowMs();
    LocalDB::Transaction transaction(m_db);
    if (!transaction.isActive()
        || !m_db.run(QStringLiteral("DELETE FROM call_transcript WHERE call_id=? AND workspace_id=?;"),
                     { s.callId, workspaceId })
        || !m_db.run(QStringLiteral("INSERT INTO call_transcript\n"
                                    "  (id, workspace_id, call_id, segment_index, speaker_label, speaker_kind, track,\n"
                                    "   start_ms, end_ms, text, model, created_at, updated_at)\n"
                                    "VALUES(?,?,?,0,?,?,?,0,0,?,?,?,?);"),
                     { QStringLiteral("ctseg:") + s.callId + QStringLiteral(":0"), workspaceId, s.callId,
                       s.speakerLabel, s.speakerKind, s.track, s.text, s.model, now, now })
        || !transaction.commit())
        return m_db.failure(action);
    return {};
}

QList<CallRecordingRow> CallQueries::recentCallRecordings(int limit)
{
    return m_db.select(
        QStringLiteral(
            "SELECT cr.id, COALESCE(cr.contact_id,''), COALESCE(cr.conversation_id,''), COALESCE(cr.title,'Call'),\n"
            "       cr.started_at, COALESCE(cr.ended_at,0), COALESCE(cr.duration_ms,0),\n"
            "       COALESCE(cr.audio_path,''), cr.capture_mode, cr.processing_status,\n"
            "       COALESCE(cr.processing_error,''), COALESCE(cs.summary,'')\n"
            "FROM call_recording cr\n"
            "LEFT JOIN call_summary cs ON cs.call_id=cr.id\n"
            "WHERE cr.workspace_id=? AND cr.deleted_at IS NULL\n"
            "ORDER BY cr.started_at DESC LIMIT ?;"),
        { m_db.activeWorkspaceId(), limit }, [](const Statement& row) {
            return CallRecordingRow { row.text(0),  row.text(1), row.text(2), row.text(3), row.int64(4), row.int64(5),
                                      row.int64(6), row.text(7), row.text(8), row.text(9), row.text(10), row.text(11) };
        });
}

Result<void> CallQueries::updateCallProcessing(const QString& id, const QString& status,
                                               const std::optional<QString>& error)
{
    const QString workspaceId = m_db.activeWorkspaceId();
    if (!m_db.run(QStringLiteral("UPDATE call_recording\n"
                                 "SET processing_status=?, processing_error=?, updated_at=?\n"
                                 "WHERE id=? AND workspace_id=?;"),
                  { status, error.value_or(QString()), m_db.nowMs(), id, workspaceId }))
        return m_db.failure(QStringLiteral("Recording the call's processing state"));
    return {};
}

Result<void> CallQueries::storeCallSummary(const QString& callId, const QString& summary, const QString& model,
                                           const QStringList& warnings)
{
    const qint64 now = m_db.nowMs();
    const QString workspaceId = m_db.activeWorkspaceId();
    if (!m_db.run(
            QStringLiteral("INSERT INTO call_summary\n"
                           "  (id, workspace_id, call_id, summary, warnings_json, model, prompt_ref, transcript_hash, "
                           "created_at, updated_at)\n"
                           "VALUES(?,?,?,?,?,?,?,?,?,?)\n"
                           "ON CONFLICT(call_id) DO UPDATE SET\n"
                           "  summary=excluded.summary,\n"
                           "  warnings_json=excluded.warnings_json,\n"
                           "  model=excluded.model,\n"
                           "  prompt_ref=excluded.prompt_ref,\n"
                           "  transcript_hash=excluded.transcript_hash,\n"
                           "  updated_at=excluded.updated_at;"),
            { QStringLiteral("csum:") + callId, workspaceId, callId, summary, LocalDB::jsonString(warnings), model,
              QStringLiteral("call-summary-v1"), transcriptHash(transcriptText(callId)), now, now }))
        return m_db.failure(QStringLiteral("Saving the call summary"));
    return {};
}

QString CallQueries::transcriptText(const QString& callId)
{
    const QStringList segments = m_db.select(
        QStringLiteral("SELECT text FROM call_transcript WHERE workspace_id=? AND call_id=? ORDER BY segment_index;"),
        { m_db.activeWorkspaceId(), callId }, [](const Statement& row) { return row.text(0); });
    return segments.join(QLatin1Char('\n'));
}

QString CallQueries::callLinkedContactId(const QString& callId)
{
    return m_db
        .scalar(QStringLiteral("SELECT COALESCE(contact_id,'') FROM call_recording\n"
                               "WHERE workspace_id=? AND id=? LIMIT 1;"),
                { m_db.activeWorkspaceId(), callId })
        .value_or(QString());
}
