#include "TestRegistry.h"
#include "base/Scheduler.h"
#include "doubles/FakeAudioCapture.h"
#include "doubles/ManualMicrophonePermission.h"
#include "doubles/ManualScheduler.h"
#include "doubles/RequiredTool.h"
#include "inbox/thread/VoiceRecorder.h"
#include "platform/FfmpegAudioCapture.h"
#include "platform/MicrophonePermission.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace TestVoiceRecorderFile {
namespace {
mode_t modeOf(const QString& path)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// A recorder over a fake capture, a manual clock and permissions the test answers.
struct Rig
{
    QTemporaryDir dir;
    QString folder = dir.path() + QStringLiteral("/voice");
    ManualScheduler scheduler;
    ManualMicrophonePermission permission;
    FakeAudioCapture::Log log;
    VoiceRecorder recorder { FakeAudioCapture::factory(log), scheduler, permission, folder };

    // start() and a granted answer.
    void record()
    {
        recorder.start();
        permission.answer(true);
    }
    FakeAudioCapture* capture() const { return log.made.isEmpty() ? nullptr : log.made.last().data(); }
};
} // namespace

class TestVoiceRecorder : public QObject
{
    Q_OBJECT

private slots:
    void recordsIntoPrivateOwnerOnlyFile()
    {
        Rig rig;
        QSignalSpy recording(&rig.recorder, &VoiceRecorder::recordingChanged);
        rig.recorder.start();
        // Nothing begins before the permission answer.
        QVERIFY(!rig.recorder.recording());
        QVERIFY(!QFile::exists(rig.folder));
        rig.permission.answer(true);

        QVERIFY(rig.recorder.recording());
        QCOMPARE(recording.count(), 1);
        const QString expected = rig.folder + QStringLiteral("/pavonet-voice-")
            + QString::number(rig.scheduler.nowMs() / 1000) + QStringLiteral(".m4a");
        QCOMPARE(rig.recorder.url(), expected);
        QCOMPARE(rig.capture()->path(), expected);
        QCOMPARE(modeOf(rig.folder), mode_t(0700));
        QCOMPARE(modeOf(expected), mode_t(0600));
    }

    void fileNameUsesWholeSeconds()
    {
        QCOMPARE(VoiceRecorder::fileNameFor(1'700'000'000'999), QStringLiteral("pavonet-voice-1700000000.m4a"));
        QCOMPARE(VoiceRecorder::fileNameFor(0), QStringLiteral("pavonet-voice-0.m4a"));
    }

