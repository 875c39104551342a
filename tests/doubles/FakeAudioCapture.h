#pragma once

#include "platform/AudioCapture.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

// A capture that records nothing: it remembers what was asked of it, reports the time the test sets, and ends when
// the test says so. A factory keeps a weak list of every capture it made, so a test can reach the running one.
class FakeAudioCapture final : public AudioCapture
{
    Q_OBJECT

public:
    struct Log
    {
        QList<QPointer<FakeAudioCapture>> made;
        // What start() answers for the next captures.
        bool startSucceeds = true;
        // stop() ends the capture at once with a complete file (as a quick child would), or leaves it finishing.
        bool finishOnStop = true;
    };

    explicit FakeAudioCapture(Log& log);

    // A factory for VoiceRecorder that records into `log`.
    static std::function<std::unique_ptr<AudioCapture>()> factory(Log& log);

    bool start(const QString& path) override;
    double currentTime() const override { return m_time; }
    void stop() override;
    void abort() override;
    QString failureReason() const override { return m_failureReason; }

    QString path() const { return m_path; }
    bool started() const { return m_started; }
    bool stopped() const { return m_stopped; }
    bool aborted() const { return m_aborted; }
    void setCurrentTime(double seconds) { m_time = seconds; }
    void setFailureReason(const QString& reason) { m_failureReason = reason; }
    // Ends the capture as the back-end would: after stop (complete or not), or on its own.
    void finish(bool complete);
    // The first sound reached the file.
    void announceRecording() { emit recording(); }

private:
    Log& m_log;
    QString m_path;
    QString m_failureReason;
    double m_time = 0;
    bool m_started = false;
    bool m_stopped = false;
    bool m_aborted = false;
    bool m_ended = false;
};
