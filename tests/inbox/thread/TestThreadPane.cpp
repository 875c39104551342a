#include "TestRegistry.h"
#include "doubles/FakeAudioCapture.h"
#include "doubles/ManualMicrophonePermission.h"
#include "doubles/ManualScheduler.h"
#include "inbox/thread/ComposerBar.h"
#include "ui/ContactAvatar.h"
#include "inbox/thread/ThreadPane.h"
#include "inbox/thread/ThreadPaneController.h"
#include "inbox/thread/VoiceRecorder.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {
ContactRow contact(const QString& id, const QStringList& platforms)
{
    ContactRow row;
    row.id = id;
    row.name = QStringLiteral("Ana Lima");
    row.platforms = platforms;
    return row;
}

struct Rig
{
    QTemporaryDir dir;
    ManualScheduler scheduler;
    ManualMicrophonePermission permission;
    FakeAudioCapture::Log log;
    int revisionRaises = 0;
    ThreadPane pane { new ThreadPaneController(ThreadPaneEngine([this] { ++revisionRaises; }),
                                               recorder(QStringLiteral("voice")),
                                               recorder(QStringLiteral("dictation"))),
                      nullptr, nullptr, scheduler };

    std::unique_ptr<VoiceRecorder> recorder(const QString& folder)
    {
        return std::make_unique<VoiceRecorder>(FakeAudioCapture::factory(log), scheduler, permission,
                                               dir.path() + QLatin1Char('/') + folder);
    }
};
} // namespace

class TestThreadPane : public QObject
{
    Q_OBJECT

private slots:
    void headerFollowsTheContact()
    {
        Rig rig;
        rig.pane.controller()->setContact(contact(QStringLiteral("c1"), { "WHATSAPP", "EMAIL" }));
        rig.pane.resize(600, 500);
        rig.pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.pane));
        QCOMPARE(rig.pane.nameLabel()->text(), QStringLiteral("Ana Lima"));
        QCOMPARE(rig.pane.channelLabel()->text(), QStringLiteral("WhatsApp"));
        QCOMPARE(rig.pane.avatar()->channel(), QStringLiteral("WHATSAPP"));
        QVERIFY(rig.pane.callButton()->isVisible());

        rig.pane.controller()->setContact(contact(QStringLiteral("c2"), {}));
        QCOMPARE(rig.pane.channelLabel()->text(), QString());
        QVERIFY(!rig.pane.callButton()->isVisible());
        QVERIFY(rig.pane.inspectorToggle()->isVisible());

        rig.pane.controller()->setContact(contact(QStringLiteral("c3"), { "EMAIL", "WHATSAPP" }));
        QCOMPARE(rig.pane.channelLabel()->text(), QStringLiteral("Email"));
        QVERIFY(rig.pane.callButton()->isVisible());
    }

    void headerAndAssistantRowActions()
    {
        Rig rig;
        ThreadPaneController* controller = rig.pane.controller();
        controller->setContact(contact(QStringLiteral("c1"), { "WHATSAPP" }));
        rig.pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.pane));
        QSignalSpy call(controller, &ThreadPaneController::callRequested);
        QSignalSpy markRead(controller, &ThreadPaneController::markReadRequested);

        rig.pane.callButton()->click();
        QCOMPARE(call.count(), 1);
        rig.pane.inspectorToggle()->click();
        QVERIFY(controller->showCRM());
        rig.pane.inspectorToggle()->click();
        QVERIFY(!controller->showCRM());
        rig.pane.markReadButton()->click();
        QCOMPARE(markRead.count(), 1);
        QCOMPARE(rig.revisionRaises, 1);

        // The assistant and speech controls stand in place, unavailable.
        QStringList titles;
        for (QToolButton* pill : rig.pane.assistantPills()) {
            titles << pill->text();
            QVERIFY(!pill->isEnabled());
            QCOMPARE(pill->toolTip(), pill->text());
        }
        QCOMPARE(titles, (QStringList { "Summarize", "Draft", "Rewrite", "Translate" }));
        QVERIFY(!rig.pane.readAloudButton()->isEnabled());
        QVERIFY(rig.pane.markReadButton()->isEnabled());
    }

    void hidingThePaneCancelsDictation()
    {
        Rig rig;
        rig.pane.controller()->setContact(contact(QStringLiteral("c1"), { "WHATSAPP" }));
        rig.pane.show();
        VoiceRecorder& dictation = rig.pane.controller()->dictationRecorder();
        dictation.start();
        rig.permission.answer(true);
        QVERIFY(dictation.recording());
        rig.pane.hide();
        QVERIFY(!dictation.recording());
        QVERIFY(!dictation.url());
    }
};

PAVONET_TEST_CLASS(TestThreadPane)
#include "TestThreadPane.moc"
