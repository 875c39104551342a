#pragma once

#include <QObject>
#include <QString>

// One recording into a file (AAC in an MP4 container; mono at 44.1 kHz for the microphone). An object records once; the
// recorder makes a new one for every recording and keeps it until it has ended, because finishing the file takes a
// moment after stop(). The GUI thread only.
class AudioCapture : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Starts recording into `path`, an existing empty file of the caller's. False when the recording cannot start at
    // all (nothing to record with); a start that fails later ends with ended(false) instead.
    virtual bool start(const QString& path) = 0;
    // Seconds recorded so far; 0 before the start.
    virtual double currentTime() const = 0;
    // Ends the recording so that the file is complete; ended() follows once it is.
    virtual void stop() = 0;
    // Ends the recording at once, leaving the file incomplete; nothing follows.
    virtual void abort() = 0;
    // Why a recording that ended on its own failed, in the back-end's words; empty when it did not say.
    virtual QString failureReason() const { return {}; }

signals:
    // The first sound reached the file: the input is really being recorded.
    void recording();
    // The recording is over: `complete` when stop() finished the file, false when it failed or ended on its own.
    void ended(bool complete);
};
