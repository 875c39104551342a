#include "db/ContactQueries.h"
#include "db/DraftQueries.h"
#include "inbox/InboxController.h"

#include "InboxFixture.h"
#include "TestRegistry.h"
#include "db/WAName.h"
#include "inbox/CommandPaletteModel.h"
#include "inbox/ComposeController.h"
#include "inbox/thread/ThreadPaneController.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

namespace TestInboxControllerActionsFile {
namespace {
using namespace Qt::StringLiterals;

const QString wa = u"WHATSAPP"_s;
const QString personal = u"15551234567@s.whatsapp.net"_s;
const QString personalContact = u"ct:WHATSAPP:15551234567@s.whatsapp.net"_s;

QString draftColumn(InboxFixture& f, const QString& id, const QString& column)
{
    return f.database.engineScalar(u"SELECT COALESCE(%1,'null') FROM outbound_draft WHERE id='%2'"_s.arg(column, id))
        .value_or(u"no row"_s);
}

// A pending draft to a chat of the account, published in the engine manager's list; its row there.
PendingDraft pendingDraft(InboxFixture& f, const QString& slug, const QString& title = u"Ada"_s)
{
    const QString conversation = ContactQueries(f.db()).ensureConversation(wa, slug, personal, title).value();
    if (!DraftQueries(f.db()).queueDraft(conversation, u"see you at 5"_s, u"compose"_s).ok())
        return {};
    f.dispatcher.refreshDrafts();
    return f.dispatcher.pendingDrafts().value(0);
}
} // namespace

class TestInboxControllerActions final : public QObject
{
    Q_OBJECT

private slots:
    void approvalsBarSendsOnlyWhatItShowed_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("sendsFromDialog");
        QTest::addColumn<QString>("finalStatus");

        QTest::newRow("still pending") << "" << true << "sent";
        QTest::newRow("approved and delivered elsewhere") << "approve" << false << "sent";
        QTest::newRow("rejected elsewhere") << "reject" << false << "rejected";
        QTest::newRow("failed meanwhile") << "fail" << false << "failed";
    }

