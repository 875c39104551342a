#pragma once

#include "inbox/thread/AudioTranscriptions.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include <optional>

class BubbleAudio;
class QAbstractButton;
class QLabel;
class SpeechReader;

// The speech side of a voice-message bubble; without it the transcript cannot be read aloud and Transcribe is
// disabled.
struct AudioBubbleSpeech
{
    SpeechReader* reader = nullptr;
    // The reading id's file part: the transcript is read as "audio:" plus the path.
    QString path;
    AudioTranscriptionState state;
    // Where the running transcription of `messageId` reports its progress, which the label then follows.
    const AudioTranscriptions* transcriptions = nullptr;
    QString messageId;
    std::function<void()> transcribe;
    std::function<void()> cancel;
};

// A voice message whose file is on disk: a play/pause row, then its stored transcript with a read-aloud button when it
// has one, else the control that transcribes it on this computer, by the message's transcription state (Transcribe;
// the progress with Cancel; the missing model with Settings; the error with Retry). The play state belongs to the
// message's BubbleAudio, which outlives this widget while the message stays in the thread.
class AudioBubble final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int maximumWidth = 340;

    using Speech = AudioBubbleSpeech;

    AudioBubble(bool isOut, const std::optional<QString>& transcript, BubbleAudio* audio, int maxWidth,
                QWidget* parent = nullptr, const Speech& speech = {});

    // The transcript with white space collapsed; nothing when there is none or it is blank.
    static std::optional<QString> cleanTranscript(const std::optional<QString>& transcript);

    QAbstractButton* playButton() const { return m_play; }
    // The symbol the play button shows: "pause.circle.fill" while playing, else "play.circle.fill".
    QString playSymbol() const;

private:
    QWidget* transcriptControl(const Speech& speech, int innerWidth);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_isOut;
    QPointer<BubbleAudio> m_audio;
    QAbstractButton* m_play;
};
