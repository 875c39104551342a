#pragma once

#include "db/DbValue.h"

#include <QString>

// One recording as the call list shows it.
struct CallRecordingRow
{
    QString id;
    QString contactId;
    QString conversationId;
    QString title; // "Call" when the recording has none
    qint64 startedAt = 0;
    qint64 endedAt = 0; // 0 while recording
    qint64 durationMs = 0; // 0 while recording
    QString audioPath;
    QString captureMode;
    QString processingStatus;
    QString processingError;
    QString summary; // empty when the call has no summary

    bool operator==(const CallRecordingRow&) const = default;
};

// How a recording was started; the recorder copies every field but startMode into the recording's row.
struct CallRecordingContext
{
    QString startMode;
    QString calendarEventId;
    QString contactId;
    QString conversationId;
    QString sourceApp;
    QString sourceBundleId;
    bool consentRequired = true;
    bool consentGranted = false;
    QString consentNote;
    QString disclosureMode;

    // A recording the user starts by hand: no event, contact or conversation, consent still to be handled.
    static const CallRecordingContext& manual();

    bool operator==(const CallRecordingContext&) const = default;
};

// The row a recording gets when it starts.
struct NewCallRecording
{
    QString id;
    QString title;
    CallRecordingContext context;
    QString captureBackend;
    QString captureMode;
    qint64 startedAt = 0;
    QString audioPath; // the file to be transcribed
    QString micAudioPath;
    QString systemAudioPath; // empty without system audio
};

// The one transcript segment of a call.
struct CallTranscriptSegment
{
    QString callId;
    QString speakerLabel;
    QString speakerKind;
    QString track;
    QString text;
    QString model;
};

// The value to bind for a recording's contact or conversation: NULL when there is none, because both columns
// reference other rows and the connection enforces foreign keys, so empty text would fail the insert.
inline DbValue callLinkValue(const QString& id)
{
    return id.isEmpty() ? DbValue() : DbValue(id);
}
