#include "inbox/InboxController.h"

#include "InboxFixture.h"
#include "TestRegistry.h"
#include "db/WAName.h"
#include "inbox/CommandPaletteModel.h"
#include "inbox/ComposeController.h"

#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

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
    const QString conversation = f.db().ensureConversation(wa, slug, personal, title);
    f.db().queueDraft(conversation, u"see you at 5"_s, u"compose"_s);
    f.manager.refreshDrafts();
    return f.manager.pendingDrafts().value(0);
}
} // namespace

class TestInboxControllerActions final : public QObject
{
    Q_OBJECT

private slots:
    void sendGoesToTheReplyTargetsEngineOrSaysWhyNot_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("conversationAccount");
        QTest::addColumn<bool>("engineRuns");
        QTest::addColumn<QString>("composer");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("sent");

        QTest::newRow("sent, trimmed") << wa << "sales" << true << "  hello\n"
                                       << "" << true;
        QTest::newRow("only blanks and line breaks") << wa << "sales" << true << " \n\t "
                                                     << "" << false;
        QTest::newRow("no conversation on the reply channel") << "SLACK"
                                                              << "sales" << true << "hello"
                                                              << "No SL conversation for this contact" << false;
        QTest::newRow("account no longer in the store") << wa << "gone" << true << "hello"
                                                        << "Account gone is not connected" << false;
        QTest::newRow("engine not running") << wa << "sales" << false << "hello"
                                            << "Account sales is not connected" << false;
    }

    void sendGoesToTheReplyTargetsEngineOrSaysWhyNot()
    {
        QFETCH(QString, platform);
        QFETCH(QString, conversationAccount);
        QFETCH(bool, engineRuns);
        QFETCH(QString, composer);
        QFETCH(QString, error);
        QFETCH(bool, sent);

        InboxFixture f;
        f.addAccount(u"Sales"_s, Channel::WhatsApp, engineRuns);
        f.addConversation(wa, conversationAccount, personal, u"Ada"_s, 1000);
        f.reloadNow();
        f.inbox.setReplyPlatform(platform);
        f.inbox.setComposer(composer);
        f.inbox.setSendError(u"an older error"_s);

        f.inbox.send();

        if (sent) {
            QTRY_COMPARE(f.commands(u"send"_s, u"sales"_s).size(), 1);
            const QJsonObject command = f.commands(u"send"_s).constFirst();
            QCOMPARE(command.value(u"chatId"_s).toString(), personal);
            QCOMPARE(command.value(u"text"_s).toString(), u"hello"_s);
            QVERIFY(!command.contains(u"draftId"_s));
            QCOMPARE(f.inbox.composer(), QString());
            QCOMPARE(f.inbox.sendError(), std::nullopt);
            QCOMPARE(QSettings().value(InboxController::replyPlatformKeyPrefix + personalContact).toString(), wa);
        } else {
            QCOMPARE(f.inbox.composer(), composer);
            QCOMPARE(f.inbox.sendError().value_or(QString()), error.isEmpty() ? u"an older error"_s : error);
        }
    }

    void replyChannelIsRememberedOnlyWhenTheContactHasIt()
    {
        InboxFixture f;
        f.addConversation(wa, u"a"_s, u"ada"_s, u"Ada"_s, 2000);
        f.addConversation(u"TELEGRAM"_s, u"t"_s, u"ada"_s, u"Ada"_s, 1000);
        // Both conversations belong to the same contact only when their channels share it: link the second.
        f.database.engineExec(
            u"UPDATE unified_conversation SET contact_id='ct:WHATSAPP:ada' WHERE channel='TELEGRAM';"_s);
        const QString key = InboxController::replyPlatformKeyPrefix + u"ct:WHATSAPP:ada"_s;
        QSettings().setValue(key, u"EMAIL"_s);
        f.reloadNow();

        // A stored channel the contact no longer has gives its first channel.
        const ContactRow contact = *f.inbox.selected();
        QCOMPARE(contact.platforms.size(), 2);
        QCOMPARE(f.inbox.replyPlatform(), contact.platforms.constFirst());

        const QVariant before = QSettings().value(key);
        f.inbox.setReplyPlatform(u"SLACK"_s);
        QCOMPARE(QSettings().value(key), before);
        f.inbox.setReplyPlatform(u"TELEGRAM"_s);
        QCOMPARE(QSettings().value(key).toString(), u"TELEGRAM"_s);
        QCOMPARE(f.inbox.preferredReplyPlatform(contact), u"TELEGRAM"_s);
    }

    void reactionGoesToTheMessagesOwnChatAndAccount_data()
    {
        QTest::addColumn<QString>("direction");
        QTest::addColumn<bool>("fromMe");
        QTest::newRow("inbound") << "IN" << false;
        QTest::newRow("outbound") << "OUT" << true;
        QTest::newRow("only OUT exactly is outbound") << "out" << false;
    }

    void reactionGoesToTheMessagesOwnChatAndAccount()
    {
        QFETCH(QString, direction);
        QFETCH(bool, fromMe);

        InboxFixture f;
        const Account alpha = f.addAccount(u"Alpha"_s, Channel::WhatsApp, true);
        const Account beta = f.addAccount(u"Beta"_s, Channel::WhatsApp, true);
        // The contact's newest WhatsApp chat is on alpha; the message was written in an older chat on beta that a
        // merge brought to the same contact.
        f.addConversation(wa, alpha.slug, u"111@s.whatsapp.net"_s, u"Ada"_s, 5000);
        const QString older = f.addConversation(wa, beta.slug, u"222@s.whatsapp.net"_s, u"Ada B"_s, 1000);
        f.database.engineExec(u"UPDATE unified_conversation SET contact_id='ct:WHATSAPP:111@s.whatsapp.net' "
                              "WHERE id='%1';"_s.arg(older));
        f.addMessage(older, u"wa:msg:3EB0AB"_s, 900, u"hi"_s, direction);
        f.reloadNow();
        QTRY_COMPARE(f.inbox.thread().size(), 1);

        f.inbox.reactToMessage(u"wa:msg:3EB0AB"_s, direction, wa, u"\U0001F44D"_s);

        QTRY_COMPARE(f.commands(u"react"_s).size(), 1);
        const QJsonObject expected { { "cmd", "react" },
                                     { "chatId", "222@s.whatsapp.net" },
                                     { "messageId", "3EB0AB" },
                                     { "fromMe", fromMe },
                                     { "emoji", u"\U0001F44D"_s } };
        QCOMPARE(f.commands(u"react"_s, beta.slug), QList<QJsonObject>({ expected }));
        QCOMPARE(f.database.engineScalar(u"SELECT reaction FROM unified_message WHERE id='wa:msg:3EB0AB'"_s),
                 std::optional<QString>(u"\U0001F44D"_s));
        QTRY_COMPARE(f.inbox.thread().constFirst().reaction, u"\U0001F44D"_s);
    }

    void reactionThatCannotBeWrittenStoresNothing()
    {
        InboxFixture f;
        const Account account = f.addAccount(u"Sales"_s);
        const QString chat = f.addConversation(wa, account.slug, personal, u"Ada"_s, 1000);
        f.addMessage(chat, u"wa:msg:M1"_s, 900, u"hi"_s);
        f.reloadNow();
        QTRY_COMPARE(f.inbox.thread().size(), 1);

        f.inbox.reactToMessage(u"wa:msg:M1"_s, u"IN"_s, wa, u"\u2764"_s);
        QCOMPARE(f.inbox.sendError(), std::optional<QString>(u"Account sales is not connected"_s));
        QCOMPARE(f.database.engineScalar(u"SELECT COALESCE(reaction,'') FROM unified_message WHERE id='wa:msg:M1'"_s),
                 std::optional<QString>(QString()));
    }

    void readReceiptsLoadMoreAndCallGoToTheWhatsAppChat()
    {
        InboxFixture f;
        const Account account = f.addAccount(u"Sales"_s, Channel::WhatsApp, true);
        f.addConversation(wa, account.slug, personal, u"Ada"_s, 1000, 4);
        // With a picture, the reload asks the engine for none: its answer would raise a revision of its own.
        f.database.engineExec(u"UPDATE contact SET avatar_path='/tmp/ada.jpg'"_s);
        QList<QUrl> opened;
        f.inbox.setUrlOpener([&opened](const QUrl& url) {
            opened << url;
            return true;
        });
        const qint64 revision = f.manager.inboxRevision();
        f.reloadNow();
        QCOMPARE(f.manager.inboxRevision(), revision);

        // Opening the contact marked it read here and on the service, without a revision of its own.
        QTRY_COMPARE(f.commands(u"markRead"_s).size(), 1);
        QCOMPARE(f.commands(u"markRead"_s).constFirst().value(u"chatId"_s).toString(), personal);

        f.inbox.loadMore();
        QTRY_COMPARE(f.commands(u"loadMore"_s).size(), 1);
        QCOMPARE(f.commands(u"loadMore"_s).constFirst().value(u"count"_s).toInt(), InboxController::loadMoreCount);

        f.inbox.callOnWhatsApp();
        QCOMPARE(opened, QList<QUrl>({ QUrl(u"https://wa.me/15551234567"_s) }));

        // A group chat has no number to call.
        f.database.engineExec(u"UPDATE unified_conversation SET external_id='120363-1@g.us'"_s);
        f.inbox.callOnWhatsApp();
        QCOMPARE(opened.size(), 1);

        // The engine gone: older history reports it.
        f.manager.stop(account);
        f.database.engineExec(u"UPDATE unified_conversation SET external_id='%1'"_s.arg(personal));
        f.inbox.loadMore();
        QCOMPARE(f.inbox.sendError(), std::optional<QString>(u"Account sales is not connected"_s));
    }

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
            QVERIFY(f.db().markDraft(shown.id, u"approved"_s));
            f.manager.refreshDrafts();
            QTRY_COMPARE(draftColumn(f, shown.id, u"status"_s), u"sent"_s);
        } else if (meanwhile == u"reject"_s) {
            QVERIFY(f.db().markDraft(shown.id, u"rejected"_s));
        } else if (meanwhile == u"fail"_s) {
            QVERIFY(f.db().markDraftFailed(shown.id, u"engine refused"_s));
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
        QVERIFY(f.db().markDraftFailed(draft.id, u"no signal"_s));
        f.manager.refreshDrafts();
        draft = f.manager.pendingDrafts().constFirst();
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
        QCOMPARE(f.manager.pendingDrafts().constFirst().status, u"failed"_s);
        QVERIFY(f.fake.launches().isEmpty());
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
        QVERIFY(f.manager.pendingDrafts().isEmpty());
    }

    void forwardQueuesAPendingDraftToTheTargetsNewestChat()
    {
        InboxFixture f;
        f.addConversation(wa, u"a"_s, u"old-chat"_s, u"Bo"_s, 1000);
        const QString newest = f.addConversation(u"TELEGRAM"_s, u"t"_s, u"new-chat"_s, u"Bo"_s, 2000);
        f.database.engineExec(
            u"UPDATE unified_conversation SET contact_id='ct:WHATSAPP:old-chat' WHERE id='%1';"_s.arg(newest));

        f.inbox.forwardAsDraft(u"ct:WHATSAPP:old-chat"_s, u"fwd text"_s);
        QCOMPARE(f.manager.pendingDrafts().size(), 1);
        const PendingDraft draft = f.manager.pendingDrafts().constFirst();
        QCOMPARE(draft.conversationId, newest);
        QCOMPARE(draft.source, u"forward"_s);
        QCOMPARE(draft.body, u"fwd text"_s);

        f.inbox.forwardAsDraft(u"ct:WHATSAPP:nobody"_s, u"lost"_s);
        QCOMPARE(f.manager.pendingDrafts().size(), 1);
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

        QVERIFY(reloads.wait());
        QCOMPARE(f.inbox.selectedId(), std::optional<QString>(contactId));
        QCOMPARE(f.manager.pendingDrafts().size(), 1);
        const PendingDraft draft = f.manager.pendingDrafts().constFirst();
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
        QVERIFY(reloads.wait());
        QCOMPARE(f.inbox.selectedId(), std::optional<QString>(u"ct:WHATSAPP:second"_s));

        f.inbox.setShowPalette(true);
        f.inbox.runPaletteAction(PaletteAction::muteCurrent);
        QVERIFY(!f.inbox.showPalette());
        QVERIFY(reloads.wait());
        QVERIFY(f.inbox.selected()->isMuted);
        f.inbox.runPaletteAction(PaletteAction::muteCurrent);
        QVERIFY(reloads.wait());
        QVERIFY(!f.inbox.selected()->isMuted);

        f.inbox.runPaletteAction(PaletteAction::toggleCRM);
        QVERIFY(!f.inbox.showCRM());

        // Archiving clears the selection; the reload the revision causes opens the first contact left.
        f.inbox.runPaletteAction(PaletteAction::archiveCurrent);
        QCOMPARE(f.inbox.selectedId(), std::nullopt);
        QVERIFY(f.inbox.thread().isEmpty() && f.inbox.notes().isEmpty());
        QCOMPARE(f.manager.openContactId(), std::nullopt);
        QVERIFY(reloads.wait());
        QCOMPARE(InboxFixture::ids(f.inbox.contacts()), QStringList({ u"ct:WHATSAPP:first"_s }));
        QCOMPARE(f.inbox.selectedId(), std::optional<QString>(u"ct:WHATSAPP:first"_s));

        f.database.engineExec(u"UPDATE unified_conversation SET unread=5"_s);
        f.inbox.runPaletteAction(PaletteAction::markAllRead);
        QCOMPARE(f.manager.unreadTotal(), 0);
        QCOMPARE(
            f.database.engineScalar(u"SELECT unread FROM unified_conversation WHERE contact_id='ct:WHATSAPP:second'"_s),
            std::optional<QString>(u"5"_s));
    }

    void listRowActionsFollowTheView()
    {
        InboxFixture f;
        f.addConversation(wa, u"a"_s, u"first"_s, u"First"_s, 3000);
        f.addConversation(wa, u"a"_s, u"second"_s, u"Second"_s, 2000);
        f.reloadNow();
        QSignalSpy reloads(&f.inbox, &InboxController::reloadCompleted);

        // Archiving another contact leaves the selection alone.
        f.inbox.toggleArchived(f.inbox.contacts().at(1));
        QVERIFY(reloads.wait());
        QCOMPARE(f.inbox.selectedId(), std::optional<QString>(u"ct:WHATSAPP:first"_s));

        // In the Archived view the same action unarchives.
        f.inbox.setFilter(InboxFilter::archived);
        QVERIFY(reloads.wait());
        QCOMPARE(InboxFixture::ids(f.inbox.contacts()), QStringList({ u"ct:WHATSAPP:second"_s }));
        f.inbox.toggleArchived(f.inbox.contacts().constFirst());
        QVERIFY(reloads.wait());
        QVERIFY(f.inbox.contacts().isEmpty());
        QCOMPARE(f.inbox.selectedId(), std::nullopt);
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
        f.inbox.setComposerEditing(true);
        QVERIFY(!f.inbox.plainKeysMoveSelection());
    }

    void notesKeepTheirTextAndSkipBlanks()
    {
        InboxFixture f;
        f.addConversation(wa, u"a"_s, u"ada"_s, u"Ada"_s, 1000);
        f.reloadNow();

        f.inbox.addNote(u" \t "_s);
        QVERIFY(f.inbox.notes().isEmpty());
        f.inbox.addNote(u"  call back\n"_s);
        QCOMPARE(f.inbox.notes().size(), 1);
        QCOMPARE(f.inbox.notes().constFirst().body, u"  call back\n"_s);
    }

    void deletedMessageLeavesTheThread()
    {
        InboxFixture f;
        const QString chat = f.addConversation(wa, u"a"_s, u"ada"_s, u"Ada"_s, 1000);
        f.addMessage(chat, u"wa:msg:A"_s, 900, u"keep"_s);
        f.addMessage(chat, u"wa:msg:B"_s, 950, u"drop"_s);
        f.reloadNow();
        QTRY_COMPARE(f.inbox.thread().size(), 2);

        f.inbox.deleteMessageLocal(u"wa:msg:B"_s);
        QTRY_COMPARE(f.inbox.thread().size(), 1);
        QCOMPARE(f.inbox.thread().constFirst().id, u"wa:msg:A"_s);
        QCOMPARE(f.inbox.forwardTargets(u"ct:WHATSAPP:ada"_s).size(), 0);
    }
};

PAVONET_TEST_CLASS(TestInboxControllerActions)
#include "TestInboxControllerActions.moc"
