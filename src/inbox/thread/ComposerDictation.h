#pragma once

#include "speech/SpeechCancellation.h"
#include "speech/SpeechModelSpec.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class Scheduler;
class SpeechModelManager;
class VoiceRecorder;

// Hold-to-dictate into the thread's composer: pressing the dictate button records the microphone, releasing it
// transcribes the recording on this computer and appends the text to the composer. Nothing is sent. Each press is
// tied to its own recording: a release before the microphone answered uses no file (never an earlier dictation's),
// and a recording that begins after its press ended is cancelled at once. GUI thread only.
class ComposerDictation final : public QObject
{
    Q_OBJECT

public:
    enum class Kind { Idle, Recording, Transcribing, Inserted, Error, MissingModel };
    Q_ENUM(Kind)

    struct State
    {
        Kind kind = Kind::Idle;
        // Inserted: the transcript; error: the message.
        QString text;
        SpeechModelSpec model;
        bool operator==(const State&) const = default;
    };

    static constexpr qint64 startCheckMs = 800;
    static constexpr qint64 insertedMs = 1800;
    static inline const QString deniedText = QStringLiteral("Microphone permission is required for local dictation.");
    static inline const QString startFailedText = QStringLiteral("Could not start microphone recording.");

    // `insert` receives the dictated text (see insertInto()); `voice` is the voice-note recorder, whose recording
    // blocks dictation.
    ComposerDictation(VoiceRecorder& recorder, const VoiceRecorder& voice, Scheduler& scheduler,
                      std::function<void(const QString& text)> insert, QObject* parent = nullptr);

    // None: dictation shows the built-in model as missing.
    void setSpeech(SpeechModelManager* speech);

    const State& state() const { return m_state; }
    // The model whose name the status line shows while transcribing.
    SpeechModelSpec preferredModel() const;

    void startIfNeeded();
    void finish();
    // The status line's Cancel while recording: the recording and its file go.
    void cancelRecording();
    // The status line's Dismiss of an error.
    void dismiss();
    // Another conversation opened, or the pane went away: any transcription is dropped, any recording cancelled.
    void reset();

    // The composer text with the dictation appended: a blank composer is replaced, otherwise one blank separates
    // the two unless the composer already ends in white space. Nothing changes for a blank dictation.
    static QString insertInto(const QString& composer, const QString& dictation);

signals:
    void stateChanged();

private:
    void setState(State state);
    void recordingChanged(bool recording);
    void fileFinished(const QString& path, bool complete);

    VoiceRecorder& m_recorder;
    const VoiceRecorder& m_voice;
    Scheduler& m_scheduler;
    std::function<void(const QString&)> m_insert;
    QPointer<SpeechModelManager> m_speech;
    State m_state;
    bool m_recordedThisPress = false;
    // A press ended before the microphone answered: the recording its answer begins belongs to nobody.
    bool m_discardNextBegin = false;
    std::optional<SpeechCancellation> m_task;
    QString m_pendingFile;
};
