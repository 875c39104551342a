#include "TestRegistry.h"

#include "calendar/CallRecorder.h"
#include "doubles/PrivatePulseServer.h"
#include "doubles/TempDatabase.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The loudest sample of a file in dB (digital silence is about -91), or none when ffmpeg cannot read it.
std::optional<double> maxVolume(const QString& file)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 { QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-i"), file,
                   QStringLiteral("-af"), QStringLiteral("volumedetect"), QStringLiteral("-f"), QStringLiteral("null"),
                   QStringLiteral("-") });
    if (!ffmpeg.waitForFinished(30000) || ffmpeg.exitCode() != 0)
        return std::nullopt;
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("max_volume: (-?[0-9.]+) dB"))
                                              .match(QString::fromLocal8Bit(ffmpeg.readAllStandardError()));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toDouble();
}

} // namespace

// The recorder against a real sound server: a private PulseAudio daemon whose only output is a null sink, so what is
// played into it is what a call's far side would be, and its monitor is the microphone too.
class TestCallRecordingAudio : public QObject
{
    Q_OBJECT

private slots:
    void recordsMicrophoneAndSystemAudioAndMixesThem()
    {
        for (const char* tool : { "ffmpeg", "espeak-ng", "paplay" }) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool))));
        }
        PrivatePulseServer pulse;
        if (!pulse.failure().isEmpty())
            QSKIP(qPrintable(QStringLiteral("no private sound server could be started: ") + pulse.failure()));

        QTemporaryDir folder;
        const QString speech = folder.filePath(QStringLiteral("speech.wav"));
        QCOMPARE(QProcess::execute(QStringLiteral("espeak-ng"),
                                   { QStringLiteral("-w"), speech, QStringLiteral("go forward ten meters") }),
                 0);

        TempDatabase t;
        QStringList transcribed;
        CallRecorder::Services services;
        services.callsFolder = folder.filePath(QStringLiteral("calls"));
        services.transcriber
            = [&transcribed](const QString& path, QObject*, std::function<void(Result<CallTranscript>)> done) {
                  transcribed << path;
                  done(CallTranscript { QStringLiteral("go forward ten meters"), QStringLiteral("test") });
              };
        services.assistant = [](const QString&, const QString&, QObject*, std::function<void(Result<QString>)> done) {
            done(QStringLiteral("Summary: a short test."));
        };
        CallRecorder recorder(std::move(services));
        recorder.setDb(&t.db());
        recorder.setSystemAudioEnabled(true);
        recorder.start(QStringLiteral("Audio check"), CallRecordingContext::manual());
        QTRY_VERIFY_WITH_TIMEOUT(recorder.isRecording(), 15000);
        QCOMPARE(recorder.activeCaptureMode(), QStringLiteral("mic_and_system"));
        // Both children are writing before the speech starts, so its beginning is not lost.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.elapsed() > 0.5, 15000);
        QVERIFY(pulse.play(speech));
        const double played = recorder.elapsed();
        QTRY_VERIFY_WITH_TIMEOUT(recorder.elapsed() > played + 0.5, 15000);
        recorder.stop();

        QTRY_COMPARE_WITH_TIMEOUT(transcribed.size(), 1, 30000);
        QVERIFY2(transcribed.first().endsWith(QStringLiteral("/mixed.m4a")), qPrintable(transcribed.first()));
        const QString dir = QFileInfo(transcribed.first()).path();
        for (const QString& name :
             { QStringLiteral("mic.m4a"), QStringLiteral("system.m4a"), QStringLiteral("mixed.m4a") }) {
            const std::optional<double> loudest = maxVolume(dir + QLatin1Char('/') + name);
            QVERIFY2(loudest && *loudest > -40, qPrintable(name));
        }
        QTRY_COMPARE_WITH_TIMEOUT(t.engineScalar(QStringLiteral("SELECT processing_status FROM call_recording;")),
                                  QStringLiteral("ready"), 10000);
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT text FROM call_transcript;")),
                 QStringLiteral("go forward ten meters"));
    }
};

PAVONET_TEST_CLASS(TestCallRecordingAudio)
#include "TestCallRecordingAudio.moc"
