#include "speech/DictationAnywhere.h"

#include "speech/SpeechModelManager.h"
#include "speech/SpeechModelStore.h"
#include "speech/TranscriptionService.h"

#include "doubles/FakeAudioCapture.h"
#include "doubles/FakeClipboard.h"
#include "doubles/FakeGlobalHotKeys.h"
#include "doubles/FakeKeyInjector.h"
#include "doubles/FakeSpeechRecognizer.h"
#include "doubles/ManualMicrophonePermission.h"
#include "doubles/ManualScheduler.h"

#include "TestRegistry.h"
#include "doubles/SpeechStack.h"

#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using State = DictationAnywhere::State;
using Mode = DictationAnywhere::PanelMode;

class TestDictationAnywhere final : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    FakeGlobalHotKeys m_hotKeys;
    FakeKeyInjector m_injector;
    FakeClipboard m_clipboard;
    ManualMicrophonePermission m_permission;
    FakeAudioCapture::Log m_captures;
    ManualScheduler m_scheduler;
    std::shared_ptr<FakeSpeechRecognizer> m_recognizer = std::make_shared<FakeSpeechRecognizer>();
    std::unique_ptr<SpeechStack> m_speech;
    std::unique_ptr<DictationAnywhere> m_dictation;

    void press() { m_hotKeys.press(DictationAnywhere::hotKeyId); }
    FakeAudioCapture* capture() const { return m_captures.made.isEmpty() ? nullptr : m_captures.made.last().data(); }
    void expectPanel(const QString& message, Mode mode)
    {
        QCOMPARE(m_dictation->panelMessage(), message);
        QCOMPARE(m_dictation->panelMode(), mode);
        QVERIFY(m_dictation->panelVisible());
    }
    // Presses the hot key and lets the microphone answer: a recording runs afterwards.
    void startRecording()
    {
        press();
        m_permission.answer(true);
        QCOMPARE(m_dictation->state(), State::Recording);
    }

