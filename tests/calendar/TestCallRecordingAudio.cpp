#include "TestRegistry.h"

#include "calendar/CallRecorder.h"
#include "calendar/SystemAudioCapture.h"
#include "doubles/PrivatePulseServer.h"
#include "doubles/RequiredTool.h"
#include "doubles/SpeechStack.h"
#include "doubles/TempDatabase.h"
#include "platform/AudioCapture.h"
#include "platform/PocketsphinxSpeechRecognizer.h"
#include "speech/SpokenAudio.h"

#include <QElapsedTimer>
#include <QPointer>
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
    if (!ffmpeg.waitForFinished(TestWait::timeoutMs) || ffmpeg.exitCode() != 0)
        return std::nullopt;
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("max_volume: (-?[0-9.]+) dB"))
                                              .match(QString::fromLocal8Bit(ffmpeg.readAllStandardError()));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toDouble();
}

} // namespace

// The recorder against a real sound server and the real recognizer: a private PulseAudio daemon whose output is a
// null sink, so what is played into it is what a call's far side would be; the microphone is a second, quiet sink's
// monitor. The call is transcribed through the speech entry point with pocketsphinx.
class TestCallRecordingAudio : public QObject
{
    Q_OBJECT

private slots:
    void recordedCallIsTranscribedIntoTheDatabase()
    {
        for (const char* tool : { "ffmpeg", "espeak-ng", "paplay", "pulseaudio", "pactl" }) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                PAVONET_SKIP_WITHOUT_TOOL(
                    qPrintable(QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool))));
        }
        auto recognizer = std::make_shared<PocketsphinxSpeechRecognizer>();
        if (recognizer->installedLocales().isEmpty())
            PAVONET_SKIP_WITHOUT_TOOL(
                "The pocketsphinx US English model is not installed (package pocketsphinx-en-us).");
        PrivatePulseServer pulse;
        if (!pulse.failure().isEmpty())
            PAVONET_SKIP_WITHOUT_TOOL(
                qPrintable(QStringLiteral("no private sound server could be started: ") + pulse.failure()));

        QTemporaryDir folder;
        const QString speech = folder.filePath(QStringLiteral("speech.wav"));
        QVERIFY(SpokenAudio::speak(QStringLiteral("Good morning. See you tomorrow morning."), speech));

        // This machine's power and disk are not what the test is about.
        SpeechStack models(recognizer, true);

        TempDatabase t;
        CallRecorder::Services services;
        services.callsFolder = folder.filePath(QStringLiteral("calls"));
        // The system track as the recorder makes it, watched for how far it has recorded.
        QPointer<AudioCapture> system;
        QElapsedTimer systemSince;
        services.systemAudio = [&system, &systemSince] {
            std::unique_ptr<AudioCapture> capture = CallRecorder::systemAudioCapture();
            system = capture.get();
            systemSince.start();
            return capture;
        };
        services.transcriber = CallRecorder::speechTranscriber(&models.manager());
        services.assistant = [](const QString&, const QString&, QObject*, std::function<void(Result<QString>)> done) {
            done(QStringLiteral("Summary: a short test."));
        };
        CallRecorder recorder(std::move(services));
        recorder.setDb(&t.db());
        recorder.setSystemAudioEnabled(true);
        recorder.start(QStringLiteral("Audio check"), CallRecordingContext::manual());
        // The system track waits for the encoder's first sound, which takes seconds on a busy computer.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.isRecording(), SystemAudioCapture::startTimeoutMs + 10000);
        QVERIFY2(recorder.activeCaptureMode() == QStringLiteral("mic_and_system"),
                 qPrintable(recorder.systemAudioStatus()));
        // Both children are writing before the speech starts, so its beginning is not lost.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.elapsed() > 0.5, TestWait::timeoutMs);
        QVERIFY(pulse.play(speech));
        // The speech has played; it ends in the system track at most this far in (the track starts when ffmpeg
        // connects, after it was made). A starved ffmpeg reads the server's buffer later: stopping before it has
        // would cut the last words.
        const double speechEnd = systemSince.elapsed() / 1000.0;
        QTRY_VERIFY_WITH_TIMEOUT(system && system->currentTime() > speechEnd + 0.5, 60000);
        const QString callId = *recorder.activeCallId();
        recorder.stop();

        // Transcribing is seconds of work for one core; a loaded machine gives it a fraction of one.
        QTRY_VERIFY_WITH_TIMEOUT(t.engineScalar(QStringLiteral("SELECT processing_status FROM call_recording;"))
                                     != QStringLiteral("transcribing"),
                                 300'000);
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT processing_status||'|'||audio_path FROM call_recording;"))
                     ->section(QLatin1Char('|'), 0, 0),
                 QStringLiteral("ready"));
        const QString dir
            = QFileInfo(*t.engineScalar(QStringLiteral("SELECT mic_audio_path FROM call_recording;"))).path();
        for (const QString& name : { QStringLiteral("system.m4a"), QStringLiteral("mixed.m4a") }) {
            const std::optional<double> loudest = maxVolume(dir + QLatin1Char('/') + name);
            QVERIFY2(loudest && *loudest > -40, qPrintable(name));
        }
        QVERIFY(maxVolume(dir + QStringLiteral("/mic.m4a")).has_value());
        const QString text = t.engineScalar(QStringLiteral("SELECT text FROM call_transcript WHERE call_id='%1' AND "
                                                           "track='mixed';")
                                                .arg(callId))
                                 .value_or(QString());
        // Pocketsphinx hears the synthetic voice's first and last words differently from run to run ("Good morning"
        // as "oh lordy" or "what are they", the last "morning" once as "or the"): where the speech falls in the
        // recording shifts. The word in the middle is heard every time.
        QVERIFY2(text.split(QLatin1Char(' ')).contains(QStringLiteral("tomorrow")), qPrintable(text));
    }
};

PAVONET_TEST_CLASS(TestCallRecordingAudio)
#include "TestCallRecordingAudio.moc"
