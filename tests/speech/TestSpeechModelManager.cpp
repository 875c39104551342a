#include "speech/SpeechModelManager.h"

#include "speech/SpeechModelStore.h"
#include "speech/TranscriptionService.h"

#include "doubles/FakeSpeechRecognizer.h"

#include "TestRegistry.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

LocalAIAvailabilitySnapshot snapshotWith(LocalAIPowerSource power)
{
    LocalAIProbes probes;
    probes.physicalMemoryBytes = LocalAIAvailability::minimumMemoryBytes;
    probes.powerSource = power;
    return LocalAIAvailability::decide(probes, true);
}

} // namespace

class TestSpeechModelManager final : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_audio;
    std::shared_ptr<FakeSpeechRecognizer> m_recognizer = std::make_shared<FakeSpeechRecognizer>();
    std::unique_ptr<SpeechModelStore> m_store;
    std::unique_ptr<TranscriptionService> m_service;
    std::unique_ptr<SpeechModelManager> m_manager;
    LocalAIPowerSource m_power = LocalAIPowerSource::AcPower;

    std::shared_ptr<std::optional<SpeechOutcome>> start(const QString& path)
    {
        auto outcome = std::make_shared<std::optional<SpeechOutcome>>();
        m_manager->transcribe(path, std::nullopt, std::nullopt, this,
                              [outcome](const SpeechOutcome& value) { *outcome = value; });
        return outcome;
    }

private slots:
    void initTestCase()
    {
        m_audio = m_dir.filePath(QStringLiteral("note.wav"));
        QFile file(m_audio);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    void init()
    {
        m_power = LocalAIPowerSource::AcPower;
        m_recognizer->answer(QStringLiteral("hello world"));
        m_store = std::make_unique<SpeechModelStore>();
        m_service = std::make_unique<TranscriptionService>(m_recognizer);
        m_manager
            = std::make_unique<SpeechModelManager>(*m_store, *m_service, [this] { return snapshotWith(m_power); });
    }
    void cleanup()
    {
        m_manager.reset();
        m_service.reset();
        m_store.reset();
    }

    void successUsesThePreferredModelAndMarksItUsed()
    {
        QCOMPARE(m_manager->loadState().kind, SpeechModelLoadState::Kind::Idle);
        QCOMPARE(m_manager->dictationLocales().first().id, QStringLiteral("system"));
        auto outcome = start(m_audio);
        QCOMPARE(m_manager->loadState(),
                 (SpeechModelLoadState { SpeechModelLoadState::Kind::Transcribing,
                                         SpeechModelManager::localeDisplayName(std::nullopt), 0 }));
        QVERIFY(m_manager->loadState().text.startsWith(QStringLiteral("System (")));
        QTRY_VERIFY(outcome->has_value());
        QCOMPARE(std::get<SpeechTranscriptResult>(**outcome).model, SpeechModelSpec::builtIn());
        QCOMPARE(
            m_manager->loadState(),
            (SpeechModelLoadState { SpeechModelLoadState::Kind::Loaded, SpeechModelSpec::builtIn().displayName, 1 }));
        QVERIFY(m_store->installed().first().lastUsedAt);
    }

    void gateRefusesBeforeAnyWork()
    {
        auto first = start(m_audio);
        QTRY_VERIFY(first->has_value());
        const SpeechModelLoadState loaded = m_manager->loadState();

        const qsizetype calls = m_recognizer->calls().size();
        m_power = LocalAIPowerSource::Battery;
        QSignalSpy availability(m_manager.get(), &SpeechModelManager::availabilityChanged);
        auto refused = start(m_audio);
        QTRY_VERIFY(refused->has_value());
        const auto error = std::get<SpeechTranscriberError>(**refused);
        QCOMPARE(error.kind, SpeechTranscriberError::Kind::Stopped);
        QCOMPARE(error.message, LocalAIAvailability::userText(LocalAIStopCondition::OnBattery));
        QCOMPARE(m_manager->loadState(), loaded);
        QCOMPARE(m_manager->availability().stopCondition, std::optional(LocalAIStopCondition::OnBattery));
        QCOMPARE(availability.count(), 1);
        QCOMPARE(m_recognizer->calls().size(), calls);
    }

    void failuresShowInTheLoadState_data()
    {
        QTest::addColumn<bool>("missingFile");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing file") << true << SpeechTranscriberError::missingFileText;
        QTest::newRow("cancelled") << false << QStringLiteral("The transcription was cancelled.");
    }
    void failuresShowInTheLoadState()
    {
        QFETCH(bool, missingFile);
        QFETCH(QString, message);
        auto outcome = std::make_shared<std::optional<SpeechOutcome>>();
        SpeechCancellation cancellation;
        if (!missingFile)
            cancellation.cancel();
        m_manager->transcribe(
            missingFile ? m_dir.filePath(QStringLiteral("gone.m4a")) : m_audio, std::nullopt, std::nullopt, this,
            [outcome](const SpeechOutcome& value) { *outcome = value; }, {}, cancellation);
        QTRY_VERIFY(outcome->has_value());
        QCOMPARE(std::get<SpeechTranscriberError>(**outcome).message, message);
        QCOMPARE(m_manager->loadState(), (SpeechModelLoadState { SpeechModelLoadState::Kind::Failed, message, 0 }));
        QVERIFY(!m_store->installed().first().lastUsedAt);
    }
};

PAVONET_TEST_CLASS(TestSpeechModelManager)
#include "TestSpeechModelManager.moc"
