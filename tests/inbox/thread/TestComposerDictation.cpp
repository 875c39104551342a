#include "inbox/thread/ComposerDictation.h"

#include "inbox/thread/VoiceRecorder.h"

#include "doubles/FakeAudioCapture.h"
#include "doubles/FakeSpeechRecognizer.h"
#include "doubles/ManualMicrophonePermission.h"
#include "doubles/ManualScheduler.h"
#include "doubles/SpeechStack.h"

#include "TestRegistry.h"

#include <QTemporaryDir>
#include <QtTest>

namespace TestComposerDictationFile {
using Kind = ComposerDictation::Kind;

namespace {

// A composer dictation over fake captures, a microphone the test answers and a scripted recogniser.
struct Rig
{
    QTemporaryDir dir;
    ManualScheduler scheduler;
    ManualMicrophonePermission permission;
    FakeAudioCapture::Log log;
    VoiceRecorder recorder { FakeAudioCapture::factory(log), scheduler, permission, dir.filePath("dictation") };
    VoiceRecorder voice { FakeAudioCapture::factory(log), scheduler, permission, dir.filePath("voice") };
    std::shared_ptr<FakeSpeechRecognizer> recognizer = std::make_shared<FakeSpeechRecognizer>();
    SpeechStack speech { recognizer };
    QString composer;
    int focused = 0;
    ComposerDictation dictation { recorder, voice, scheduler, [this](const QString& text) {
                                     composer = ComposerDictation::insertInto(composer, text);
                                     ++focused;
                                 } };

    Rig() { dictation.setSpeech(&speech.manager()); }

    // Holds the button until the microphone answers.
    void press()
    {
        dictation.startIfNeeded();
        permission.answer(true);
    }
};

} // namespace

class TestComposerDictation final : public QObject
{
    Q_OBJECT

private slots:
    void dictationIsAppendedWithOneSeparatingBlank_data()
    {
        QTest::addColumn<QString>("composer");
        QTest::addColumn<QString>("dictation");
        QTest::addColumn<QString>("result");
        QTest::newRow("ends in a letter") << "Hi Ana"
                                          << "see you soon"
                                          << "Hi Ana see you soon";
        QTest::newRow("ends in a blank") << "Hi Ana "
                                         << "see you"
                                         << "Hi Ana see you";
        QTest::newRow("ends in a line break") << "Hi Ana\n"
                                              << "see you"
                                              << "Hi Ana\nsee you";
        QTest::newRow("only blanks") << "   "
                                     << "see you"
                                     << "see you";
        QTest::newRow("empty") << ""
                               << "see you"
                               << "see you";
        QTest::newRow("dictation trimmed") << "Hi"
                                           << "  see you \n"
                                           << "Hi see you";
        QTest::newRow("blank dictation") << "Hi"
                                         << " \n "
                                         << "Hi";
    }
    void dictationIsAppendedWithOneSeparatingBlank()
    {
        QFETCH(QString, composer);
        QFETCH(QString, dictation);
        QFETCH(QString, result);
        QCOMPARE(ComposerDictation::insertInto(composer, dictation), result);
    }

    void holdRecordsAndReleaseInsertsTheTranscript()
    {
        Rig rig;
        rig.composer = QStringLiteral("Hi Ana");
        rig.recognizer->answer(QStringLiteral("see you tomorrow"));
        rig.press();
        QCOMPARE(rig.dictation.state().kind, Kind::Recording);
        rig.dictation.startIfNeeded(); // pointer moves while held: nothing more
        QCOMPARE(rig.log.made.size(), 1);
        const QString file = *rig.recorder.url();
        rig.dictation.finish();
        QCOMPARE(rig.dictation.state().kind, Kind::Transcribing);
        QTRY_COMPARE(rig.dictation.state().kind, Kind::Inserted);
        QCOMPARE(rig.composer, QStringLiteral("Hi Ana see you tomorrow"));
        QCOMPARE(rig.focused, 1);
        QVERIFY(!QFile::exists(file));
        rig.scheduler.advance(ComposerDictation::insertedMs);
        QCOMPARE(rig.dictation.state().kind, Kind::Idle);
    }

    void releaseBeforeTheMicrophoneAnswersUsesNoEarlierRecording()
    {
        Rig rig;
        rig.recognizer->fail(QStringLiteral("Converting the audio failed: bad"));
        rig.press();
        rig.dictation.finish();
        QTRY_COMPARE(rig.dictation.state().kind, Kind::Error);
        const QString failedFile = *rig.recorder.url();
        QVERIFY(QFile::exists(failedFile)); // a failed dictation keeps its recording

        // The next press ends before the microphone answers: its old file is never transcribed again...
        rig.recognizer->answer(QStringLiteral("old words"));
        rig.dictation.startIfNeeded();
        rig.dictation.finish();
        QCOMPARE(rig.dictation.state().kind, Kind::Idle);
        // ...and the recording the late answer begins is dropped at once.
        rig.permission.answer(true);
        QVERIFY(!rig.recorder.recording());
        QTest::qWait(20);
        QCOMPARE(rig.composer, QString());
    }

    void startStopsAtTheRightStates()
    {
        Rig rig;
        rig.voice.start();
        rig.permission.answer(true);
        rig.dictation.startIfNeeded();
        QCOMPARE(rig.dictation.state().kind, Kind::Idle);
        rig.dictation.finish();
        QCOMPARE(rig.dictation.state().kind, Kind::Idle);
        rig.voice.cancel();
        const qsizetype captures = rig.log.made.size();

        rig.dictation.setSpeech(nullptr);
        rig.dictation.startIfNeeded();
        QCOMPARE(rig.dictation.state().kind, Kind::MissingModel);
        QCOMPARE(rig.dictation.state().model, SpeechModelSpec::builtIn());
        QCOMPARE(rig.log.made.size(), captures);
        QCOMPARE(rig.permission.pendingCount(), 0);
    }

    void microphoneProblemsShowTheirMessage()
    {
        Rig rig;
        rig.dictation.startIfNeeded();
        rig.permission.answer(false);
        QCOMPARE(rig.dictation.state(), (ComposerDictation::State { Kind::Error, ComposerDictation::deniedText, {} }));
        rig.scheduler.advance(ComposerDictation::startCheckMs);
        QCOMPARE(rig.dictation.state().text, ComposerDictation::deniedText);
        rig.dictation.dismiss();

        rig.log.startSucceeds = false;
        rig.press();
        rig.scheduler.advance(ComposerDictation::startCheckMs);
        QCOMPARE(rig.dictation.state(),
                 (ComposerDictation::State { Kind::Error, ComposerDictation::startFailedText, {} }));
    }

    void resetDuringTranscriptionInsertsNothing()
    {
        Rig rig;
        rig.recognizer->hold();
        rig.press();
        rig.dictation.finish();
        QTRY_COMPARE(rig.recognizer->calls().size(), 1);
        rig.dictation.reset();
        QCOMPARE(rig.dictation.state().kind, Kind::Idle);
        rig.recognizer->release();
        QTest::qWait(30);
        QCOMPARE(rig.composer, QString());
        QCOMPARE(rig.dictation.state().kind, Kind::Idle);
    }
};

PAVONET_TEST_CLASS(TestComposerDictation)
} // namespace TestComposerDictationFile
#include "TestComposerDictation.moc"
