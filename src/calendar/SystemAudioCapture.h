#pragma once

#include "base/Result.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class AudioCapture;

// One recording of what the computer plays (the far side of a call) into an AAC file, through an audio capture of the
// sound server's output. Starting counts as done when the first sound reaches the file, so a sound server that cannot
// be recorded fails the start instead of leaving an empty file. One object serves one recording: start, then stop or
// cancel. The GUI thread only.
class SystemAudioCapture final : public QObject
{
    Q_OBJECT

public:
    // How long the first sound may take before the start counts as failed. The encoder child takes seconds to load
    // and connect on a busy computer; the microphone records meanwhile, so a generous wait loses nothing.
    static constexpr int startTimeoutMs = 20000;

    explicit SystemAudioCapture(std::unique_ptr<AudioCapture> capture, QObject* parent = nullptr,
                                int firstSoundTimeoutMs = startTimeoutMs);
    ~SystemAudioCapture() override;

    // Replaces any file at `path` (made owner-only) and starts recording into it; `done` follows once.
    void start(const QString& path, std::function<void(Result<void>)> done);
    // Finishes the file; `done` gets its path, or why it could not be finished. Before a start it gives the path
    // given to start (empty when none) at once.
    void stop(std::function<void(Result<QString>)> done);
    // Ends the capture without finishing the file; nothing follows.
    void cancel();

private:
    void handleEnded(bool complete);

    std::unique_ptr<AudioCapture> m_capture;
    QString m_path;
    std::function<void(Result<void>)> m_startDone;
    std::function<void(Result<QString>)> m_stopDone;
    bool m_running = false;
    bool m_endedEarly = false;
    int m_firstSoundTimeoutMs;
};
