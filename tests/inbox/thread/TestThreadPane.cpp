#include "inbox/thread/ThreadPane.h"

#include "TestRegistry.h"
#include "inbox/thread/ComposerBar.h"
#include "inbox/thread/ThreadFixture.h"
#include "inbox/thread/ThreadPaneController.h"
#include "ui/ContactAvatar.h"

#include <QLabel>
#include <QSignalSpy>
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

// A pane over a thread of its own; the pane goes before the thread it draws.
struct Rig
{
    ThreadFixture f;
    ThreadPane pane { &f.thread, nullptr, f.scheduler };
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
        const QString chat
            = rig.f.addConversation(QStringLiteral("WHATSAPP"), QStringLiteral("sales"),
                                    QStringLiteral("15550001111@s.whatsapp.net"), QStringLiteral("Ada"), 2000, 2);
        ThreadPaneController* controller = rig.pane.controller();
        rig.f.open(QStringLiteral("ct:WHATSAPP:15550001111@s.whatsapp.net"));
        rig.pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.pane));
        QSignalSpy inspector(controller, &ThreadPaneController::inspectorToggleRequested);
        QSignalSpy revisions(&rig.f.manager, &EngineManager::inboxRevisionChanged);

        rig.pane.callButton()->click();
        QCOMPARE(rig.f.opened, QList<QUrl>({ QUrl(QStringLiteral("https://wa.me/15550001111")) }));
        rig.pane.inspectorToggle()->click();
        rig.pane.inspectorToggle()->click();
        QCOMPARE(inspector.count(), 2);
        rig.f.database.engineExec(QStringLiteral("UPDATE unified_conversation SET unread=2 WHERE id='%1'").arg(chat));
        rig.pane.markReadButton()->click();
        QCOMPARE(rig.f.database.engineScalar(
                     QStringLiteral("SELECT unread FROM unified_conversation WHERE id='%1'").arg(chat)),
                 std::optional<QString>(QStringLiteral("0")));
        QCOMPARE(revisions.count(), 1);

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
        rig.f.settle();
    }

    void hidingThePaneCancelsDictation()
    {
        Rig rig;
        rig.pane.controller()->setContact(contact(QStringLiteral("c1"), { "WHATSAPP" }));
        rig.pane.show();
        VoiceRecorder& dictation = rig.pane.controller()->dictationRecorder();
        dictation.start();
        rig.f.permission.answer(true);
        QVERIFY(dictation.recording());
        rig.pane.hide();
        QVERIFY(!dictation.recording());
        QVERIFY(!dictation.url());
        rig.f.settle();
    }
};

PAVONET_TEST_CLASS(TestThreadPane)
#include "TestThreadPane.moc"
