#include "speech/TranscriptionService.h"

#include "base/WorkerRead.h"
#include "doubles/FakeSpeechRecognizer.h"

#include "TestRegistry.h"

#include <QTemporaryDir>
#include <QtTest>

#include <optional>

class TestTranscriptionService final : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_audio;

    struct Outcome
    {
        std::optional<SpeechOutcome> value;
        QList<double> progress;
    };

    // Starts a transcription of the test file and returns where its outcome lands.
    std::shared_ptr<Outcome> start(TranscriptionService& service, const std::optional<QLocale>& locale = std::nullopt,
                                   SpeechCancellation cancellation = {}, QString path = {})
    {
        auto outcome = std::make_shared<Outcome>();
        service.transcribe(
            path.isEmpty() ? m_audio : path, SpeechModelSpec::builtIn(), locale, this,
            [outcome](const SpeechOutcome& value) { outcome->value = value; },
            [outcome](double f) { outcome->progress << f; }, cancellation);
        return outcome;
    }
    static SpeechTranscriberError errorOf(const Outcome& outcome)
    {
        return std::get<SpeechTranscriberError>(*outcome.value);
    }

private slots:
    void initTestCase()
    {
        m_audio = m_dir.filePath(QStringLiteral("note.wav"));
        QFile file(m_audio);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    void cleanup() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void recognisedTextIsNormalisedAndCarriesTheModel()
    {
        auto recognizer = std::make_shared<FakeSpeechRecognizer>();
        recognizer->answer(QStringLiteral("  hello   there \n  friend "));
        TranscriptionService service(recognizer);
        auto outcome = start(service);
        QVERIFY(!outcome->value); // never inside transcribe()
        QTRY_VERIFY(outcome->value);
        QCOMPARE(std::get<SpeechTranscriptResult>(*outcome->value),
                 (SpeechTranscriptResult { QStringLiteral("hello there friend"), SpeechModelSpec::builtIn() }));
        QCOMPARE(outcome->progress, (QList<double> { 0.5, 1.0 }));
    }

    void failuresBecomeSpeechErrors_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank text") << QStringLiteral(" \n ") << QString()
                                    << int(SpeechTranscriberError::Kind::EmptyTranscript)
                                    << QStringLiteral("No speech was detected in that audio.");
        QTest::newRow("recogniser failed")
            << QString() << QStringLiteral("Converting the audio failed: bad")
            << int(SpeechTranscriberError::Kind::Unavailable) << QStringLiteral("Converting the audio failed: bad");
    }
    void failuresBecomeSpeechErrors()
    {
        QFETCH(QString, answer);
        QFETCH(QString, failure);
        QFETCH(int, kind);
        QFETCH(QString, message);
        auto recognizer = std::make_shared<FakeSpeechRecognizer>();
        recognizer->answer(answer);
        if (!failure.isEmpty())
            recognizer->fail(failure);
        TranscriptionService service(recognizer);
        auto outcome = start(service);
        QTRY_VERIFY(outcome->value);
        QCOMPARE(int(errorOf(*outcome).kind), kind);
        QCOMPARE(errorOf(*outcome).message, message);
    }

    void missingFileFailsBeforeTheRecogniserRuns()
    {
        auto recognizer = std::make_shared<FakeSpeechRecognizer>();
        recognizer->locales.clear(); // the missing file is reported before the missing language
        TranscriptionService service(recognizer);
        auto outcome = start(service, std::nullopt, {}, m_dir.filePath(QStringLiteral("gone.wav")));
        QTRY_VERIFY(outcome->value);
        QCOMPARE(errorOf(*outcome), SpeechTranscriberError::unavailable(SpeechTranscriberError::missingFileText));
        QVERIFY(recognizer->calls().isEmpty());
    }

    void languageIsChosenFromTheModels_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("used"); // empty: refused with the language text
        QTest::newRow("desktop language has a model")
            << QStringLiteral("en_US") << QString() << QStringLiteral("en_US");
        QTest::newRow("desktop language without model")
            << QStringLiteral("de_DE") << QString() << QStringLiteral("en_US");
        QTest::newRow("asked language has a model")
            << QStringLiteral("de_DE") << QStringLiteral("en_US") << QStringLiteral("en_US");
        QTest::newRow("asked language without model: no substitute")
            << QStringLiteral("en_US") << QStringLiteral("fr_FR") << QString();
    }
    void languageIsChosenFromTheModels()
    {
        QFETCH(QString, desktop);
        QFETCH(QString, asked);
        QFETCH(QString, used);
        QLocale::setDefault(QLocale(desktop));
        auto recognizer = std::make_shared<FakeSpeechRecognizer>();
        TranscriptionService service(recognizer);
        const std::optional<QLocale> locale = asked.isEmpty() ? std::nullopt : std::optional(QLocale(asked));
        auto outcome = start(service, locale);
        QTRY_VERIFY(outcome->value);
        QCOMPARE(service.isDictationLocaleInstalled(locale), !used.isEmpty());
        if (used.isEmpty()) {
            QCOMPARE(errorOf(*outcome),
                     SpeechTranscriberError::unavailable(SpeechTranscriberError::languageUnavailableText));
            QVERIFY(recognizer->calls().isEmpty());
        } else {
            QCOMPARE(recognizer->calls(), QStringList { used });
        }
    }

    void cancellingEndsWithTheCancelledError()
    {
        auto recognizer = std::make_shared<FakeSpeechRecognizer>();
        recognizer->hold();
        TranscriptionService service(recognizer);
        SpeechCancellation cancellation;
        auto outcome = start(service, std::nullopt, cancellation);
        QTRY_COMPARE(outcome->progress.size(), 1);
        cancellation.cancel();
        QTRY_VERIFY(outcome->value);
        QCOMPARE(errorOf(*outcome), SpeechTranscriberError::cancelled());
    }

    void goneReceiverHearsNothingAndGoneServiceCancels()
    {
        auto recognizer = std::make_shared<FakeSpeechRecognizer>();
        recognizer->hold();
        auto service = std::make_unique<TranscriptionService>(recognizer);
        auto outcome = std::make_shared<Outcome>();
        auto receiver = std::make_unique<QObject>();
        service->transcribe(m_audio, SpeechModelSpec::builtIn(), std::nullopt, receiver.get(),
                            [outcome](const SpeechOutcome& value) { outcome->value = value; });
        QTRY_COMPARE(recognizer->calls().size(), 1);
        receiver.reset();
        recognizer->release();
        QTest::qWait(50);
        QVERIFY(!outcome->value);

        // A transcription still running when the service goes ends on its own and reports nothing; the recogniser
        // it uses stays alive with it.
        service->transcribe(m_audio, SpeechModelSpec::builtIn(), std::nullopt, this,
                            [outcome](const SpeechOutcome& value) { outcome->value = value; });
        service.reset();
        waitForWorkers();
        QCoreApplication::processEvents();
        QVERIFY(!outcome->value);
    }

    void languageListStartsWithTheSystemEntry()
    {
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        auto recognizer = std::make_shared<FakeSpeechRecognizer>();
        recognizer->locales = { QStringLiteral("fr_FR"), QStringLiteral("en_US") };
        TranscriptionService service(recognizer);
        const QList<DictationLocaleChoice> list = service.availableDictationLocales();
        QCOMPARE(list.size(), 3);
        QCOMPARE(list.at(0).id, QStringLiteral("system"));
        QVERIFY(list.at(0).isSystemDefault);
        QVERIFY(list.at(0).isInstalled); // German falls back to US English
        QCOMPARE(list.at(0).displayName, QStringLiteral("System (Deutsch (Deutschland))"));
        QCOMPARE(list.at(1).id, QStringLiteral("en_US"));
        QCOMPARE(list.at(2).id, QStringLiteral("fr_FR"));
        QCOMPARE(list.at(2).displayName, QStringLiteral("français (France)"));

        recognizer->locales.clear();
        QVERIFY(!service.availableDictationLocales().first().isInstalled);

        // Without a language (LANG unset) the entry says so rather than naming the "C" locale.
        QLocale::setDefault(QLocale::c());
        QCOMPARE(service.availableDictationLocales().first().displayName, QStringLiteral("System (no language set)"));
    }
};

PAVONET_TEST_CLASS(TestTranscriptionService)
#include "TestTranscriptionService.moc"