    void approvalsBarSendsOnlyWhatItShowed()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, sendsFromDialog);
        QFETCH(QString, finalStatus);

        InboxFixture f;
        const Account account = f.addAccount(u"Sales"_s, Channel::WhatsApp, true);
        const PendingDraft shown = pendingDraft(f, account.slug);
        QCOMPARE(shown.status, u"pending"_s);
        f.inbox.requestConfirm(shown);

        if (meanwhile == u"approve"_s) {
            // The notification's Approve: the draft watch delivers it and the engine acknowledges.
            QVERIFY(DraftQueries(f.db()).markDraft(shown.id, u"approved"_s) == true);
            f.dispatcher.refreshDrafts();
            QTRY_COMPARE(draftColumn(f, shown.id, u"status"_s), u"sent"_s);
        } else if (meanwhile == u"reject"_s) {
            QVERIFY(DraftQueries(f.db()).markDraft(shown.id, u"rejected"_s) == true);
        } else if (meanwhile == u"fail"_s) {
            QVERIFY(DraftQueries(f.db()).markDraftFailed(shown.id, u"engine refused"_s) == true);
        }
        const qsizetype sendsBefore = f.commands(u"send"_s).size();

        f.inbox.confirmSend();
        QCOMPARE(f.inbox.confirmDraft(), std::nullopt);
        QTRY_COMPARE(draftColumn(f, shown.id, u"status"_s), finalStatus);
        if (sendsFromDialog)
            QTRY_COMPARE(f.commands(u"send"_s).size(), sendsBefore + 1);

        // A second press on the same stale copy, and a Discard of it, change nothing and send nothing.
        const QString error = draftColumn(f, shown.id, u"error"_s);
        f.inbox.requestConfirm(shown);
        f.inbox.confirmSend();
        f.inbox.discardDraft(shown);
        QCOMPARE(draftColumn(f, shown.id, u"status"_s), finalStatus);
        QCOMPARE(draftColumn(f, shown.id, u"error"_s), error);
        // Commands reach the engine in order: once a later one has arrived, a second send would have too.
        f.manager.markRead(account, u"sentinel"_s);
        QTRY_VERIFY(
            f.commands(u"markRead"_s).contains(QJsonObject { { "cmd", "markRead" }, { "chatId", "sentinel" } }));
        QCOMPARE(f.commands(u"send"_s).size(), sendsBefore + (sendsFromDialog ? 1 : 0));
    }

    void failedDraftIsRetriedThroughTheSameConfirmation()
    {
        InboxFixture f;
        const Account account = f.addAccount(u"Sales"_s, Channel::WhatsApp, true);
        PendingDraft draft = pendingDraft(f, account.slug);
        QVERIFY(DraftQueries(f.db()).markDraftFailed(draft.id, u"no signal"_s) == true);
        f.dispatcher.refreshDrafts();
        draft = f.dispatcher.pendingDrafts().constFirst();
        QCOMPARE(draft.status, u"failed"_s);

        f.inbox.requestConfirm(draft);
        f.inbox.confirmSend();
        QTRY_COMPARE(f.commands(u"send"_s).size(), 1);
        QCOMPARE(f.commands(u"send"_s).constFirst().value(u"draftId"_s).toString(), draft.id);
        QTRY_COMPARE(draftColumn(f, draft.id, u"status"_s), u"sent"_s);
    }

    void draftOfAnAccountNoLongerInTheStoreFailsWithoutStartingAnEngine()
    {
        InboxFixture f;
        const PendingDraft draft = pendingDraft(f, u"gone"_s);
        f.inbox.requestConfirm(draft);
        f.inbox.confirmSend();

        QCOMPARE(draftColumn(f, draft.id, u"status"_s), u"failed"_s);
        QCOMPARE(draftColumn(f, draft.id, u"error"_s), u"Account gone is no longer connected"_s);
        QCOMPARE(f.dispatcher.pendingDrafts().constFirst().status, u"failed"_s);
        QVERIFY(f.fake.launches().isEmpty());
    }

    // Another program holds the write lock: Send and Discard leave the draft as it was, send nothing and say the
    // database is busy; the next press that is stored takes the message away.
    void approvalsBarUnderAHeldLockSaysBusyUntilAPressIsStored()
    {
        InboxFixture f;
        f.db().setBusyTimeout(100);
        const Account account = f.addAccount(u"Sales"_s, Channel::WhatsApp, true);
        const PendingDraft draft = pendingDraft(f, account.slug);
        const QString busy = u" failed: the database is busy (another program is writing)"_s;

        QVERIFY(f.database.engineExec(u"BEGIN IMMEDIATE;"_s));
        f.inbox.requestConfirm(draft);
        f.inbox.confirmSend();
        QCOMPARE(f.inbox.errorText(), u"Approving the draft"_s + busy);
        f.inbox.discardDraft(draft);
        QCOMPARE(f.inbox.errorText(), u"Rejecting the draft"_s + busy);
        QVERIFY(f.database.engineExec(u"COMMIT;"_s));
        QCOMPARE(draftColumn(f, draft.id, u"status"_s), u"pending"_s);
        QVERIFY(f.commands(u"send"_s).isEmpty());

        f.inbox.requestConfirm(draft);
        f.inbox.confirmSend();
        QCOMPARE(f.inbox.errorText(), QString());
        QTRY_COMPARE(draftColumn(f, draft.id, u"status"_s), u"sent"_s);
    }

    void listPressesUnderAHeldLock_data()
    {
        QTest::addColumn<QString>("action");
        for (const char* action : { "Archiving the conversation", "Changing the mute of the conversation",
                                    "Marking every conversation read", "Queueing the draft" })
            QTest::newRow(action) << QString::fromLatin1(action);
    }

    // Another program holds the write lock: a press on the list waits for it only briefly, stores nothing and says
    // the database is busy; the same press once the lock is free is stored.
    void listPressesUnderAHeldLock()
    {
        QFETCH(QString, action);
        InboxFixture f;
        const Account account = f.addAccount(u"Sales"_s, Channel::WhatsApp, true);
        f.addConversation(wa, account.slug, u"ada"_s, u"Ada"_s, 1000);
        f.reloadNow();
        // Unread after the opening read it.
        QVERIFY(f.database.engineExec(u"UPDATE unified_conversation SET unread=2;"_s));
        f.db().setBusyTimeout(100);
        // The compose sheet that asked shows the failure of its draft; the list's presses show theirs in the inbox.
        QString composeFailure;
        const auto press = [&] {
            const ContactRow contact = f.inbox.contacts().constFirst();
            if (action == u"Archiving the conversation"_s)
                f.inbox.toggleArchived(contact);
            else if (action == u"Changing the mute of the conversation"_s)
                f.inbox.toggleMuted(contact);
            else if (action == u"Marking every conversation read"_s)
                f.inbox.markAllRead();
            else
                composeFailure = f.inbox.composeNew(account, u"new-chat"_s, u"hello"_s).error();
        };
        const QString stored = u"SELECT (SELECT group_concat(id || unread || muted || (archived_at IS NULL)) "
                               "        FROM unified_conversation) "
                               "|| (SELECT COUNT(*) FROM outbound_draft);"_s;
        const std::optional<QString> before = f.database.engineScalar(stored);
        QVERIFY(before);

        QVERIFY(f.database.engineExec(u"BEGIN IMMEDIATE;"_s));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"LocalDB.Press: "_s + action + u" failed: .*"_s));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"InboxController.*"_s + action + u" failed"_s));
        press();
        QVERIFY(f.database.engineExec(u"COMMIT;"_s));
        QCOMPARE(action == u"Queueing the draft"_s ? composeFailure : f.inbox.errorText(),
                 action + u" failed: the database is busy (another program is writing)"_s);
        QCOMPARE(f.database.engineScalar(stored), before);

        press();
        QVERIFY(f.database.engineScalar(stored) != before);
        f.settle();
    }

    void discardRejectsAndCancelChangesNothing()
    {
        InboxFixture f;
        const PendingDraft draft = pendingDraft(f, u"sales"_s);
        f.inbox.requestConfirm(draft);
        f.inbox.cancelConfirm();
        QCOMPARE(f.inbox.confirmDraft(), std::nullopt);
        QCOMPARE(draftColumn(f, draft.id, u"status"_s), u"pending"_s);

        f.inbox.discardDraft(draft);
        QCOMPARE(draftColumn(f, draft.id, u"status"_s), u"rejected"_s);
        QVERIFY(f.dispatcher.pendingDrafts().isEmpty());
    }

    void composeQueuesADraftAndOpensTheNewConversation_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<QString>("contactId");

        QTest::newRow("WhatsApp number") << int(Channel::WhatsApp) << "+1 (555) 123-4567" << personalContact;
        QTest::newRow("Telegram handle") << int(Channel::Telegram) << " \t@ada_l \t"
                                         << "ct:TELEGRAM:@ada_l";
    }

    void composeQueuesADraftAndOpensTheNewConversation()
    {
        QFETCH(int, channel);
        QFETCH(QString, recipient);
        QFETCH(QString, contactId);

        InboxFixture f;
        const Account account = f.addAccount(u"Ops"_s, Channel(channel));
        f.addConversation(wa, u"a"_s, u"someone"_s, u"Someone"_s, f.scheduler.nowMs() + 1);
        f.reloadNow();

        f.inbox.setShowCompose(true);
        f.inbox.compose()->setRecipient(recipient);
        f.inbox.compose()->setMessage(u"Hello there"_s);
        QSignalSpy reloads(&f.inbox, &InboxController::reloadCompleted);
        QVERIFY(f.inbox.compose()->queueDraft());
        QVERIFY(!f.inbox.showCompose());

        QVERIFY(reloads.wait(TestWait::timeoutMs));
        QCOMPARE(f.inbox.selectedId(), std::optional<QString>(contactId));
        QCOMPARE(f.dispatcher.pendingDrafts().size(), 1);
        const PendingDraft draft = f.dispatcher.pendingDrafts().constFirst();
        QCOMPARE(u"ct:"_s + draft.channel + u':' + draft.externalId, contactId);
        QCOMPARE(draft.accountId, account.slug);
        QCOMPARE(draft.source, u"compose"_s);
        QCOMPARE(draft.status, u"pending"_s);
        QCOMPARE(draft.title, WAName::trimBlanks(recipient));
    }

    void paletteActionsCloseThePaletteAndAct()
    {
        InboxFixture f;
        f.addConversation(wa, u"a"_s, u"first"_s, u"First"_s, 3000, 2);
        f.addConversation(wa, u"a"_s, u"second"_s, u"Second"_s, 2000, 1);
        f.reloadNow();
        QSignalSpy reloads(&f.inbox, &InboxController::reloadCompleted);

        f.inbox.setShowPalette(true);
        f.inbox.palette()->setQuery(u"sec"_s);
        f.inbox.palette()->runHighlighted();
        QVERIFY(!f.inbox.showPalette());
        QVERIFY(reloads.wait(TestWait::timeoutMs));
        QCOMPARE(f.inbox.selectedId(), std::optional<QString>(u"ct:WHATSAPP:second"_s));

        f.inbox.setShowPalette(true);
        f.inbox.runPaletteAction(PaletteAction::muteCurrent);
        QVERIFY(!f.inbox.showPalette());
        // Opening a contact marked it read and raised a revision: this one waits for the interval.
        QVERIFY(f.waitForRevisionReload(reloads));
        QVERIFY(f.inbox.selected()->isMuted);
        f.inbox.runPaletteAction(PaletteAction::muteCurrent);
        QVERIFY(f.waitForRevisionReload(reloads));
        QVERIFY(!f.inbox.selected()->isMuted);

        f.inbox.runPaletteAction(PaletteAction::toggleCRM);
        QVERIFY(!f.inbox.showCRM());

        // Archiving clears the selection; the reload the revision causes opens the first contact left.
        f.inbox.runPaletteAction(PaletteAction::archiveCurrent);
        QCOMPARE(f.inbox.selectedId(), std::nullopt);
        QVERIFY(f.inbox.thread()->rows().isEmpty() && f.inbox.notes().isEmpty());
        QCOMPARE(f.manager.openContactId(), std::nullopt);
        QVERIFY(f.waitForRevisionReload(reloads));
        QCOMPARE(InboxFixture::ids(f.inbox.contacts()), QStringList({ u"ct:WHATSAPP:first"_s }));
        QCOMPARE(f.inbox.selectedId(), std::optional<QString>(u"ct:WHATSAPP:first"_s));

        f.database.engineExec(u"UPDATE unified_conversation SET unread=5"_s);
        f.inbox.runPaletteAction(PaletteAction::markAllRead);
        QTRY_COMPARE(f.manager.unreadTotal(), 0);
        QCOMPARE(
            f.database.engineScalar(u"SELECT unread FROM unified_conversation WHERE contact_id='ct:WHATSAPP:second'"_s),
            std::optional<QString>(u"5"_s));
    }

    void paletteFallbackContactsOpen()
    {
        InboxFixture f;
        const QString ada = f.addConversation(wa, u"a"_s, u"ada"_s, u"Ada"_s, 3000, 0);
        f.addConversation(wa, u"a"_s, u"bo"_s, u"Bo"_s, 2000, 0);
        f.inbox.setFilter(InboxFilter::needsMe);
        f.reloadNow();
        QVERIFY(f.inbox.contacts().isEmpty());

        // Nothing needs the user: the palette offers every contact instead, and opening one shows it among all of them.
        QSignalSpy fallback(&f.inbox, &InboxController::paletteContactsChanged);
        f.inbox.setShowPalette(true);
        QVERIFY(fallback.wait(TestWait::timeoutMs));
        QCOMPARE(f.inbox.palette()->items().size(), 4);
        f.inbox.palette()->setQuery(u"ada"_s);
        f.inbox.palette()->runHighlighted();
        f.settle();
        QCOMPARE(f.inbox.filter(), InboxFilter::all);
        QCOMPARE(f.inbox.selectedId(), std::optional<QString>(u"ct:WHATSAPP:ada"_s));
        QCOMPARE(f.inbox.selected().value_or(ContactRow()).name, u"Ada"_s);
        QCOMPARE(f.inbox.thread()->contact().id, u"ct:WHATSAPP:ada"_s);
        Q_UNUSED(ada);
    }

    void listRowActionsFollowTheView()
    {
        InboxFixture f;
        f.addConversation(wa, u"a"_s, u"first"_s, u"First"_s, 3000);
        f.addConversation(wa, u"a"_s, u"second"_s, u"Second"_s, 2000, 3);
        f.reloadNow();
        QSignalSpy reloads(&f.inbox, &InboxController::reloadCompleted);

        // Mark read on another contact's row reads it without opening it, and the list follows.
        QCOMPARE(f.inbox.contacts().at(1).unread, 3);
        f.inbox.markReadFromList(f.inbox.contacts().at(1));
        QVERIFY(reloads.wait(TestWait::timeoutMs));
        QCOMPARE(f.inbox.contacts().at(1).unread, 0);
        QCOMPARE(f.inbox.selectedId(), std::optional<QString>(u"ct:WHATSAPP:first"_s));

        // Archiving another contact leaves the selection alone.
        f.inbox.toggleArchived(f.inbox.contacts().at(1));
        QVERIFY(f.waitForRevisionReload(reloads));
        QCOMPARE(f.inbox.selectedId(), std::optional<QString>(u"ct:WHATSAPP:first"_s));

        // In the Archived view the same action unarchives.
        f.inbox.setFilter(InboxFilter::archived);
        QVERIFY(reloads.wait(TestWait::timeoutMs));
        QCOMPARE(InboxFixture::ids(f.inbox.contacts()), QStringList({ u"ct:WHATSAPP:second"_s }));
        f.inbox.toggleArchived(f.inbox.contacts().constFirst());
        QVERIFY(f.waitForRevisionReload(reloads));
        QVERIFY(f.inbox.contacts().isEmpty());
        QCOMPARE(f.inbox.selectedId(), std::nullopt);
    }

    // A write the database refuses leaves the selection as it was and says why until dismissed.
    void refusedListActionShowsWhyUntilDismissed()
    {
        InboxFixture f;
        f.addConversation(wa, u"a"_s, u"first"_s, u"First"_s, 3000);
        f.reloadNow();
        QSignalSpy errors(&f.inbox, &InboxController::errorTextChanged);

        f.database.engineExec(u"CREATE TRIGGER refuse BEFORE UPDATE ON unified_conversation "
                              "BEGIN SELECT RAISE(ABORT, 'disk full'); END;"_s);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"LocalDB.run step failed .*disk full.*"_s));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"InboxController.toggleArchived: .*disk full"_s));
        f.inbox.toggleArchived(f.inbox.contacts().constFirst());
        QCOMPARE(f.inbox.errorText(), u"Archiving the conversation failed: disk full"_s);
        QCOMPARE(f.inbox.selectedId(), std::optional<QString>(u"ct:WHATSAPP:first"_s));
        QCOMPARE(errors.count(), 1);

        f.inbox.dismissError();
        QCOMPARE(f.inbox.errorText(), QString());
    }

    // A new message whose contact the database refused queues no draft to a conversation without its contact.
    void refusedContactOfANewMessageQueuesNothing()
    {
        InboxFixture f;
        const Account account = f.addAccount(u"Sales"_s, Channel::WhatsApp, true);
        f.database.engineExec(u"CREATE TRIGGER refuse BEFORE INSERT ON contact "
                              "BEGIN SELECT RAISE(ABORT, 'disk full'); END;"_s);
        QCOMPARE(f.inbox.composeNew(account, u"+1 555 123 4567"_s, u"hello"_s).error(),
                 u"Storing the contact failed: disk full"_s);
        QCOMPARE(f.database.engineScalar(u"SELECT COUNT(*) FROM outbound_draft;"_s), std::optional(u"0"_s));
    }

    void moveSelectionClampsToTheVisibleList()
    {
        InboxFixture f;
        for (int i = 0; i < 3; ++i)
            f.addConversation(wa, u"a"_s, QString::number(i), QString::number(i), 3000 - i);
        f.reloadNow();

        f.inbox.setSelectedId(std::nullopt);
        f.inbox.moveSelection(+1);
        QCOMPARE(f.inbox.selectedId(), std::optional<QString>(u"ct:WHATSAPP:1"_s));
        f.inbox.moveSelection(+5);
        QCOMPARE(f.inbox.selectedId(), std::optional<QString>(u"ct:WHATSAPP:2"_s));
        f.inbox.moveSelection(+1);
        QCOMPARE(f.inbox.selectedId(), std::optional<QString>(u"ct:WHATSAPP:2"_s));
        f.inbox.moveSelection(-9);
        QCOMPARE(f.inbox.selectedId(), std::optional<QString>(u"ct:WHATSAPP:0"_s));

        f.inbox.setChannelFilter(u"EMAIL"_s);
        f.inbox.moveSelection(+1);
        QCOMPARE(f.inbox.selectedId(), std::optional<QString>(u"ct:WHATSAPP:0"_s));
        QVERIFY(f.inbox.plainKeysMoveSelection());
        f.inbox.thread()->setComposerEditing(true);
        QVERIFY(!f.inbox.plainKeysMoveSelection());
    }

    void notesKeepTheirTextAndSkipBlanks()
    {
        InboxFixture f;
        f.addConversation(wa, u"a"_s, u"ada"_s, u"Ada"_s, 1000);
        f.reloadNow();

        QVERIFY(f.inbox.addNote(u" \t "_s).ok());
        QVERIFY(f.inbox.notes().isEmpty());
        QVERIFY(f.inbox.addNote(u"  call back\n"_s).ok());
        QCOMPARE(f.inbox.notes().size(), 1);
        QCOMPARE(f.inbox.notes().constFirst().body, u"  call back\n"_s);

        // Another program holds the write lock: the note waits only as long as a press, is not stored, and says
        // why; once the lock is free the same note is stored.
        f.db().setBusyTimeout(100);
        QVERIFY(f.database.engineExec(u"BEGIN IMMEDIATE;"_s));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"LocalDB.Press: Saving the note failed: .*"_s));
        QCOMPARE(f.inbox.addNote(u"later"_s).error(),
                 u"Saving the note failed: the database is busy (another program is writing)"_s);
        QVERIFY(f.database.engineExec(u"COMMIT;"_s));
        QCOMPARE(f.inbox.notes().size(), 1);
        QVERIFY(f.inbox.addNote(u"later"_s).ok());
        QCOMPARE(f.inbox.notes().size(), 2);
    }
};

PAVONET_TEST_CLASS(TestInboxControllerActions)
} // namespace TestInboxControllerActionsFile
#include "TestInboxControllerActions.moc"