private slots:
    void init()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QSettings().clear();
        m_dir = std::make_unique<QTemporaryDir>();
        m_hotKeys.refuse = false;
        m_injector = FakeKeyInjector();
        m_clipboard = FakeClipboard();
        m_clipboard.setText(QStringLiteral("what the user copied"));
        m_captures.made.clear();
        m_captures.startSucceeds = true;
        m_captures.finishOnStop = true;
        m_recognizer->answer(QStringLiteral("hello world"));
        m_speech = std::make_unique<SpeechStack>(m_recognizer);
        m_dictation = std::make_unique<DictationAnywhere>(
            DictationAnywhere::Platform { m_hotKeys, m_injector, m_clipboard, m_permission,
                                          FakeAudioCapture::factory(m_captures) },
            m_speech->manager(), m_scheduler, m_dir->filePath(QStringLiteral("dictation")));
        m_dictation->registerHotKey();
    }
    void cleanup()
    {
        m_dictation.reset();
        m_speech.reset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void firstStartWritesItsDefaultsAndTakesCtrlAltD()
    {
        QCOMPARE(QSettings().value(DictationAnywhere::enabledKey), QVariant(true));
        QCOMPARE(QSettings().value(DictationAnywhere::localeKey), QVariant(QStringLiteral("system")));
        QVERIFY(m_dictation->isEnabled());
        QCOMPARE(m_hotKeys.chord(DictationAnywhere::hotKeyId),
                 std::make_pair(int(Qt::Key_D), Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier)));
        m_dictation->registerHotKey();
        QCOMPARE(m_hotKeys.registrations, 1);
    }

    void dictationPastesIntoTheWindowOfTheStartAndPutsTheClipboardBack()
    {
        const Clipboard::Contents before = m_clipboard.held;
        press();
        QCOMPARE(m_dictation->state(), State::Idle); // the microphone has not answered yet
        press(); // a second press meanwhile starts nothing more
        m_permission.answer(true);
        m_permission.answer(true);
        QCOMPARE(m_captures.made.size(), 1);
        QCOMPARE(m_dictation->state(), State::Recording);
        expectPanel(QStringLiteral("Listening (American English)…"), Mode::Listening);
        const QString file = capture()->path();
        QVERIFY(QFileInfo(file).fileName().startsWith(DictationAnywhere::filePrefix));
        struct stat info
        {
        };
        QCOMPARE(::stat(QFile::encodeName(QFileInfo(file).path()).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0700);

        m_scheduler.advance(DictationAnywhere::listeningHintMs);
        expectPanel(QStringLiteral("Listening… Ctrl+Alt+D to finish"), Mode::Listening);
        m_injector.active = 7; // the user moved on: the text still goes where the recording began
        press();
        QCOMPARE(m_dictation->state(), State::Transcribing);
        expectPanel(QStringLiteral("Transcribing…"), Mode::Busy);
        press();
        QCOMPARE(m_dictation->state(), State::Transcribing);
        QCOMPARE(m_captures.made.size(), 1);

        QTRY_COMPARE(m_clipboard.text(), QStringLiteral("hello world"));
        QCOMPARE(m_injector.activated, QList<quint64> { 42 });
        QCOMPARE(m_injector.pastes, 0);
        m_scheduler.advance(DictationAnywhere::pasteDelayMs);
        QCOMPARE(m_injector.pastes, 1);
        QCOMPARE(m_dictation->state(), State::Inserted);
        expectPanel(QStringLiteral("Inserted"), Mode::Done);
        QVERIFY(!QFile::exists(file));
        m_scheduler.advance(DictationAnywhere::restoreDelayMs);
        QCOMPARE(m_clipboard.held, before);
        m_scheduler.advance(400);
        QCOMPARE(m_dictation->state(), State::Idle);
        QVERIFY(!m_dictation->panelVisible());
    }

    void clipboardIsLeftAloneWhenSomeoneCopiedMeanwhile()
    {
        startRecording();
        press();
        QTRY_COMPARE(m_clipboard.text(), QStringLiteral("hello world"));
        m_scheduler.advance(DictationAnywhere::pasteDelayMs);
        m_clipboard.setText(QStringLiteral("copied after the paste"));
        m_scheduler.advance(DictationAnywhere::restoreDelayMs);
        QCOMPARE(m_clipboard.text(), QStringLiteral("copied after the paste"));
    }

    void withoutKeystrokesTheTextStaysOnTheClipboard()
    {
        m_injector.injectable = false;
        startRecording();
        press();
        QTRY_COMPARE(m_dictation->state(), State::Copied);
        QCOMPARE(m_clipboard.text(), QStringLiteral("hello world"));
        expectPanel(QStringLiteral("Copied - paste it with Ctrl+V."), Mode::Attention);
        QCOMPARE(m_injector.pastes, 0);
        m_scheduler.advance(2400);
        QCOMPARE(m_clipboard.text(), QStringLiteral("hello world"));
        QCOMPARE(m_dictation->state(), State::Idle);
    }

    void failedDictationKeepsItsFileUntilTheNextStart_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing said") << QStringLiteral("  ") << true
                                      << QStringLiteral("No speech was detected in that audio.");
        QTest::newRow("stopped before any sound")
            << QStringLiteral("hi") << false << QStringLiteral("No speech was detected in that audio.");
    }
    void failedDictationKeepsItsFileUntilTheNextStart()
    {
        QFETCH(QString, answer);
        QFETCH(bool, complete);
        QFETCH(QString, message);
        m_recognizer->answer(answer);
        m_captures.finishOnStop = false;
        startRecording();
        press();
        capture()->finish(complete);
        QTRY_COMPARE(m_dictation->state(), State::Failed);
        expectPanel(message, Mode::Attention);
        const QString file = *m_dictation->lastAudioPath();
        QVERIFY(QFile::exists(file));
        QCOMPARE(m_clipboard.text(), QStringLiteral("what the user copied"));

        // A press right away starts a new recording; the old hide timer then leaves the panel alone.
        startRecording();
        m_scheduler.advance(4000);
        QVERIFY(m_dictation->panelVisible());
        QCOMPARE(m_dictation->state(), State::Recording);
        m_dictation->fail(QStringLiteral("stop"));
        m_dictation->removeLeftoverRecordings();
        QVERIFY(!QFile::exists(file));
    }

    void switchingOffDiscardsTheRecordingAndFreesTheKey()
    {
        const qsizetype calls = m_recognizer->calls().size();
        startRecording();
        m_dictation->setEnabled(false);
        QCOMPARE(m_dictation->state(), State::Idle);
        QVERIFY(!capture()); // aborted and released
        QVERIFY(!m_hotKeys.isRegistered(DictationAnywhere::hotKeyId));
        expectPanel(QStringLiteral("Dictation is off."), Mode::Attention);
        QCOMPARE(QSettings().value(DictationAnywhere::enabledKey), QVariant(false));
        QTest::qWait(20);
        QCOMPARE(m_recognizer->calls().size(), calls);

        // A press that still arrives only says so; another feature's key does nothing at all.
        press();
        expectPanel(QStringLiteral("Dictation is off in Settings > AI."), Mode::Attention);
        m_scheduler.advance(1800);
        QVERIFY(!m_dictation->panelVisible());
        m_hotKeys.press(1);
        QVERIFY(!m_dictation->panelVisible());
        QCOMPARE(m_permission.pendingCount(), 0);

        m_dictation->setEnabled(true);
        QVERIFY(m_hotKeys.isRegistered(DictationAnywhere::hotKeyId));
    }

    void listeningHintOnlyWhileStillRecording()
    {
        startRecording();
        m_captures.finishOnStop = false;
        press();
        m_scheduler.advance(DictationAnywhere::listeningHintMs);
        expectPanel(QStringLiteral("Transcribing…"), Mode::Busy);
    }

    void languageIsTheOneChosenWhenTheRecordingStops()
    {
        startRecording();
        m_dictation->setDictationLocale(QStringLiteral("fr_FR"));
        QCOMPARE(QSettings().value(DictationAnywhere::localeKey), QVariant(QStringLiteral("fr_FR")));
        press();
        QVERIFY(m_dictation->panelMessage().startsWith(QStringLiteral("Preparing français")));
        QTRY_COMPARE(m_dictation->state(), State::Failed);
        QCOMPARE(m_dictation->failureMessage(), SpeechTranscriberError::languageUnavailableText);

        QSignalSpy changed(m_dictation.get(), &DictationAnywhere::selectedLocaleChanged);
        m_dictation->setDictationLocale(QString());
        m_dictation->setDictationLocale(QString());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_dictation->selectedLocaleIdentifier(), QStringLiteral("system"));
    }

    void recorderThatCannotStartFails()
    {
        m_captures.startSucceeds = false;
        press();
        m_permission.answer(true);
        QCOMPARE(m_dictation->state(), State::Failed);
        QVERIFY(m_dictation->panelMessage().startsWith(QStringLiteral("Could not start microphone — ")));
    }
};

PAVONET_TEST_CLASS(TestDictationAnywhere)
#include "TestDictationAnywhere.moc"
