#include "TestRegistry.h"
#include "doubles/FakeAudioCapture.h"
#include "doubles/ManualMicrophonePermission.h"
#include "inbox/InboxFixture.h"
#include "inbox/thread/MessageList.h"
#include "inbox/thread/ThreadPane.h"
#include "inbox/thread/ThreadPaneBinding.h"
#include "inbox/thread/ThreadPaneController.h"
#include "inbox/thread/VoiceRecorder.h"

#include <QLabel>
#include <QtTest>

namespace {
const QString chat = QStringLiteral("15550001111@s.whatsapp.net");
const QString contactId = QStringLiteral("ct:WHATSAPP:15550001111@s.whatsapp.net");

// An inbox over a real database and engine manager, with a pane bound to it.
struct Rig
{
    InboxFixture f;
    QTemporaryDir dir;
    ManualMicrophonePermission permission;
    FakeAudioCapture::Log log;
    ThreadPaneController pane { ThreadPaneEngine(f.manager), recorder(QStringLiteral("voice")),
                                recorder(QStringLiteral("dictation")) };
    QString conversation;

    Rig()
    {
        conversation = f.addConversation(QStringLiteral("WHATSAPP"), QStringLiteral("sales"), chat,
                                         QStringLiteral("Ada"), 2000, 2);
        f.addMessage(conversation, QStringLiteral("wa:msg:1"), 1000, QStringLiteral("hello"));
        f.addMessage(conversation, QStringLiteral("wa:msg:2"), 2000, QStringLiteral("how are you"),
                     QStringLiteral("OUT"));
        new ThreadPaneBinding(f.inbox, pane);
    }

    std::unique_ptr<VoiceRecorder> recorder(const QString& folder)
    {
        return std::make_unique<VoiceRecorder>(FakeAudioCapture::factory(log), f.scheduler, permission,
                                               dir.path() + QLatin1Char('/') + folder);
    }
};
} // namespace

class TestThreadPaneBinding : public QObject
{
    Q_OBJECT

private slots:
    void paneShowsTheSelectedContactsThread()
    {
        Rig rig;
        rig.f.reloadNow();
        QTRY_VERIFY(rig.pane.hasContact());
        QCOMPARE(rig.pane.contact().id, contactId);
        QTRY_COMPARE(rig.pane.threadMessages().size(), 2);
        QVERIFY(rig.pane.items().first().isDate());
        QCOMPARE(rig.pane.readableThreadText(), QStringLiteral("Ada: hello\nYou: how are you"));

        // A message ingested later reaches the pane with the inbox's reload.
        rig.f.addMessage(rig.conversation, QStringLiteral("wa:msg:3"), 2500, QStringLiteral("fine"));
        rig.f.manager.bumpInboxRevision();
        QTRY_COMPARE(rig.pane.threadMessages().size(), 3);
        rig.f.settle();
    }

    void valuesAndRequestsGoBothWays()
    {
        Rig rig;
        rig.f.reloadNow();
        QTRY_COMPARE(rig.pane.contact().id, contactId);

        rig.pane.setComposer(QStringLiteral("  on my way  "));
        QCOMPARE(rig.f.inbox.composer(), QStringLiteral("  on my way  "));
        rig.f.inbox.setShowCRM(true);
        QVERIFY(rig.pane.showCRM());
        rig.pane.toggleCRM();
        QVERIFY(!rig.f.inbox.showCRM());

        // The conversation's account is not among the accounts: the inbox's error shows in the pane, and the text
        // stays.
        rig.pane.send();
        QCOMPARE(rig.pane.sendError(), std::optional<QString>(QStringLiteral("Account sales is not connected")));
        QCOMPARE(rig.pane.composer(), QStringLiteral("  on my way  "));
        rig.pane.dismissSendError();
        QVERIFY(!rig.f.inbox.sendError());

        // Mark read clears the conversation's unread count and raises the revision.
        const qint64 revision = rig.f.manager.inboxRevision();
        rig.pane.markRead();
        QCOMPARE(rig.f.database.engineScalar(
                     QStringLiteral("SELECT unread FROM unified_conversation WHERE id='%1'").arg(rig.conversation)),
                 std::optional<QString>(QStringLiteral("0")));
        QVERIFY(rig.f.manager.inboxRevision() > revision);

        // Deleting locally hides the message; the inbox reloads the thread into the pane.
        rig.pane.deleteMessage(QStringLiteral("wa:msg:1"));
        QTRY_COMPARE(rig.pane.threadMessages().size(), 1);
        rig.f.settle();
    }

    void inboxPaneDrawsTheSelectedConversation()
    {
        Rig rig;
        std::unique_ptr<ThreadPane> pane(ThreadPane::forInbox(rig.f.inbox, rig.f.manager));
        pane->resize(640, 600);
        pane->show();
        rig.f.reloadNow();
        QTRY_COMPARE(pane->nameLabel()->text(), QStringLiteral("Ada"));
        QTRY_VERIFY(pane->messageList()->rowWidget(QStringLiteral("wa:msg:2")) != nullptr);
        pane->controller()->setComposer(QStringLiteral("typed"));
        QCOMPARE(rig.f.inbox.composer(), QStringLiteral("typed"));
        pane.reset();
        rig.f.settle();
    }
};

PAVONET_TEST_CLASS(TestThreadPaneBinding)
#include "TestThreadPaneBinding.moc"
