#pragma once

#include "db/MessageRows.h"
#include "speech/SpeechCancellation.h"
#include "speech/SpeechModelSpec.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

class SpeechModelManager;

// What the thread shows under a voice message without a transcript.
struct AudioTranscriptionState
{
    enum class Kind { Idle, Loading, MissingModel, Error };

    Kind kind = Kind::Idle;
    // Error: the message to show.
    QString message;
    // Missing model: the model that is missing.
    SpeechModelSpec model;
    // Loading: the part of the file decoded so far, 0 to 1.
    double progress = 0;

    bool operator==(const AudioTranscriptionState&) const = default;
};

// The on-device transcriptions of the open thread's voice messages, one state per message id. A message without an
// entry is idle. Transcribing a long recording reports its progress and can be cancelled, which sets the message
// back to idle. The entries are dropped when another contact opens; a transcription still running then is not
// cancelled, and its transcript is still handed on for its own message. GUI thread only.
class AudioTranscriptions final : public QObject
{
    Q_OBJECT

public:
    static inline const QString missingFileText = QStringLiteral("Audio file is missing from local media cache.");

    explicit AudioTranscriptions(QObject* parent = nullptr);

    // None: transcription is unavailable (every attempt shows the built-in model as missing).
    void setSpeech(SpeechModelManager* speech);

    AudioTranscriptionState state(const QString& messageId) const;
    // Starts transcribing the message's audio file: only a media type of exactly "audio" with a file on disk.
    void transcribe(const UnifiedMsgRow& msg);
    // Ends a running transcription early; the message goes back to idle.
    void cancel(const QString& messageId);
    // Another conversation opened.
    void clear();

signals:
    // The kind of state or its message or model changed; progress alone reports through progressChanged().
    void stateChanged(const QString& messageId);
    // A running transcription decoded more of its file (0 to 1); its state's progress says the same.
    void progressChanged(const QString& messageId, double fraction);
    // A transcript to store for the message, with the model that made it.
    void transcriptReady(const UnifiedMsgRow& msg, const SpeechTranscriptResult& result);

private:
    void setState(const QString& messageId, const AudioTranscriptionState& state);

    QPointer<SpeechModelManager> m_speech;
    QHash<QString, AudioTranscriptionState> m_states;
    QHash<QString, SpeechCancellation> m_running;
};