    void folderIsMadePrivateAndForeignFoldersRefused()
    {
        // A folder of ours with loose permissions is tightened.
        Rig loose;
        QVERIFY(QDir().mkpath(loose.folder));
        QVERIFY(QFile::setPermissions(loose.folder,
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                          | QFileDevice::ExeOther));
        loose.record();
        QVERIFY(loose.recorder.recording());
        QCOMPARE(modeOf(loose.folder), mode_t(0700));

        // A link in the folder's place could lead the recordings anywhere: no recording begins.
        Rig linked;
        QTemporaryDir elsewhere;
        QVERIFY(QFile::link(elsewhere.path(), linked.folder));
        linked.record();
        QVERIFY(!linked.recorder.recording());
        QVERIFY(!linked.recorder.url());
        QVERIFY(linked.log.made.isEmpty());
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files), QStringList());
    }

    void secondStartWhileRecordingIsIgnored()
    {
        Rig rig;
        // Two quick presses: both permission answers arrive; the second finds a recording running.
        rig.recorder.start();
        rig.recorder.start();
        rig.permission.answer(true);
        const std::optional<QString> first = rig.recorder.url();
        rig.permission.answer(true);
        QCOMPARE(rig.log.made.size(), 1);
        QCOMPARE(rig.recorder.url(), first);
        QVERIFY(!rig.capture()->aborted());
        QCOMPARE(QDir(rig.folder).entryList(QDir::Files).size(), 1);
    }

    void elapsedSamplesTheCaptureAndStopKeepsIt()
    {
        Rig rig;
        rig.record();
        QCOMPARE(rig.recorder.elapsed(), 0.0);
        rig.capture()->setCurrentTime(1.25);
        rig.scheduler.advance(VoiceRecorder::sampleIntervalMs - 1);
        QCOMPARE(rig.recorder.elapsed(), 0.0);
        rig.scheduler.advance(1);
        QCOMPARE(rig.recorder.elapsed(), 1.25);
        rig.capture()->setCurrentTime(2.5);
        rig.scheduler.advance(VoiceRecorder::sampleIntervalMs);
        QCOMPARE(rig.recorder.elapsed(), 2.5);

        const std::optional<QString> file = rig.recorder.stop();
        QVERIFY(file);
        QVERIFY(!rig.recorder.recording());
        QVERIFY(rig.log.made.first()->stopped() || rig.log.made.first().isNull());
        QCOMPARE(rig.scheduler.pendingCount(), 0);
        QCOMPARE(rig.recorder.elapsed(), 2.5);
        // A second stop hands back the same file, which stays on disk.
        QCOMPARE(rig.recorder.stop(), file);
        QVERIFY(QFile::exists(*file));

        // The next recording starts again from 0, in the next second's name.
        rig.scheduler.advance(1000);
        rig.record();
        QCOMPARE(rig.recorder.elapsed(), 0.0);
        QVERIFY(rig.recorder.url() != file);
    }

    void stopWithoutRecordingGivesNothing()
    {
        Rig rig;
        QVERIFY(!rig.recorder.stop());
        rig.recorder.cancel();
        QVERIFY(!rig.recorder.url());
    }

    void cancelDeletesTheFile_data()
    {
        QTest::addColumn<bool>("stopFirst");
        QTest::newRow("while recording") << false;
        QTest::newRow("after stop") << true;
    }

    void cancelDeletesTheFile()
    {
        QFETCH(bool, stopFirst);
        Rig rig;
        rig.record();
        const QString file = *rig.recorder.url();
        QPointer<FakeAudioCapture> capture = rig.capture();
        if (stopFirst)
            rig.recorder.stop();
        rig.recorder.cancel();
        QVERIFY(!rig.recorder.recording());
        QVERIFY(!rig.recorder.url());
        QVERIFY(!QFile::exists(file));
        if (!stopFirst)
            QVERIFY(capture.isNull() || capture->aborted());
        // A second cancel has nothing left to delete.
        rig.recorder.cancel();
        QCOMPARE(QDir(rig.folder).entryList(QDir::Files), QStringList());
    }

    void refusedPermissionChangesNothing()
    {
        Rig rig;
        rig.record();
        const std::optional<QString> file = rig.recorder.stop();
        int denied = 0;
        rig.recorder.start([&denied] { ++denied; });
        rig.permission.answer(false);
        QCOMPARE(denied, 1);
        QVERIFY(!rig.recorder.recording());
        QCOMPARE(rig.recorder.url(), file);
        QCOMPARE(rig.log.made.size(), 1);
        // Without a handler a refusal does nothing at all.
        rig.recorder.start();
        rig.permission.answer(false);
        QCOMPARE(rig.recorder.url(), file);
    }

    void failedStartLeavesUrlAndElapsed()
    {
        Rig rig;
        rig.record();
        rig.capture()->setCurrentTime(3);
        rig.scheduler.advance(VoiceRecorder::sampleIntervalMs);
        const std::optional<QString> file = rig.recorder.stop();

        rig.scheduler.advance(5000);
        rig.log.startSucceeds = false;
        rig.record();
        QVERIFY(!rig.recorder.recording());
        QCOMPARE(rig.recorder.url(), file);
        QCOMPARE(rig.recorder.elapsed(), 3.0);
        // No empty file is left from the attempt.
        QCOMPARE(QDir(rig.folder).entryList(QDir::Files), QStringList { QFileInfo(*file).fileName() });
    }

    void captureEndingOnItsOwnEndsTheRecording()
    {
        Rig rig;
        QSignalSpy finished(&rig.recorder, &VoiceRecorder::finished);
        rig.record();
        const QString file = *rig.recorder.url();
        rig.capture()->finish(false);
        QVERIFY(!rig.recorder.recording());
        QVERIFY(!rig.recorder.url());
        QVERIFY(!QFile::exists(file));
        QCOMPARE(finished.count(), 0);
        QCOMPARE(rig.scheduler.pendingCount(), 0);
    }

    void stoppedFileIsReportedOnceFinished()
    {
        Rig rig;
        rig.log.finishOnStop = false;
        QSignalSpy finished(&rig.recorder, &VoiceRecorder::finished);
        rig.record();
        const QString file = *rig.recorder.stop();
        QVERIFY(!rig.recorder.fileComplete(file));
        QCOMPARE(finished.count(), 0);
        rig.log.made.first()->finish(true);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().at(0).toString(), file);
        QCOMPARE(finished.first().at(1).toBool(), true);
        QVERIFY(rig.recorder.fileComplete(file));
    }

    void recordingsInOneSecondGetDistinctNames()
    {
        Rig rig;
        rig.record();
        const QString first = *rig.recorder.stop();
        rig.record();
        const QString second = *rig.recorder.url();
        QVERIFY(second != first);
        QCOMPARE(QFileInfo(second).fileName(), VoiceRecorder::fileNameFor(rig.scheduler.nowMs() + 1000));
        QVERIFY(QFile::exists(first));
    }

    void lateAnswerForDestroyedRecorderDoesNothing()
    {
        QTemporaryDir dir;
        ManualScheduler scheduler;
        ManualMicrophonePermission permission;
        FakeAudioCapture::Log log;
        auto recorder = std::make_unique<VoiceRecorder>(FakeAudioCapture::factory(log), scheduler, permission,
                                                        dir.path() + QStringLiteral("/voice"));
        recorder->start();
        recorder.reset();
        permission.answer(true);
        QVERIFY(log.made.isEmpty());
    }

    void systemPermissionAnswersLater()
    {
        QObject context;
        std::optional<bool> answer;
        MicrophonePermission::system().request(&context, [&answer](bool granted) { answer = granted; });
        QVERIFY(!answer);
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, true);
    }

    void ffmpegArgumentsAreAList()
    {
        FfmpegAudioCapture capture;
        const QStringList args = capture.arguments(QStringLiteral("/run/x/voice/pavonet-voice-1.m4a"));
        const qsizetype input = args.indexOf(QStringLiteral("pulse")) - 1;
        QVERIFY(input > 0);
        QCOMPARE(args.mid(input, 4), FfmpegAudioCapture::pulseInput());
        // Output options follow the input.
        for (const QString& expected : { QStringLiteral("-ac 1"), QStringLiteral("-ar 44100"),
                                         QStringLiteral("-c:a aac"), QStringLiteral("-f mp4") }) {
            const QStringList pair = expected.split(QLatin1Char(' '));
            const qsizetype at = args.indexOf(pair.first(), input + 4);
            QVERIFY2(at > 0 && args.value(at + 1) == pair.last(), qPrintable(expected));
        }
        QCOMPARE(args.last(), QStringLiteral("/run/x/voice/pavonet-voice-1.m4a"));
    }

    void realFfmpegWritesAFinishedFile()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            PAVONET_SKIP_WITHOUT_TOOL("ffmpeg is not installed: the recording child cannot be tried");
        QTemporaryDir dir;
        const QStringList tone { QStringLiteral("-re"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                                 QStringLiteral("-i"), QStringLiteral("sine=frequency=440") };
        VoiceRecorder recorder([tone] { return std::make_unique<FfmpegAudioCapture>(tone); }, Scheduler::system(),
                               MicrophonePermission::system(), dir.path() + QStringLiteral("/voice"));
        QSignalSpy finished(&recorder, &VoiceRecorder::finished);
        recorder.start();
        QTRY_VERIFY(recorder.recording());
        const QString file = *recorder.url();
        // Some sound must be in the file before it is stopped: the time is what ffmpeg reports as written.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.elapsed() >= 0.5, TestWait::timeoutMs);
        QCOMPARE(recorder.stop(), file);
        QVERIFY(finished.wait(TestWait::timeoutMs));
        QCOMPARE(finished.first().at(0).toString(), file);
        QCOMPARE(finished.first().at(1).toBool(), true);
        QCOMPARE(modeOf(file), mode_t(0600));

        QFile mp4(file);
        QVERIFY(mp4.open(QIODevice::ReadOnly));
        const QByteArray bytes = mp4.readAll();
        QCOMPARE(bytes.mid(4, 4), QByteArray("ftyp"));
        // The index ffmpeg writes when it finishes cleanly.
        QVERIFY(bytes.contains("moov"));

        const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
        if (ffprobe.isEmpty())
            return;
        QProcess probe;
        probe.start(ffprobe,
                    { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                      QStringLiteral("stream=codec_name,sample_rate,channels"), QStringLiteral("-of"),
                      QStringLiteral("default=nw=1"), file });
        QVERIFY(probe.waitForFinished(TestWait::timeoutMs));
        const QString streams = QString::fromUtf8(probe.readAllStandardOutput() + probe.readAllStandardError());
        QVERIFY2(streams.contains(QStringLiteral("codec_name=aac")), qPrintable(streams));
        QVERIFY2(streams.contains(QStringLiteral("sample_rate=44100")), qPrintable(streams));
        QVERIFY2(streams.contains(QStringLiteral("channels=1")), qPrintable(streams));
    }

    void ffmpegThatCannotOpenItsInputEndsTheRecording()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            PAVONET_SKIP_WITHOUT_TOOL("ffmpeg is not installed: the recording child cannot be tried");
        QTemporaryDir dir;
        const QStringList missing { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                    QStringLiteral("no_such_source_filter") };
        VoiceRecorder recorder([missing] { return std::make_unique<FfmpegAudioCapture>(missing); }, Scheduler::system(),
                               MicrophonePermission::system(), dir.path() + QStringLiteral("/voice"));
        QSignalSpy recording(&recorder, &VoiceRecorder::recordingChanged);
        recorder.start();
        QTRY_COMPARE(recording.count(), 2);
        QVERIFY(!recorder.recording());
        QVERIFY(!recorder.url());
        QCOMPARE(QDir(dir.path() + QStringLiteral("/voice")).entryList(QDir::Files), QStringList());
    }
};

PAVONET_TEST_CLASS(TestVoiceRecorder)
} // namespace TestVoiceRecorderFile
#include "TestVoiceRecorder.moc"
