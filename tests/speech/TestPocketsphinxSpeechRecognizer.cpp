#include "platform/PocketsphinxSpeechRecognizer.h"

#include "SpokenAudio.h"
#include "TestRegistry.h"
#include "doubles/FakeCodex.h"
#include "doubles/RequiredTool.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A folder that holds the files the recogniser looks for, without a usable model in them.
QString fakeModelFolder(const QTemporaryDir& dir)
{
    const QString folder = dir.filePath(QStringLiteral("model"));
    QDir().mkpath(folder + QStringLiteral("/en-us"));
    for (const char* name : { "en-us/mdef", "en-us.lm.bin", "cmudict-en-us.dict" }) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(name));
        if (!file.open(QIODevice::WriteOnly))
            return {};
    }
    return folder;
}

bool ffmpeg(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
                  QStringList { QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                                QStringLiteral("-y") }
                      + arguments);
    return process.waitForFinished(TestWait::timeoutMs) && process.exitCode() == 0;
}

} // namespace

class TestPocketsphinxSpeechRecognizer final : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The ffmpeg child's own tests need no model: the conversion comes before the decoder is loaded.
        if (QByteArray(QTest::currentTestFunction()).startsWith("ffmpeg"))
            return;
        if (PocketsphinxSpeechRecognizer().installedLocales().isEmpty())
            PAVONET_SKIP_WITHOUT_TOOL(
                "The pocketsphinx US English model is not installed (package pocketsphinx-en-us).");
    }

    void ffmpegMissingIsNamed()
    {
        QTemporaryDir dir;
        const QString model = fakeModelFolder(dir);
        std::atomic<bool> cancelled { false };
        const Result<QString> text = PocketsphinxSpeechRecognizer(model, QStringLiteral("pavonet-no-such-ffmpeg"))
                                         .recognize(dir.filePath(QStringLiteral("any.m4a")),
                                                    PocketsphinxSpeechRecognizer::englishLocale, cancelled, {});
        QCOMPARE(text.error(), QStringLiteral("Converting the audio failed: ffmpeg is not installed."));
    }

    void ffmpegDiesWithTheApplicationAndItsAudioIsRemovedAtTheNextStart()
    {
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(QStringLiteral("ffmpeg.pid"));
        QProcess host;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FAKE_FFMPEG_PID"), pidFile);
        host.setProcessEnvironment(env);
        host.start(QStringLiteral(PAVONET_BINARY_DIR "/tests/child_host"),
                   { QStringLiteral("convert"), fakeModelFolder(dir),
                     QStringLiteral(PAVONET_SOURCE_DIR "/tests/doubles/fake_ffmpeg"),
                     dir.filePath(QStringLiteral("call.m4a")) });
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(pidFile), TestWait::timeoutMs);
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> fields = file.readAll().trimmed().split(' ');
        QCOMPARE(fields.size(), 2);
        const qint64 pid = fields[0].toLongLong();
        const QString scratch = QFileInfo(QString::fromLocal8Bit(fields[1])).path();
        QVERIFY(QFileInfo::exists(scratch));

        // Killed outright: nothing of the application runs any more, so only the kernel can end its ffmpeg, which
        // ignores SIGTERM.
        host.kill();
        QVERIFY(host.waitForFinished(TestWait::timeoutMs));
        QTRY_VERIFY_WITH_TIMEOUT(FakeCodex::processGone(pid), TestWait::timeoutMs);

        QVERIFY(QFileInfo::exists(scratch));
        PocketsphinxSpeechRecognizer::removeStaleFolders();
        QVERIFY(!QFileInfo::exists(scratch));
    }

    void spokenSentenceComesBackAsItsWords_data()
    {
        QTest::addColumn<QString>("format");
        // espeak-ng writes 22.05 kHz; the voice-note recorder writes AAC in MP4. Both must be converted first.
        QTest::newRow("wav 22 kHz") << QString();
        QTest::newRow("aac in mp4") << QStringLiteral("m4a");
    }
    void spokenSentenceComesBackAsItsWords()
    {
        QFETCH(QString, format);
        if (!SpokenAudio::available())
            PAVONET_SKIP_WITHOUT_TOOL("espeak-ng is not installed, so there is no speech to recognise.");
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("spoken.wav"));
        QVERIFY(SpokenAudio::speak(QStringLiteral("Good morning. See you tomorrow morning."), path));
        if (!format.isEmpty()) {
            const QString converted = dir.filePath(QStringLiteral("spoken.") + format);
            QVERIFY(ffmpeg({ QStringLiteral("-i"), path, QStringLiteral("-c:a"), QStringLiteral("aac"), converted }));
            path = converted;
        }

        PocketsphinxSpeechRecognizer recognizer;
        std::atomic<bool> cancelled { false };
        QList<double> fractions;
        const Result<QString> text = recognizer.recognize(path, QStringLiteral("en_US"), cancelled,
                                                          [&fractions](double f) { fractions << f; });
        QVERIFY2(text.ok(), qPrintable(text.error()));
        const QStringList words = text->split(QLatin1Char(' '));
        QVERIFY2(words.contains(QStringLiteral("tomorrow")) && words.contains(QStringLiteral("morning")),
                 qPrintable(*text));
        QCOMPARE(text->simplified(), *text);
        QVERIFY(!fractions.isEmpty());
        QCOMPARE(fractions.last(), 1.0);
        QVERIFY(std::is_sorted(fractions.begin(), fractions.end()));
    }

    void silenceGivesEmptyText()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("silence.wav"));
        QVERIFY(
            ffmpeg({ QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("anullsrc=r=44100:cl=stereo"), QStringLiteral("-t"), QStringLiteral("2"), path }));
        std::atomic<bool> cancelled { false };
        const Result<QString> text
            = PocketsphinxSpeechRecognizer().recognize(path, QStringLiteral("en_US"), cancelled, {});
        QVERIFY2(text.ok(), qPrintable(text.error()));
        QCOMPARE(*text, QString());
    }

    void failuresSayWhy_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("audio");
        QTest::addColumn<QString>("message");
        QTest::newRow("not audio") << QString() << QStringLiteral("en_US") << false
                                   << QStringLiteral("Converting the audio failed");
        QTest::newRow("no model") << QStringLiteral("/nonexistent") << QStringLiteral("en_US") << true
                                  << QStringLiteral("No speech model is installed for en_US");
        QTest::newRow("other language") << QString() << QStringLiteral("de_DE") << true
                                        << QStringLiteral("No speech model is installed for de_DE");
    }
    void failuresSayWhy()
    {
        QFETCH(QString, model);
        QFETCH(QString, locale);
        QFETCH(bool, audio);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("input.wav"));
        if (audio) {
            QVERIFY(ffmpeg({ QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                             QStringLiteral("sine=d=1"), path }));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("this is not a sound file");
        }
        PocketsphinxSpeechRecognizer recognizer(model.isEmpty() ? PocketsphinxSpeechRecognizer::defaultModelFolder()
                                                                : model);
        std::atomic<bool> cancelled { false };
        const Result<QString> text = recognizer.recognize(path, locale, cancelled, {});
        QVERIFY(!text.ok());
        QVERIFY2(text.error().startsWith(message), qPrintable(text.error()));
    }

    void cancelledRecognitionStopsBeforeTheEnd()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.wav"));
        QVERIFY(ffmpeg({ QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                         QStringLiteral("sine=d=60"), path }));
        std::atomic<bool> cancelled { false };
        QList<double> fractions;
        const Result<QString> text
            = PocketsphinxSpeechRecognizer().recognize(path, QStringLiteral("en_US"), cancelled, [&](double f) {
                  fractions << f;
                  if (f >= 0.1)
                      cancelled = true;
              });
        Q_UNUSED(text);
        QVERIFY(!fractions.isEmpty());
        QVERIFY2(fractions.last() < 0.2, qPrintable(QString::number(fractions.last())));
    }
};

PAVONET_TEST_CLASS(TestPocketsphinxSpeechRecognizer)
#include "TestPocketsphinxSpeechRecognizer.moc"
