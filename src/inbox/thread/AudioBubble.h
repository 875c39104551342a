#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class BubbleAudio;
class QAbstractButton;
class QLabel;

// A voice message whose file is on disk: a play/pause row, then its stored transcript when it has one, else the
// control that will transcribe it on the device (not available yet, so disabled). The play state belongs to the
// message's BubbleAudio, which outlives this widget while the message stays in the thread.
class AudioBubble final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int maximumWidth = 340;

    AudioBubble(bool isOut, const std::optional<QString>& transcript, BubbleAudio* audio, int maxWidth,
                QWidget* parent = nullptr);

    // The transcript with white space collapsed; nothing when there is none or it is blank.
    static std::optional<QString> cleanTranscript(const std::optional<QString>& transcript);

    QAbstractButton* playButton() const { return m_play; }
    // The symbol the play button shows: "pause.circle.fill" while playing, else "play.circle.fill".
    QString playSymbol() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_isOut;
    QPointer<BubbleAudio> m_audio;
    QAbstractButton* m_play;
};
