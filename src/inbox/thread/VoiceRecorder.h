#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class AudioCapture;
class MicrophonePermission;
class Scheduler;

// Records one microphone clip at a time into "pavonet-voice-<whole Unix seconds>.m4a" and publishes whether it is
// recording and for how long. The files live in a folder of this user alone (mode 0700) and are created owner-only
// (0600) before anything is written into them, never through a name that already exists. The GUI thread only.
//
// stop() hands back the file at once, but the capture needs a moment after it to finish the file: finished() says
// when a stopped file is complete, and fileComplete() answers for the last one.
class VoiceRecorder final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool recording READ recording NOTIFY recordingChanged)
    Q_PROPERTY(double elapsed READ elapsed NOTIFY elapsedChanged)

public:
    using CaptureFactory = std::function<std::unique_ptr<AudioCapture>()>;

    static constexpr int sampleIntervalMs = 300;
    static inline const QString filePrefix = QStringLiteral("pavonet-voice-");
    static inline const QString fileSuffix = QStringLiteral(".m4a");

    // `folder` is made when a recording begins; the scheduler's clock names the files and runs the 0.3 s sampling.
    VoiceRecorder(CaptureFactory captureFactory, Scheduler& scheduler, MicrophonePermission& permission,
                  QString folder = defaultFolder(), QObject* parent = nullptr);
    ~VoiceRecorder() override;

    // A recorder of the default sound source through ffmpeg, in the default folder.
    static std::unique_ptr<VoiceRecorder> forMicrophone(Scheduler& scheduler);

    // The user's runtime folder plus "pavonet-voice", else the application's cache folder plus "voice".
    static QString defaultFolder();
    // The file name for a moment in milliseconds since the Unix epoch.
    static QString fileNameFor(qint64 ms);

    bool recording() const { return m_recording; }
    double elapsed() const { return m_elapsed; }
    // The file of the most recently begun recording; cleared by cancel() and by a recording that failed.
    std::optional<QString> url() const { return m_url; }
    QString folder() const { return m_folder; }

    // Asks for the microphone and, once granted, begins a recording, unless one is already running by then.
    // `onDenied` runs when access is refused.
    void start(std::function<void()> onDenied = {});
    // Ends the recording and gives the file of the last begun recording (also after an earlier stop), or nothing.
    std::optional<QString> stop();
    // Ends the recording and deletes its file.
    void cancel();

    // The stopped file at `path` is finished: complete and not being written any more.
    bool fileComplete(const QString& path) const;

signals:
    void recordingChanged(bool recording);
    void elapsedChanged(double elapsed);
    // A stopped recording has ended: `complete` when its file is whole and can be sent.
    void finished(const QString& path, bool complete);

private:
    void begin();
    bool prepareFolder() const;
    std::optional<QString> createFile() const;
    void scheduleTick();
    void tick();
    void haltCapture();
    void setRecording(bool recording);
    void setElapsed(double elapsed);
    void captureEnded(AudioCapture* capture, const QString& path, bool complete);

    CaptureFactory m_captureFactory;
    Scheduler& m_scheduler;
    MicrophonePermission& m_permission;
    QString m_folder;

    bool m_recording = false;
    double m_elapsed = 0;
    std::unique_ptr<AudioCapture> m_capture;
    std::optional<quint64> m_tick;
    std::optional<QString> m_url;
    // Stopped captures still finishing their files, by path.
    std::map<QString, std::unique_ptr<AudioCapture>> m_finishing;
    // Stopped files whose capture ended, and whether they came out whole.
    std::map<QString, bool> m_finished;
};
