#include "calendar/SystemAudioCapture.h"

#include "base/PrivateFiles.h"
#include "platform/AudioCapture.h"

#include <QFile>
#include <QTimer>

namespace {

enum class Error {
    WriterSetup,
    StreamSetup,
    CaptureFailed,
};

QString errorDescription(Error error, const QString& message)
{
    switch (error) {
    case Error::WriterSetup:
        return QStringLiteral("Could not prepare system audio writer: ") + message;
    case Error::StreamSetup:
        return QStringLiteral("Could not prepare system audio stream: ") + message;
    case Error::CaptureFailed:
        return QStringLiteral("System audio capture failed: ") + message;
    }
    return message;
}

} // namespace

SystemAudioCapture::SystemAudioCapture(std::unique_ptr<AudioCapture> capture, QObject* parent, int firstSoundTimeoutMs)
    : QObject(parent)
    , m_capture(std::move(capture))
    , m_firstSoundTimeoutMs(firstSoundTimeoutMs)
{
    connect(m_capture.get(), &AudioCapture::recording, this, [this] {
        if (auto done = std::exchange(m_startDone, nullptr))
            done({});
    });
    connect(m_capture.get(), &AudioCapture::ended, this, &SystemAudioCapture::handleEnded);
}

SystemAudioCapture::~SystemAudioCapture()
{
    cancel();
}

void SystemAudioCapture::start(const QString& path, std::function<void(Result<void>)> done)
{
    m_path = path;
    QFile::remove(path);
    if (!PrivateFiles::createFile(path)) {
        done(Failure { errorDescription(Error::WriterSetup, QStringLiteral("cannot create %1.").arg(path)) });
        return;
    }
    if (!m_capture->start(path)) {
        done(Failure { errorDescription(Error::WriterSetup, QStringLiteral("the audio encoder is not installed.")) });
        return;
    }
    m_running = true;
    m_startDone = std::move(done);
    QTimer::singleShot(m_firstSoundTimeoutMs, this, [this] {
        if (auto pending = std::exchange(m_startDone, nullptr)) {
            cancel();
            pending(Failure {
                errorDescription(Error::CaptureFailed, QStringLiteral("no sound arrived from the sound server.")) });
        }
    });
}

void SystemAudioCapture::handleEnded(bool complete)
{
    const bool wasRunning = std::exchange(m_running, false);
    if (auto done = std::exchange(m_startDone, nullptr)) {
        done(Failure { errorDescription(Error::StreamSetup,
                                        QStringLiteral("the sound server's output could not be "
                                                       "recorded.")) });
        return;
    }
    if (auto done = std::exchange(m_stopDone, nullptr)) {
        if (complete)
            done(m_path);
        else
            done(Failure { errorDescription(Error::CaptureFailed, QStringLiteral("the recording did not finish.")) });
        return;
    }
    // Ended on its own while recording: the next stop reports it.
    if (wasRunning)
        m_endedEarly = true;
}

void SystemAudioCapture::stop(std::function<void(Result<QString>)> done)
{
    if (m_endedEarly) {
        m_endedEarly = false;
        done(Failure { errorDescription(Error::CaptureFailed, QStringLiteral("the recording stopped early.")) });
        return;
    }
    if (!m_running) {
        done(m_path);
        return;
    }
    m_stopDone = std::move(done);
    m_capture->stop();
}

void SystemAudioCapture::cancel()
{
    m_startDone = nullptr;
    m_stopDone = nullptr;
    m_running = false;
    m_capture->abort();
}
