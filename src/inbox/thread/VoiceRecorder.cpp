#include "inbox/thread/VoiceRecorder.h"

#include "base/Scheduler.h"
#include "platform/AudioCapture.h"
#include "platform/FfmpegAudioCapture.h"
#include "platform/MicrophonePermission.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Two recordings begun within one second would share a name; the later one takes the next free second instead.
constexpr int nameAttempts = 10;
} // namespace

VoiceRecorder::VoiceRecorder(CaptureFactory captureFactory, Scheduler& scheduler, MicrophonePermission& permission,
                             QString folder, QObject* parent)
    : QObject(parent)
    , m_captureFactory(std::move(captureFactory))
    , m_scheduler(scheduler)
    , m_permission(permission)
    , m_folder(std::move(folder))
{
}

VoiceRecorder::~VoiceRecorder()
{
    if (m_tick)
        m_scheduler.cancel(*m_tick);
}

std::unique_ptr<VoiceRecorder> VoiceRecorder::forMicrophone(Scheduler& scheduler)
{
    return std::make_unique<VoiceRecorder>([] { return std::make_unique<FfmpegAudioCapture>(); }, scheduler,
                                           MicrophonePermission::system());
}

QString VoiceRecorder::defaultFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        return QDir::cleanPath(runtime + QStringLiteral("/pavonet-voice"));
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                           + QStringLiteral("/Pavonet/voice"));
}

QString VoiceRecorder::fileNameFor(qint64 ms)
{
    // Whole seconds, truncated toward zero.
    return filePrefix + QString::number(ms / 1000) + fileSuffix;
}

void VoiceRecorder::start(std::function<void()> onDenied)
{
    m_permission.request(this, [this, onDenied = std::move(onDenied)](bool granted) {
        if (granted)
            begin();
        else if (onDenied)
            onDenied();
    });
}

void VoiceRecorder::begin()
{
    // A second start while a recording runs (two quick presses) leaves the running one alone.
    if (m_recording)
        return;
    const std::optional<QString> path = createFile();
    if (!path) {
        setRecording(false);
        return;
    }
    std::unique_ptr<AudioCapture> capture = m_captureFactory ? m_captureFactory() : nullptr;
    if (!capture || !capture->start(*path)) {
        QFile::remove(*path);
        setRecording(false);
        return;
    }
    AudioCapture* raw = capture.get();
    connect(raw, &AudioCapture::ended, this,
            [this, raw, file = *path](bool complete) { captureEnded(raw, file, complete); });
    m_capture = std::move(capture);
    m_url = *path;
    setRecording(true);
    setElapsed(0);
    if (m_tick)
        m_scheduler.cancel(*m_tick);
    scheduleTick();
}

std::optional<QString> VoiceRecorder::stop()
{
    if (m_capture) {
        AudioCapture* capture = m_capture.get();
        m_finishing[*m_url] = std::move(m_capture);
        // Last: a capture may report its end from inside stop().
        capture->stop();
    }
    haltCapture();
    return m_url;
}

void VoiceRecorder::cancel()
{
    if (m_capture) {
        m_capture->abort();
        m_capture.reset();
    }
    haltCapture();
    if (m_url) {
        if (auto finishing = m_finishing.find(*m_url); finishing != m_finishing.end()) {
            finishing->second->abort();
            m_finishing.erase(finishing);
        }
        m_finished.erase(*m_url);
        QFile::remove(*m_url);
    }
    m_url.reset();
}

bool VoiceRecorder::fileComplete(const QString& path) const
{
    const auto finished = m_finished.find(path);
    return finished != m_finished.end() && finished->second;
}

void VoiceRecorder::haltCapture()
{
    if (m_tick) {
        m_scheduler.cancel(*m_tick);
        m_tick.reset();
    }
    setRecording(false);
}

bool VoiceRecorder::prepareFolder() const
{
    const QString parent = QFileInfo(m_folder).absolutePath();
    if (!QDir().mkpath(parent)) {
        qWarning().noquote() << "VoiceRecorder.begin: cannot create" << parent;
        return false;
    }
    const QByteArray path = QFile::encodeName(m_folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        qWarning().noquote() << "VoiceRecorder.begin: cannot create" << m_folder << ":" << strerror(errno);
        return false;
    }
    struct stat info
    {
    };
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        qWarning().noquote() << "VoiceRecorder.begin: refusing" << m_folder << "(not a folder of this user)";
        return false;
    }
    if ((info.st_mode & 07777) != 0700 && ::chmod(path.constData(), 0700) != 0) {
        qWarning().noquote() << "VoiceRecorder.begin: cannot make" << m_folder << "private:" << strerror(errno);
        return false;
    }
    return true;
}

std::optional<QString> VoiceRecorder::createFile() const
{
    if (!prepareFolder())
        return std::nullopt;
    const qint64 now = m_scheduler.nowMs();
    for (int attempt = 0; attempt < nameAttempts; ++attempt) {
        const QString path = m_folder + QLatin1Char('/') + fileNameFor(now + qint64(attempt) * 1000);
        const int fd
            = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) {
            qWarning().noquote() << "VoiceRecorder.begin: cannot create" << path << ":" << strerror(errno);
            return std::nullopt;
        }
    }
    qWarning().noquote() << "VoiceRecorder.begin: no free file name in" << m_folder;
    return std::nullopt;
}

void VoiceRecorder::scheduleTick()
{
    m_tick = m_scheduler.schedule(sampleIntervalMs, this, [this] { tick(); });
}

void VoiceRecorder::tick()
{
    m_tick.reset();
    setElapsed(m_capture ? m_capture->currentTime() : 0.0);
    scheduleTick();
}

void VoiceRecorder::captureEnded(AudioCapture* capture, const QString& path, bool complete)
{
    if (capture == m_capture.get()) {
        // The recording failed or ended on its own before anyone stopped it: what it wrote is not a usable file.
        m_capture.release()->deleteLater();
        haltCapture();
        QFile::remove(path);
        if (m_url == path)
            m_url.reset();
        return;
    }
    const auto finishing = m_finishing.find(path);
    if (finishing == m_finishing.end() || finishing->second.get() != capture)
        return;
    finishing->second.release()->deleteLater();
    m_finishing.erase(finishing);
    m_finished[path] = complete;
    emit finished(path, complete);
}

void VoiceRecorder::setRecording(bool recording)
{
    if (m_recording == recording)
        return;
    m_recording = recording;
    emit recordingChanged(recording);
}

void VoiceRecorder::setElapsed(double elapsed)
{
    if (m_elapsed == elapsed)
        return;
    m_elapsed = elapsed;
    emit elapsedChanged(elapsed);
}
