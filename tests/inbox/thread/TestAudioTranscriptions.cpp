#include "inbox/thread/AudioTranscriptions.h"

#include "doubles/FakeSpeechRecognizer.h"
#include "doubles/SpeechStack.h"

#include "TestRegistry.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace TestAudioTranscriptionsFile {
using Kind = AudioTranscriptionState::Kind;

class TestAudioTranscriptions final : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::shared_ptr<FakeSpeechRecognizer> m_recognizer = std::make_shared<FakeSpeechRecognizer>();
    std::unique_ptr<SpeechStack> m_speech;

    UnifiedMsgRow voiceNote(const QString& type = QStringLiteral("audio"), bool onDisk = true)
    {
        UnifiedMsgRow row;
        row.id = QStringLiteral("wa:msg:1");
        row.mediaType = type;
        row.mediaPath = m_dir.filePath(onDisk ? QStringLiteral("note.ogg") : QStringLiteral("gone.ogg"));
        return row;
    }

private slots:
    void initTestCase()
    {
        QFile file(m_dir.filePath(QStringLiteral("note.ogg")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        m_speech = std::make_unique<SpeechStack>(m_recognizer);
    }
    void cleanupTestCase() { m_speech.reset(); }

    void onlyAVoiceNoteOnDiskIsTranscribed_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("onDisk");
        QTest::newRow("file missing") << QStringLiteral("audio") << false;
        QTest::newRow("other letter case") << QStringLiteral("Audio") << true;
        QTest::newRow("picture") << QStringLiteral("image") << true;
    }
    void onlyAVoiceNoteOnDiskIsTranscribed()
    {
        QFETCH(QString, type);
        QFETCH(bool, onDisk);
        AudioTranscriptions transcriptions;
        transcriptions.setSpeech(&m_speech->manager());
        transcriptions.transcribe(voiceNote(type, onDisk));
        QCOMPARE(transcriptions.state(QStringLiteral("wa:msg:1")),
                 (AudioTranscriptionState { Kind::Error, AudioTranscriptions::missingFileText, {}, 0 }));
    }

    void transcriptIsHandedOnAndTheMessageGoesBackToIdle()
    {
        m_recognizer->answer(QStringLiteral("call me back"));
        AudioTranscriptions transcriptions;
        transcriptions.setSpeech(&m_speech->manager());
        QSignalSpy ready(&transcriptions, &AudioTranscriptions::transcriptReady);
        transcriptions.transcribe(voiceNote());
        QCOMPARE(transcriptions.state(QStringLiteral("wa:msg:1")).kind, Kind::Loading);
        QTRY_COMPARE(ready.count(), 1);
        QCOMPARE(ready.first().at(1).value<SpeechTranscriptResult>().text, QStringLiteral("call me back"));
        QCOMPARE(transcriptions.state(QStringLiteral("wa:msg:1")).kind, Kind::Idle);
    }

    void longTranscriptionShowsProgressAndCanBeCancelled()
    {
        m_recognizer->hold();
        AudioTranscriptions transcriptions;
        transcriptions.setSpeech(&m_speech->manager());
        QSignalSpy ready(&transcriptions, &AudioTranscriptions::transcriptReady);
        QSignalSpy changed(&transcriptions, &AudioTranscriptions::stateChanged);
        QSignalSpy progressed(&transcriptions, &AudioTranscriptions::progressChanged);
        transcriptions.transcribe(voiceNote());
        QTRY_COMPARE(transcriptions.state(QStringLiteral("wa:msg:1")).progress, 0.5);
        // Progress has its own signal: the state changed once, to loading.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(progressed.count(), 1);
        QCOMPARE(progressed.first(), (QVariantList { QStringLiteral("wa:msg:1"), 0.5 }));
        transcriptions.cancel(QStringLiteral("wa:msg:1"));
        QTRY_COMPARE(transcriptions.state(QStringLiteral("wa:msg:1")).kind, Kind::Idle);
        QCOMPARE(ready.count(), 0);
        m_recognizer->release();
    }

    void failuresShowTheirMessageAndMissingSpeechTheModel()
    {
        m_recognizer->fail(QStringLiteral("Converting the audio failed: bad"));
        AudioTranscriptions transcriptions;
        transcriptions.setSpeech(&m_speech->manager());
        transcriptions.transcribe(voiceNote());
        QTRY_COMPARE(transcriptions.state(QStringLiteral("wa:msg:1")).kind, Kind::Error);
        QCOMPARE(transcriptions.state(QStringLiteral("wa:msg:1")).message,
                 QStringLiteral("Converting the audio failed: bad"));
        transcriptions.clear();
        QCOMPARE(transcriptions.state(QStringLiteral("wa:msg:1")).kind, Kind::Idle);

        transcriptions.setSpeech(nullptr);
        transcriptions.transcribe(voiceNote());
        QCOMPARE(transcriptions.state(QStringLiteral("wa:msg:1")).kind, Kind::MissingModel);
        QCOMPARE(transcriptions.state(QStringLiteral("wa:msg:1")).model, SpeechModelSpec::builtIn());
        m_recognizer->answer(QStringLiteral("ok"));
    }
};

PAVONET_TEST_CLASS(TestAudioTranscriptions)
} // namespace TestAudioTranscriptionsFile
#include "TestAudioTranscriptions.moc"
