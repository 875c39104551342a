#include "speech/DictationPanel.h"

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

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

class TestDictationPanel final : public QObject
{
    Q_OBJECT

private slots:
    void panelFollowsTheDictationWithoutTakingTheKeyboard()
    {
        QTemporaryDir dir;
        FakeGlobalHotKeys hotKeys;
        FakeKeyInjector injector;
        FakeClipboard clipboard;
        ManualMicrophonePermission permission;
        FakeAudioCapture::Log captures;
        ManualScheduler scheduler;
        auto recognizer = std::make_shared<FakeSpeechRecognizer>();
        SpeechModelStore store;
        TranscriptionService service(recognizer);
        SpeechModelManager speech(store, service, [] { return LocalAIAvailabilitySnapshot {}; });
        DictationAnywhere dictation({ hotKeys, injector, clipboard, permission, FakeAudioCapture::factory(captures) },
                                    speech, scheduler, dir.filePath(QStringLiteral("d")));
        DictationPanel panel(dictation);
        QVERIFY(panel.windowFlags() & Qt::WindowDoesNotAcceptFocus);
        QVERIFY(panel.testAttribute(Qt::WA_ShowWithoutActivating));
        QVERIFY(!panel.isVisible());

        dictation.toggleRecording();
        permission.answer(true);
        QVERIFY(panel.isVisible());
        QVERIFY(!panel.spinnerShown());
        QCOMPARE(panel.size(), QSize(DictationPanel::panelWidth, DictationPanel::panelHeight));
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(panel.pos(), QPoint(area.right() + 1 - 310, area.top() + 22));

        captures.finishOnStop = false;
        dictation.toggleRecording();
        QVERIFY(panel.spinnerShown());
        QCOMPARE(panel.messageLines(), QStringList { QStringLiteral("Transcribing…") });

        // A message too long for two lines is cut on the second, never wrapped to a third.
        dictation.fail(QStringLiteral("word ").repeated(60).trimmed());
        QCOMPARE(panel.messageLines().size(), 2);
        QVERIFY(panel.messageLines().last().endsWith(QStringLiteral("…")));
        scheduler.advance(4000);
        QVERIFY(!panel.isVisible());
    }
};

PAVONET_TEST_CLASS(TestDictationPanel)
#include "TestDictationPanel.moc"
