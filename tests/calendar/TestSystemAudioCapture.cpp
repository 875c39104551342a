#include "TestRegistry.h"

#include "calendar/SystemAudioCapture.h"
#include "doubles/FakeAudioCapture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace TestSystemAudioCaptureFile {
namespace {

struct Fixture
{
    QTemporaryDir dir;
    FakeAudioCapture::Log log;
    std::unique_ptr<SystemAudioCapture> capture;
    std::optional<Result<void>> started;
    std::optional<Result<QString>> stopped;

    explicit Fixture(int firstSoundTimeoutMs = SystemAudioCapture::startTimeoutMs)
    {
        log.finishOnStop = false;
        capture = std::make_unique<SystemAudioCapture>(FakeAudioCapture::factory(log)(), nullptr, firstSoundTimeoutMs);
    }
    QString path() const { return dir.filePath(QStringLiteral("system.m4a")); }
    FakeAudioCapture* fake() { return log.made.first().data(); }
    void start()
    {
        capture->start(path(), [this](Result<void> r) { started = r; });
    }
    void stop()
    {
        capture->stop([this](Result<QString> r) { stopped = r; });
    }
};

} // namespace

class TestSystemAudioCapture : public QObject
{
    Q_OBJECT

private slots:
    void startCountsOnceTheFirstSoundArrives()
    {
        Fixture f;
        QFile old(f.path());
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old recording");
        old.close();
        f.start();
        QVERIFY(!f.started);
        QCOMPARE(QFileInfo(f.path()).size(), 0);
        QCOMPARE(QFileInfo(f.path()).permissions() & 0x0077, 0);
        f.fake()->announceRecording();
        QVERIFY(f.started && f.started->ok());
        f.stop();
        QVERIFY(!f.stopped);
        f.fake()->finish(true);
        QCOMPARE(f.stopped->value(), f.path());
    }

    void failures()
    {
        Fixture ended;
        ended.start();
        ended.fake()->finish(false);
        QCOMPARE(ended.started->error(),
                 QStringLiteral("Could not prepare system audio stream: the sound server's "
                                "output could not be recorded."));

        Fixture silent(200);
        silent.start();
        QTRY_VERIFY(silent.started.has_value());
        QCOMPARE(silent.started->error(),
                 QStringLiteral("System audio capture failed: no sound arrived from the sound server."));
        QVERIFY(silent.fake()->aborted());

        Fixture died;
        died.start();
        died.fake()->announceRecording();
        died.fake()->finish(false);
        died.stop();
        QCOMPARE(died.stopped->error(), QStringLiteral("System audio capture failed: the recording stopped early."));

        Fixture unfinished;
        unfinished.start();
        unfinished.fake()->announceRecording();
        unfinished.stop();
        unfinished.fake()->finish(false);
        QCOMPARE(unfinished.stopped->error(),
                 QStringLiteral("System audio capture failed: the recording did not "
                                "finish."));

        Fixture never;
        never.stop();
        QCOMPARE(never.stopped->value(), QString());
    }
};

PAVONET_TEST_CLASS(TestSystemAudioCapture)
} // namespace TestSystemAudioCaptureFile
#include "TestSystemAudioCapture.moc"
