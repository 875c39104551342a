#include "TestRegistry.h"

#include "base/Scheduler.h"
#include "doubles/FakeAudioCapture.h"
#include "doubles/FakeSpeechRecognizer.h"
#include "doubles/RequiredTool.h"
#include "doubles/SpeechStack.h"
#include "doubles/TempDatabase.h"
#include "doubles/X11Desktop.h"
#include "platform/MicrophonePermission.h"
#include "platform/QtClipboard.h"
#include "platform/X11GlobalHotKeys.h"
#include "platform/X11KeyInjector.h"
#include "speech/DictationAnywhere.h"
#include "work/ops/QuickCapture.h"
#include "work/ops/QuickCapturePanel.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace TestX11QuickCaptureFile {
namespace {
using namespace Qt::StringLiterals;
} // namespace

// Quick capture on a real X display (a private Xvfb the test launcher starts), beside dictation on the same hot-key
// dispatcher: the keys are pressed and the text typed with xdotool.
class TestX11QuickCapture final : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    TempDatabase m_db;
    FakeAudioCapture::Log m_captures;
    GrantedMicrophone m_permission;
    std::shared_ptr<FakeSpeechRecognizer> m_recognizer = std::make_shared<FakeSpeechRecognizer>();
    std::unique_ptr<X11GlobalHotKeys> m_hotKeys;
    std::unique_ptr<X11KeyInjector> m_injector;
    std::unique_ptr<QtClipboard> m_clipboard;
    std::unique_ptr<SpeechStack> m_speech;
    std::unique_ptr<DictationAnywhere> m_dictation;
    std::unique_ptr<QuickCapture> m_capture;
    std::unique_ptr<QuickCapturePanel> m_panel;

    QString stored()
    {
        return m_db.engineScalar(u"SELECT group_concat(title || '/' || source, ',') FROM work_item;"_s)
            .value_or(QString());
    }

private slots:
    void initTestCase()
    {
        PAVONET_SKIP_WITHOUT_X11_DESKTOP("quick capture");
        QSettings().clear();
        m_hotKeys = std::make_unique<X11GlobalHotKeys>();
        m_injector = std::make_unique<X11KeyInjector>();
        m_clipboard = std::make_unique<QtClipboard>();
        m_speech = std::make_unique<SpeechStack>(m_recognizer);
        m_dictation = std::make_unique<DictationAnywhere>(
            DictationAnywhere::Platform { *m_hotKeys, *m_injector, *m_clipboard, m_permission,
                                          FakeAudioCapture::factory(m_captures) },
            m_speech->manager(), Scheduler::system(), m_dir.filePath(u"dictation"_s));
        m_capture = std::make_unique<QuickCapture>(*m_hotKeys);
        m_panel = std::make_unique<QuickCapturePanel>(*m_capture);
        m_capture->attach(&m_db.db());
        QVERIFY2(m_capture->hotKeyRegistered(), qPrintable(m_hotKeys->errorString()));
        m_dictation->registerHotKey();
        QVERIFY2(m_dictation->hotKeyRegistered(), qPrintable(m_hotKeys->errorString()));
    }
    void cleanupTestCase()
    {
        m_panel.reset();
        m_capture.reset();
        m_dictation.reset();
        m_speech.reset();
    }
    void cleanup()
    {
        m_capture->close();
        m_db.engineExec(u"DELETE FROM work_item;"_s);
    }

    void hotKeyOpensThePanelAndReturnStoresOneItem_data()
    {
        QTest::addColumn<QString>("lock");
        QTest::newRow("no lock") << QString();
        QTest::newRow("Caps Lock") << u"Caps_Lock"_s;
        QTest::newRow("Num Lock") << u"Num_Lock"_s;
    }
    void hotKeyOpensThePanelAndReturnStoresOneItem()
    {
        QFETCH(QString, lock);
        if (!lock.isEmpty())
            QVERIFY(xdotool({ u"key"_s, lock }));
        QVERIFY(xdotool({ u"key"_s, u"ctrl+alt+n"_s }));
        QTRY_VERIFY(m_panel->isVisible());
        QTRY_VERIFY(m_panel->field()->hasFocus());
        QVERIFY(xdotool({ u"type"_s, u"--delay"_s, u"20"_s, u"buy stamps"_s }));
        // Caps Lock types capitals.
        QTRY_COMPARE(m_panel->field()->text().toLower(), u"buy stamps"_s);
        QVERIFY(xdotool({ u"key"_s, u"Return"_s }));
        QTRY_VERIFY(!m_panel->isVisible());
        QCOMPARE(stored().toLower(), u"buy stamps/quick-capture"_s);
        if (!lock.isEmpty())
            QVERIFY(xdotool({ u"key"_s, lock }));
    }

    void secondPressClosesAndThirdOpensAFreshPanel()
    {
        QVERIFY(xdotool({ u"key"_s, u"ctrl+alt+n"_s }));
        QTRY_VERIFY(m_panel->isVisible());
        m_panel->field()->setText(u"half typed"_s);
        m_panel->setKind(u"note"_s);
        QVERIFY(xdotool({ u"key"_s, u"ctrl+alt+n"_s }));
        QTRY_VERIFY(!m_panel->isVisible());
        QVERIFY(xdotool({ u"key"_s, u"ctrl+alt+n"_s }));
        QTRY_VERIFY(m_panel->isVisible());
        QCOMPARE(m_panel->field()->text(), QString());
        QCOMPARE(m_panel->kind(), u"task"_s);
        QCOMPARE(stored(), QString());
    }

    void dictationKeyStartsDictationAndNeverThePanel_data()
    {
        QTest::addColumn<QString>("lock");
        QTest::newRow("no lock") << QString();
        QTest::newRow("Caps Lock") << u"Caps_Lock"_s;
        QTest::newRow("Num Lock") << u"Num_Lock"_s;
    }
    void dictationKeyStartsDictationAndNeverThePanel()
    {
        QFETCH(QString, lock);
        if (!lock.isEmpty())
            QVERIFY(xdotool({ u"key"_s, lock }));
        QVERIFY(xdotool({ u"key"_s, u"ctrl+alt+d"_s }));
        QTRY_COMPARE(m_dictation->state(), DictationAnywhere::State::Recording);
        QCoreApplication::processEvents();
        QVERIFY(!m_capture->isOpen());
        m_dictation->stopWithoutProcessing(u"stopped by the test"_s);
        if (!lock.isEmpty())
            QVERIFY(xdotool({ u"key"_s, lock }));
    }
};

} // namespace TestX11QuickCaptureFile

using TestX11QuickCaptureFile::TestX11QuickCapture;
PAVONET_TEST_CLASS(TestX11QuickCapture)
#include "TestX11QuickCapture.moc"
