#pragma once

#include "platform/AudioCapture.h"

#include <QProcess>
#include <QStringList>

// Records with an ffmpeg child writing AAC (mono, 44.1 kHz) in MP4. The input is ffmpeg's own input arguments:
// PulseAudio's default source normally, a generated tone in tests. The recorded time is what ffmpeg reports on its
// progress output, so the time the child takes to start is not counted. Stopping asks ffmpeg to finish ("q" on its
// standard input) so that it writes the index the file needs; a child that has not ended after the grace is
// terminated, then killed. A file without any recorded sound (stopped before ffmpeg encoded any) is not complete.
class FfmpegAudioCapture final : public AudioCapture
{
    Q_OBJECT

public:
    static constexpr int stopGraceMs = 3000;
    static constexpr int terminateGraceMs = 2000;

    // What the file holds: AAC at this many channels, samples a second and bits a second.
    struct Format
    {
        int channels = 1;
        int sampleRate = 44100;
        int bitRate = 128000;
    };

    // The default source of the sound server.
    static QStringList pulseInput();
    // What the sound server plays: the monitor of its default output.
    static QStringList pulseMonitorInput();

    explicit FfmpegAudioCapture(QStringList inputArguments = pulseInput(), QString program = QStringLiteral("ffmpeg"),
                                QObject* parent = nullptr);
    FfmpegAudioCapture(QStringList inputArguments, Format format, QString program = QStringLiteral("ffmpeg"),
                       QObject* parent = nullptr);
    ~FfmpegAudioCapture() override;

    bool start(const QString& path) override;
    double currentTime() const override;
    void stop() override;
    void abort() override;
    QString failureReason() const override { return m_failureReason; }

    // The whole argument list of the child for an output file.
    QStringList arguments(const QString& path) const;

private:
    void handleFinished(int exitCode, QProcess::ExitStatus status);
    void handleError(QProcess::ProcessError error);
    void readProgress();
    void end(bool complete);

    QStringList m_input;
    Format m_format;
    QString m_program;
    QProcess* m_process = nullptr;
    QByteArray m_progress;
    double m_recorded = 0;
    bool m_stopping = false;
    bool m_ended = false;
    QString m_failureReason;
};
