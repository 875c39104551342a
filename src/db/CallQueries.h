#pragma once

#include "base/Result.h"
#include "db/CallRows.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class LocalDB;

// Call recordings, their transcripts and summaries over the application's connection. Built where used; holds
// nothing but the connection.
class CallQueries final
{
public:
    explicit CallQueries(LocalDB& db)
        : m_db(db)
    {
    }

    // The row of a recording that starts now ("recording"); a failure means the recording must not go on.
    Result<void> insertCallRecording(const NewCallRecording& recording);
    // Removes the row of a recording that never recorded anything (its microphone could not start).
    Result<void> deleteCallRecording(const QString& id);
    // The end of a recording: its end time, duration and status, with the error cleared.
    Result<void> finishCallRecording(const QString& id, qint64 endedAt, qint64 durationMs, const QString& status);
    // The file that will be transcribed, and the mix it was made from both inputs (empty when none).
    Result<void> updateCallAudio(const QString& id, const QString& audioPath, const QString& mixedAudioPath);
    // Makes the segment the call's whole transcript ("ctseg:<call>:0").
    Result<void> replaceCallTranscript(const CallTranscriptSegment& segment);
    // Newest first, with each call's summary.
    QList<CallRecordingRow> recentCallRecordings(int limit);
    Result<void> updateCallProcessing(const QString& id, const QString& status, const std::optional<QString>& error);
    // Inserts or replaces the call's one summary ("csum:" + call id), keeping its first creation time.
    Result<void> storeCallSummary(const QString& callId, const QString& summary, const QString& model,
                                  const QStringList& warnings);
    // The call's transcript segments in order, joined with line breaks.
    QString transcriptText(const QString& callId);
    // The contact the recording is linked to, or empty text.
    QString callLinkedContactId(const QString& callId);

private:
    LocalDB& m_db;
};
