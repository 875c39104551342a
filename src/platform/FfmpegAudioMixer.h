#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

// Mixes finished audio files into one AAC file (mono, 44.1 kHz, in MP4) with an ffmpeg child, for the recognizer,
// which takes one file: the user's microphone and the far side of a call become one track. One object mixes once.
// The GUI thread only; the child runs on its own.
class FfmpegAudioMixer final : public QObject
{
    Q_OBJECT

public:
    explicit FfmpegAudioMixer(QString program = QStringLiteral("ffmpeg"), QObject* parent = nullptr);
    ~FfmpegAudioMixer() override;

    // Starts mixing the inputs into `output` (an existing empty file of the caller's); finished() follows.
    void mix(const QStringList& inputs, const QString& output);
    QStringList arguments(const QStringList& inputs, const QString& output) const;

signals:
    // `error` is empty on success, else why it failed.
    void finished(const QString& error);

private:
    void end(const QString& error);

    QString m_program;
    QProcess* m_process = nullptr;
    bool m_ended = false;
};
