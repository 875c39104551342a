#include "inbox/thread/ThreadPane.h"

#include "TestRegistry.h"
#include "doubles/FakeCodex.h"
#include "inbox/InboxFixture.h"
#include "inbox/thread/ComposerBar.h"
#include "inbox/thread/MessageList.h"
#include "inbox/thread/MessageTextViewer.h"
#include "inbox/thread/ThreadDraftPanel.h"
#include "inbox/thread/ThreadFixture.h"
#include "inbox/thread/ThreadPaneController.h"
#include "inbox/thread/ThreadSummaryPanel.h"
#include "inbox/thread/UnifiedBubble.h"
#include "ui/ContactAvatar.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

namespace TestThreadPaneFile {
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
    ThreadPane pane { &f.thread, nullptr, f.scheduler, f.services() };
};

// The pane of the inbox's own thread, which the inbox's list reloads hand the selected contact.
struct InboxRig
{
    InboxFixture f;
    ThreadPane pane { f.inbox.thread(), nullptr, f.scheduler, f.services() };
};

// The message rows made since the spy started, in order.
QStringList madeMessages(const QSignalSpy& made)
{
    QStringList ids;
    for (const QList<QVariant>& emission : made) {
        const QString identity = emission.at(0).toString();
        if (!identity.startsWith(ThreadBuilder::dateIdentityPrefix))
            ids << identity;
    }
    return ids;
}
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
        QVERIFY(QTest::qWaitForWindowExposed(&rig.pane, TestWait::timeoutMs));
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
        QVERIFY(QTest::qWaitForWindowExposed(&rig.pane, TestWait::timeoutMs));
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

        // The assistant's pills follow their rules: Summarize is on while no summary runs, Draft needs thread rows,
        // Rewrite and Translate need composer text. The speech control stands in place, unavailable.
        QStringList titles;
        for (QToolButton* pill : rig.pane.assistantPills()) {
            titles << pill->text();
            QCOMPARE(pill->toolTip(), pill->text());
        }
        QCOMPARE(titles, (QStringList { "Summarize", "Draft", "Rewrite", "Translate" }));
        const QList<QToolButton*>& pills = rig.pane.assistantPills();
        QVERIFY(pills[0]->isEnabled());
        QVERIFY(!pills[1]->isEnabled());
        QVERIFY(!pills[2]->isEnabled());
        QVERIFY(!pills[3]->isEnabled());
        QVERIFY(!rig.pane.composerBar()->rewriteButton()->isEnabled());
        const qint64 summarizeIcon = pills[0]->icon().cacheKey();
        const qint64 rewriteOffIcon = pills[2]->icon().cacheKey();
        controller->setComposer(QStringLiteral("hello"));
        QVERIFY(pills[2]->isEnabled());
        QVERIFY(pills[3]->isEnabled());
        QVERIFY(rig.pane.composerBar()->rewriteButton()->isEnabled());
        // Typing draws a pill's icon again only when the pill turns on or off.
        QVERIFY(pills[2]->icon().cacheKey() != rewriteOffIcon);
        const qint64 rewriteOnIcon = pills[2]->icon().cacheKey();
        controller->setComposer(QStringLiteral("hello there"));
        QCOMPARE(pills[0]->icon().cacheKey(), summarizeIcon);
        QCOMPARE(pills[2]->icon().cacheKey(), rewriteOnIcon);
        controller->setComposer(QString());
        QVERIFY(!rig.pane.readAloudButton()->isEnabled());
        QVERIFY(rig.pane.markReadButton()->isEnabled());
        rig.f.settle();
    }

    void listReloadsAndNewMessagesLeaveUnchangedBubblesAlone()
    {
        InboxRig rig;
        InboxFixture& f = rig.f;
        const QString chat
            = f.addConversation(QStringLiteral("WHATSAPP"), QStringLiteral("sales"),
                                QStringLiteral("15550001111@s.whatsapp.net"), QStringLiteral("Ada"), msAt(15, 11));
        const QString other = f.addConversation(QStringLiteral("TELEGRAM"), QStringLiteral("tg"), QStringLiteral("42"),
                                                QStringLiteral("Bo"), msAt(15, 10));
        for (int i = 0; i < 40; ++i) {
            f.addMessage(chat, QStringLiteral("wa:msg:%1").arg(i), msAt(15, 9) + i * 60'000,
                         QStringLiteral("message %1 of the thread").arg(i));
        }
        f.reloadNow();
        rig.pane.resize(600, 500);
        rig.pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.pane, TestWait::timeoutMs));
        f.inbox.setSelectedId(QStringLiteral("ct:WHATSAPP:15550001111@s.whatsapp.net"));
        f.settle();
        MessageList* list = rig.pane.messageList();
        QTRY_VERIFY(list->rowWidget(QStringLiteral("wa:msg:39")) && !list->isScrolling());
        QPointer<QWidget> kept = list->rowWidget(QStringLiteral("wa:msg:38"));
        QSignalSpy made(list, &MessageList::rowMade);
        const int measured = list->textLayouts().measured();

        // The list reloads: the open contact's row (unread count) and the forward targets (a message elsewhere)
        // changed; the open thread did not.
        f.addMessage(other, QStringLiteral("tg:msg:1"), msAt(15, 12), QStringLiteral("elsewhere"));
        f.database.engineExec(QStringLiteral("UPDATE unified_conversation SET unread=3 WHERE id='%1';").arg(chat));
        QSignalSpy handed(f.inbox.thread(), &ThreadPaneController::contactChanged);
        f.reloadNow();
        QCOMPARE(handed.count(), 1);
        QCOMPARE(f.inbox.thread()->contact().unread, 3);
        QCOMPARE(list->rowWidget(QStringLiteral("wa:msg:38")), kept.data());
        QCOMPARE(made.count(), 0);

        // A message arrives in the open thread: the engines raise the revision, the thread and the list read again.
        f.addMessage(chat, QStringLiteral("wa:msg:40"), msAt(15, 12), QStringLiteral("the newest"),
                     QStringLiteral("OUT"));
        f.manager.bumpInboxRevision();
        f.settle();
        QTRY_VERIFY(list->rowWidget(QStringLiteral("wa:msg:40")));
        QCOMPARE(madeMessages(made), QStringList { "wa:msg:40" });
        QCOMPARE(list->rowWidget(QStringLiteral("wa:msg:38")), kept.data());
        QCOMPARE(list->textLayouts().measured(), measured + 1);
        f.settle();
    }

    void aLongMessageIsReadInPartAndShownWholeOnRequest()
    {
        Rig rig;
        const QString chat
            = rig.f.addConversation(QStringLiteral("WHATSAPP"), QStringLiteral("sales"),
                                    QStringLiteral("15550001111@s.whatsapp.net"), QStringLiteral("Ada"), 2000);
        QString body;
        for (int i = 0; body.size() < 200'000; ++i)
            body += QStringLiteral("line %1 of a pasted log\n").arg(i);
        rig.f.addMessage(chat, QStringLiteral("wa:msg:1"), 1000, body);
        rig.f.open(QStringLiteral("ct:WHATSAPP:15550001111@s.whatsapp.net"));
        const UnifiedMsgRow& row = rig.f.thread.rows().constLast();
        QVERIFY(row.bodyCut);
        QCOMPARE(row.body, body.left(ThreadPaneController::threadBodyLimit));
        rig.pane.resize(600, 500);
        rig.pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.pane, TestWait::timeoutMs));
        MessageList* list = rig.pane.messageList();
        QTRY_VERIFY(list->rowWidget(QStringLiteral("wa:msg:1")));
        auto* bubble = qobject_cast<UnifiedBubble*>(list->rowWidget(QStringLiteral("wa:msg:1")));

        bubble->findChild<QAbstractButton*>(QStringLiteral("showMore"))->click();
        QTRY_VERIFY(list->textViewer());
        QCOMPARE(list->textViewer()->text(), body);
        emit bubble->copyRequested();
        QTRY_COMPARE(rig.f.copied, QStringList { ThreadBuilder::collapseWhitespace(body) });
        rig.f.settle();
    }

    void assistantPillsSummariseDraftAndRewriteIntoTheComposer()
    {
        Rig rig;
        const QString chat = rig.f.addConversation(QStringLiteral("WHATSAPP"), QStringLiteral("sales"),
                                                   QStringLiteral("ada"), QStringLiteral("Ada"), 2000);
        rig.f.addMessage(chat, QStringLiteral("m1"), 1000, QStringLiteral("Can we meet Friday?"));
        rig.f.open(QStringLiteral("ct:WHATSAPP:ada"));
        FakeCodex codex; // after the fixture, whose engine double moves HOME
        rig.pane.resize(700, 600);
        rig.pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.pane, TestWait::timeoutMs));
        const QList<QToolButton*>& pills = rig.pane.assistantPills();
        QVERIFY(!rig.pane.summaryPanel()->isVisible());

        codex.setAnswer("Situation: Ada asks to meet Friday [M1].");
        pills[0]->click();
        QVERIFY(!pills[0]->isEnabled()); // one summary at a time
        QTRY_COMPARE(rig.pane.summaryPanel()->titleLabel()->text(), QStringLiteral("Local summary"));
        QCOMPARE(rig.pane.summaryPanel()->detailLabel()->text(),
                 QStringLiteral("Situation: Ada asks to meet Friday [M1]."));
        QCOMPARE(rig.pane.summaryPanel()->citationLabel()->text(), QStringLiteral("Used 1 local messages: [M1]"));

        codex.setMode(QStringLiteral("prose"));
        pills[1]->click();
        QTRY_VERIFY(rig.pane.draftPanel()->acceptButton()->isVisible());
        QCOMPARE(rig.pane.draftPanel()->textLabel()->text(), QStringLiteral("Sounds good, see you on Friday."));
        QCOMPARE(rig.pane.controller()->composer(), QString()); // nothing moves without Accept
        rig.pane.draftPanel()->acceptButton()->click();
        QCOMPARE(rig.pane.controller()->composer(), QStringLiteral("Sounds good, see you on Friday."));

        // The composer's rewrite menu: Shorten, shown as a preview that Replace puts in place.
        codex.setMode(QStringLiteral("answer"));
        codex.setAnswer("See you Friday.");
        QMenu* menu = rig.pane.composerBar()->rewriteButton()->menu();
        QVERIFY(rig.pane.composerBar()->rewriteButton()->isEnabled());
        menu->actions().first()->trigger();
        QTRY_COMPARE(rig.pane.draftPanel()->textLabel()->text(), QStringLiteral("See you Friday."));
        rig.pane.draftPanel()->replaceButton()->click();
        QCOMPARE(rig.pane.controller()->composer(), QStringLiteral("See you Friday."));
        rig.pane.draftPanel()->undoButton()->click();
        QCOMPARE(rig.pane.controller()->composer(), QStringLiteral("Sounds good, see you on Friday."));
        rig.f.settle();
    }

    void busyDraftShowsItsProgressAndCancels()
    {
        Rig rig;
        const QString chat = rig.f.addConversation(QStringLiteral("WHATSAPP"), QStringLiteral("sales"),
                                                   QStringLiteral("ada"), QStringLiteral("Ada"), 2000);
        rig.f.addMessage(chat, QStringLiteral("m1"), 1000, QStringLiteral("Hello?"));
        rig.f.open(QStringLiteral("ct:WHATSAPP:ada"));
        FakeCodex codex;
        codex.setMode(QStringLiteral("hang"));
        rig.pane.show();
        rig.pane.assistantPills()[1]->click();
        QVERIFY(rig.pane.draftPanel()->isVisible());
        QCOMPARE(rig.pane.draftPanel()->titleLabel()->text(), QStringLiteral("Drafting reply with Codex CLI"));
        QVERIFY(rig.pane.draftPanel()->cancelButton()->isVisible());
        QVERIFY(!rig.pane.assistantPills()[1]->isEnabled());
        QTRY_COMPARE(codex.runs().size(), 1);
        rig.pane.draftPanel()->cancelButton()->click();
        QVERIFY(!rig.pane.draftPanel()->isVisible());
        QVERIFY(rig.pane.assistantPills()[1]->isEnabled());

        // Leaving the screen stops a run too; nothing is left waiting when the pane comes back.
        rig.pane.assistantPills()[1]->click();
        QTRY_COMPARE(codex.runs().size(), 2);
        rig.pane.hide();
        rig.pane.show();
        QVERIFY(!rig.pane.draftPanel()->isVisible());
        QVERIFY(rig.pane.assistantPills()[1]->isEnabled());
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
} // namespace TestThreadPaneFile
#include "TestThreadPane.moc"
