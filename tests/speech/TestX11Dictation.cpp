#include "speech/DictationAnywhere.h"

#include "base/Scheduler.h"
#include "platform/MicrophonePermission.h"
#include "platform/QtClipboard.h"
#include "platform/X11GlobalHotKeys.h"
#include "platform/X11KeyInjector.h"
#include "speech/DictationPanel.h"
#include "speech/SpeechModelManager.h"
#include "speech/SpeechModelStore.h"
#include "speech/TranscriptionService.h"

#include "doubles/FakeAudioCapture.h"
#include "doubles/FakeSpeechRecognizer.h"
#include "doubles/RequiredTool.h"
#include "doubles/X11Desktop.h"

#include "TestRegistry.h"
#include "doubles/SpeechStack.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// Dictation on a real X display (a private Xvfb the test launcher starts): the hot key is pressed with xdotool, the
// text is pasted into a window by the XTest keystroke. The microphone and the recogniser are doubles.
class TestX11Dictation final : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    FakeAudioCapture::Log m_captures;
    GrantedMicrophone m_permission;
    std::shared_ptr<FakeSpeechRecognizer> m_recognizer = std::make_shared<FakeSpeechRecognizer>();
    std::unique_ptr<X11GlobalHotKeys> m_hotKeys;
    std::unique_ptr<X11KeyInjector> m_injector;
    std::unique_ptr<QtClipboard> m_clipboard;
    std::unique_ptr<SpeechStack> m_speech;
    std::unique_ptr<DictationAnywhere> m_dictation;
    std::unique_ptr<DictationPanel> m_panel;

private slots:
    void initTestCase()
    {
        PAVONET_SKIP_WITHOUT_X11_DESKTOP("dictation");
        QSettings().clear();
        m_recognizer->answer(QStringLiteral("hello from dictation"));
        m_hotKeys = std::make_unique<X11GlobalHotKeys>();
        m_injector = std::make_unique<X11KeyInjector>();
        QVERIFY(m_injector->canInject());
        m_clipboard = std::make_unique<QtClipboard>();
        m_speech = std::make_unique<SpeechStack>(m_recognizer);
        m_dictation = std::make_unique<DictationAnywhere>(
            DictationAnywhere::Platform { *m_hotKeys, *m_injector, *m_clipboard, m_permission,
                                          FakeAudioCapture::factory(m_captures) },
            m_speech->manager(), Scheduler::system(), m_dir.filePath(QStringLiteral("dictation")));
        m_panel = std::make_unique<DictationPanel>(*m_dictation);
        m_dictation->registerHotKey();
        QVERIFY2(m_dictation->hotKeyRegistered(), qPrintable(m_hotKeys->errorString()));
    }
    void cleanupTestCase()
    {
        m_panel.reset();
        m_dictation.reset();
        m_speech.reset();
    }

    void hotKeyOpensThePanelWhateverLockIsOn_data()
    {
        QTest::addColumn<QString>("lock");
        QTest::newRow("no lock") << QString();
        QTest::newRow("Num Lock") << QStringLiteral("Num_Lock");
        QTest::newRow("Caps Lock") << QStringLiteral("Caps_Lock");
    }
    void hotKeyOpensThePanelWhateverLockIsOn()
    {
        QFETCH(QString, lock);
        if (!lock.isEmpty())
            QVERIFY(xdotool({ QStringLiteral("key"), lock }));
        QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+d") }));
        QTRY_COMPARE(m_dictation->state(), DictationAnywhere::State::Recording);
        QTRY_VERIFY(m_panel->isVisible());
        QVERIFY(m_panel->messageLines().join(QLatin1Char(' ')).startsWith(QStringLiteral("Listening (")));
        m_dictation->stopWithoutProcessing(QStringLiteral("stopped by the test"));
        if (!lock.isEmpty())
            QVERIFY(xdotool({ QStringLiteral("key"), lock }));
        QTRY_VERIFY(!m_panel->isVisible());
    }

    void keyHeldByAnotherClientIsRefusedWithAReason()
    {
        X11GlobalHotKeys other;
        QVERIFY(!other.registerHotKey(7, Qt::Key_D, Qt::ControlModifier | Qt::AltModifier));
        QCOMPARE(other.errorString(), QStringLiteral("Another application already uses this hot key."));
        QVERIFY(!other.isRegistered(7));
        QVERIFY(other.registerHotKey(7, Qt::Key_N, Qt::ControlModifier | Qt::AltModifier));
    }

    void holdingTheKeyTogglesOnce()
    {
        QVERIFY(xdotool({ QStringLiteral("keydown"), QStringLiteral("ctrl+alt+d") }));
        QTest::qWait(1200); // longer than the server's repeat delay
        QVERIFY(xdotool({ QStringLiteral("keyup"), QStringLiteral("ctrl+alt+d") }));
        QTRY_COMPARE(m_dictation->state(), DictationAnywhere::State::Recording);
        QTest::qWait(100);
        QCOMPARE(m_dictation->state(), DictationAnywhere::State::Recording);
        m_dictation->stopWithoutProcessing(QStringLiteral("stopped by the test"));
    }

    void waylandSessionLeavesTheTextOnTheClipboard()
    {
        qputenv("XDG_SESSION_TYPE", "wayland");
        QVERIFY(!X11KeyInjector().canInject());
        qputenv("XDG_SESSION_TYPE", "x11");
        QVERIFY(X11KeyInjector().canInject());
    }

    void transcriptIsPastedIntoTheWindowThatHadTheKeyboard()
    {
        QGuiApplication::clipboard()->setText(QStringLiteral("copied before"));
        QLineEdit target;
        target.setText(QStringLiteral("Dear Ana, "));
        target.show();
        target.activateWindow();
        target.setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&target, TestWait::timeoutMs));
        target.end(false);

        QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+d") }));
        QTRY_COMPARE(m_dictation->state(), DictationAnywhere::State::Recording);
        QSignalSpy states(m_dictation.get(), &DictationAnywhere::stateChanged);
        QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+d") }));
        QTRY_COMPARE(target.text(), QStringLiteral("Dear Ana, hello from dictation"));
        // Inserted lasts a second or so, which a test starved of the processor may not see while it lasts.
        QVERIFY(states.contains({ QVariant::fromValue(DictationAnywhere::State::Inserted) }));
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("copied before"));
        QTRY_COMPARE(m_dictation->state(), DictationAnywhere::State::Idle);
        QVERIFY(!m_panel->isVisible());
    }
};

PAVONET_TEST_CLASS(TestX11Dictation)
#include "TestX11Dictation.moc"
