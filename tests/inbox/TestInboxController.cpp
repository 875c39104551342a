#include "db/CRMQueries.h"
#include "inbox/CommandPaletteModel.h"
#include "inbox/InboxController.h"

#include "InboxFixture.h"
#include "TestRegistry.h"
#include "base/AppNotifications.h"
#include "inbox/thread/ThreadPaneController.h"

#include <QLocale>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

namespace TestInboxControllerFile {
namespace {
using namespace Qt::StringLiterals;

const QString wa = u"WHATSAPP"_s;

QStringList labels(const QList<InboxController::DateGroup>& groups)
{
    QStringList list;
    for (const InboxController::DateGroup& group : groups)
        list << group.label + u":"_s + InboxFixture::ids(group.rows).join(u',');
    return list;
}

QString staleness(const QList<InboxController::WebStaleness>& entries)
{
    QStringList list;
    for (const InboxController::WebStaleness& entry : entries)
        list << entry.channel + u"="_s + QString::number(entry.newest);
    return list.join(u' ');
}

// One contact ("old") behind 400 newer ones, the list read with `filter`.
void addBehindFourHundred(InboxFixture& f, const QString& name, InboxFilter filter)
{
    f.addConversation(wa, u"a"_s, u"old"_s, name, 1000, 1);
    for (int i = 0; i < 400; ++i)
        f.addConversation(wa, u"a"_s, u"c%1"_s.arg(i), u"Contact %1"_s.arg(i), 10'000 + i, 1);
    f.inbox.setFilter(filter);
    f.reloadNow();
}
} // namespace

class TestInboxController final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void firstReloadOpensTheNewestContact()
    {
        InboxFixture f;
        const QString older = f.addConversation(wa, u"acct"_s, u"111@s.whatsapp.net"_s, u"Older"_s, 1000, 2);
        const QString newest = f.addConversation(wa, u"acct"_s, u"222@s.whatsapp.net"_s, u"Newest"_s, 2000, 4);
        f.addMessage(newest, u"wa:msg:N1"_s, 1900, u"hello"_s);
        QVERIFY(CRMQueries(f.db()).addNote(u"ct:WHATSAPP:222@s.whatsapp.net"_s, u"likes tea"_s).ok());
        Q_UNUSED(older);

        f.reloadNow();

        QCOMPARE(f.inbox.selectedId(), std::optional<QString>(u"ct:WHATSAPP:222@s.whatsapp.net"_s));
        QCOMPARE(f.manager.openContactId(), f.inbox.selectedId());
        QTRY_COMPARE(f.inbox.thread()->rows().size(), 1);
        QCOMPARE(f.inbox.notes().size(), 1);
        // The conversation the inbox opens on is the one the user sees: it is read.
        QCOMPARE(f.database.engineScalar(u"SELECT unread FROM unified_conversation WHERE id='%1'"_s.arg(newest)),
                 std::optional<QString>(u"0"_s));
    }

    void visibleFollowsFiltersAndSort_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("everything, newest first") << ""
                                                  << ""
                                                  << "recent" << QStringList { "A", "B", "C", "D" };
        QTest::newRow("unread first, ties in reload order") << ""
                                                            << ""
                                                            << "unread" << QStringList { "B", "D", "A", "C" };
        QTest::newRow("WhatsApp only") << "WHATSAPP"
                                       << ""
                                       << "recent" << QStringList { "A", "C" };
        QTest::newRow("channel code matched exactly") << "whatsapp"
                                                      << ""
                                                      << "recent" << QStringList {};
        QTest::newRow("account b") << ""
                                   << "b"
                                   << "recent" << QStringList { "B", "C" };
        // C also talks on account c, but its account is the smallest of its conversations' accounts.
        QTest::newRow("account of a second conversation") << ""
                                                          << "c"
                                                          << "recent" << QStringList {};
        QTest::newRow("both filters and unread") << "EMAIL"
                                                 << "a"
                                                 << "unread" << QStringList { "D" };
    }

    void visibleFollowsFiltersAndSort()
    {
        QFETCH(QString, channel);
        QFETCH(QString, account);
        QFETCH(QString, sort);
        QFETCH(QStringList, expected);

        InboxFixture f;
        f.addConversation(wa, u"a"_s, u"A"_s, u"A"_s, 4000, 0);
        f.addConversation(u"TELEGRAM"_s, u"b"_s, u"B"_s, u"B"_s, 3000, 3);
        f.addConversation(wa, u"b"_s, u"C"_s, u"C"_s, 2000, 0);
        f.addConversation(wa, u"c"_s, u"C"_s, u"C"_s, 1500, 0);
        f.addConversation(u"EMAIL"_s, u"a"_s, u"D"_s, u"D"_s, 1000, 3);
        f.reloadNow();

        QSignalSpy reloads(&f.inbox, &InboxController::reloadCompleted);
        f.inbox.setChannelFilter(channel.isEmpty() ? std::nullopt : std::optional<QString>(channel));
        f.inbox.setAccountFilter(account.isEmpty() ? std::nullopt : std::optional<QString>(account));
        f.inbox.setSort(*InboxController::sortModeFromRawValue(sort));

        QStringList shown;
        for (const ContactRow& row : f.inbox.visible())
            shown << row.name;
        QCOMPARE(shown, expected);
        // These filters act on the loaded rows: nothing is read again.
        f.settle();
        QCOMPARE(reloads.size(), 0);
    }

    void dateGroupsNameDaysNewestFirstWithNoDateLast()
    {
        InboxFixture f;
        f.addConversation(wa, u"a"_s, u"undated"_s, u"U"_s, 0);
        f.addConversation(wa, u"a"_s, u"old"_s, u"O"_s, msAt(5, 8));
        f.addConversation(wa, u"a"_s, u"yesterday"_s, u"Y"_s, msAt(14, 9));
        f.addConversation(wa, u"a"_s, u"morning"_s, u"M"_s, msAt(15, 10), 5);
        f.addConversation(wa, u"a"_s, u"noon"_s, u"N"_s, msAt(15, 11));
        f.reloadNow();
        // Unread first puts the morning row ahead of noon's; within its day the list is by time again.
        f.inbox.setSort(InboxController::SortMode::unread);

        QCOMPARE(labels(f.inbox.visibleDateGroups()),
                 QStringList({ u"Today:ct:WHATSAPP:noon,ct:WHATSAPP:morning"_s, u"Yesterday:ct:WHATSAPP:yesterday"_s,
                               u"Jan 5, 2026:ct:WHATSAPP:old"_s, u"No date:ct:WHATSAPP:undated"_s }));

        // The clock decides what today is.
        f.scheduler.advance(24 * 3600 * 1000);
        QCOMPARE(f.inbox.visibleDateGroups().constFirst().label, u"Yesterday"_s);
    }

    void webStalenessNamesChannelsThatStoppedSyncing_data()
    {
        QTest::addColumn<QString>("channelFilter");
        QTest::addColumn<QString>("syncStatus"); // of the "bootstrap" source; empty for no row
        QTest::addColumn<qint64>("linkedInAge"); // ms before now of the newest LinkedIn conversation; -1 for none
        QTest::addColumn<qint64>("emailAge");
        QTest::addColumn<QString>("expected"); // channel=age pairs, ages relative to now

        const qint64 cutoff = InboxController::webStaleAfterMs;
        QTest::newRow("healthy and recent") << ""
                                            << "ok" << qint64(1000) << qint64(1000) << "";
        QTest::newRow("exactly two hours is not stale") << ""
                                                        << "" << qint64(-1) << cutoff << "";
        QTest::newRow("one ms more is") << ""
                                        << "" << qint64(-1) << cutoff + 1 << "EMAIL=" + QString::number(cutoff + 1);
        QTest::newRow("no messages while healthy") << ""
                                                   << "ok" << qint64(-1) << qint64(-1) << "";
        QTest::newRow("waiting for web in capitals")
            << ""
            << "WAITING_FOR_WEB" << qint64(1000) << qint64(1000) << "LINKEDIN=1000 EMAIL=1000";
        QTest::newRow("error without messages") << ""
                                                << "error" << qint64(-1) << qint64(-1) << "LINKEDIN=now EMAIL=now";
        QTest::newRow("WhatsApp filter") << "WHATSAPP"
                                         << "error" << cutoff * 2 << cutoff * 2 << "";
        QTest::newRow("e-mail filter") << "EMAIL"
                                       << "error" << qint64(1000) << qint64(1000) << "EMAIL=1000";
    }

    void webStalenessNamesChannelsThatStoppedSyncing()
    {
        QFETCH(QString, channelFilter);
        QFETCH(QString, syncStatus);
        QFETCH(qint64, linkedInAge);
        QFETCH(qint64, emailAge);
        QFETCH(QString, expected);

        InboxFixture f;
        const qint64 now = f.scheduler.nowMs();
        if (linkedInAge >= 0)
            f.addConversation(u"LINKEDIN"_s, u"li"_s, u"L"_s, u"L"_s, now - linkedInAge);
        if (emailAge >= 0)
            f.addConversation(u"EMAIL"_s, u"mail"_s, u"E"_s, u"E"_s, now - emailAge);
        if (!syncStatus.isEmpty())
            f.database.engineExec(
                u"INSERT INTO sync_health(source, status, updated_at) VALUES('bootstrap', '%1', 1);"_s.arg(syncStatus));
        f.reloadNow();
        f.inbox.setChannelFilter(channelFilter.isEmpty() ? std::nullopt : std::optional<QString>(channelFilter));

        QStringList expectedPairs;
        for (const QString& pair : expected.split(u' ', Qt::SkipEmptyParts)) {
            const QString channel = pair.section(u'=', 0, 0);
            const QString age = pair.section(u'=', 1);
            expectedPairs << channel + u"="_s + (age == u"now"_s ? u"0"_s : QString::number(now - age.toLongLong()));
        }
        QCOMPARE(staleness(f.inbox.activeWebStaleness()), expectedPairs.join(u' '));
    }

    void searchWaitsForAQuietQuarterSecondAndFoldsCaseAndAccents()
    {
        InboxFixture f;
        const QString jose = f.addConversation(wa, u"a"_s, u"jose"_s, u"José Álvarez"_s, 3000);
        const QString cafe = f.addConversation(wa, u"a"_s, u"cafe"_s, u"Bea"_s, 2000);
        f.addConversation(wa, u"a"_s, u"other"_s, u"Other"_s, 1000);
        f.addMessage(cafe, u"wa:msg:C1"_s, 1900, u"Meet at the CAFÉ?"_s);
        f.addMessage(jose, u"wa:msg:J1"_s, 2900, u"see you"_s);
        f.reloadNow();
        f.inbox.setSelectedId(u"ct:WHATSAPP:other"_s);

        QSignalSpy reloads(&f.inbox, &InboxController::reloadCompleted);
        f.inbox.setSearch(u"x"_s);
        f.scheduler.advance(200);
        f.inbox.setSearch(u"  jo"_s);
        f.scheduler.advance(200);
        f.inbox.setSearch(u"  jose\t"_s);
        f.scheduler.advance(249);
        f.settle();
        QCOMPARE(reloads.size(), 0);
        f.scheduler.advance(1);
        QVERIFY(reloads.wait(TestWait::timeoutMs));
        f.settle();
        QCOMPARE(reloads.size(), 1);
        QCOMPARE(InboxFixture::ids(f.inbox.contacts()), QStringList({ u"ct:WHATSAPP:jose"_s }));
        // A search keeps the selection although the selected contact is not among the matches.
        QCOMPARE(f.inbox.selectedId(), std::optional<QString>(u"ct:WHATSAPP:other"_s));

        // The latest message preview is searched too, and the message search lists the hit.
        f.inbox.setSearch(u"cafe"_s);
        f.scheduler.advance(InboxController::searchDebounceMs);
        QVERIFY(reloads.wait(TestWait::timeoutMs));
        QCOMPARE(InboxFixture::ids(f.inbox.contacts()), QStringList({ u"ct:WHATSAPP:cafe"_s }));
        QVERIFY(f.inbox.isSearching());

        f.inbox.setSearch(u"CAF"_s);
        f.scheduler.advance(InboxController::searchDebounceMs);
        QVERIFY(reloads.wait(TestWait::timeoutMs));
        QCOMPARE(f.inbox.messageHits().size(), 1);
        QCOMPARE(f.inbox.messageHits().constFirst().id, u"wa:msg:C1"_s);

        f.inbox.setSearch(QString());
        f.scheduler.advance(InboxController::searchDebounceMs);
        QVERIFY(reloads.wait(TestWait::timeoutMs));
        QCOMPARE(f.inbox.contacts().size(), 3);
        QVERIFY(f.inbox.messageHits().isEmpty());
    }

    // The search looks through every contact of the filter: behind 400 newer ones, the only match was left out of the
    // 300 read and the list said "No conversations match".
    void searchFindsAContactPastTheFirstThreeHundred_data()
    {
        QTest::addColumn<InboxFilter>("filter");
        QTest::newRow("all") << InboxFilter::all;
        QTest::newRow("needs me") << InboxFilter::needsMe;
    }

    void searchFindsAContactPastTheFirstThreeHundred()
    {
        QFETCH(InboxFilter, filter);
        InboxFixture f;
        addBehindFourHundred(f, u"Zoë Zimmer"_s, filter);
        QCOMPARE(f.inbox.contacts().size(), InboxController::contactLimit);
        const QStringList listed = InboxFixture::ids(f.inbox.contacts());

        QSignalSpy reloads(&f.inbox, &InboxController::reloadCompleted);
        f.inbox.setSearch(u"zoe"_s);
        f.scheduler.advance(InboxController::searchDebounceMs);
        QVERIFY(reloads.wait(TestWait::timeoutMs));
        QCOMPARE(InboxFixture::ids(f.inbox.contacts()), QStringList { u"ct:WHATSAPP:old"_s });
        // As many matches as the list holds, the newest first.
        f.inbox.setSearch(u"contact"_s);
        f.scheduler.advance(InboxController::searchDebounceMs);
        QVERIFY(reloads.wait(TestWait::timeoutMs));
        QCOMPARE(InboxFixture::ids(f.inbox.contacts()), listed);
    }

    // The palette finds a contact whose name holds what was typed also behind the 300 contacts it was given, as the
    // list would read it: the palette looked only through those 300 and listed no contact. Its query stays as typed
    // while the read runs, and the contact found opens.
    void paletteFindsAContactPastTheContactsItWasGiven_data()
    {
        QTest::addColumn<InboxFilter>("filter");
        QTest::newRow("the list's contacts") << InboxFilter::all;
        QTest::newRow("the list's, needs me") << InboxFilter::needsMe;
        QTest::newRow("the newest of all, the list being empty") << InboxFilter::archived;
    }

    void paletteFindsAContactPastTheContactsItWasGiven()
    {
        QFETCH(InboxFilter, filter);
        InboxFixture f;
        addBehindFourHundred(f, u"Quinn Zimmer"_s, filter);
        f.inbox.setShowPalette(true);
        CommandPaletteModel* palette = f.inbox.palette();
        QTRY_COMPARE(f.inbox.paletteContacts().size(), InboxController::contactLimit);
        const auto listed = [palette] {
            QStringList ids;
            for (const CommandPaletteModel::Item& item : palette->items()) {
                if (item.kind == CommandPaletteModel::ItemKind::contact)
                    ids << item.contact.id;
            }
            return ids;
        };
        for (const QString& typed : { u"z"_s, u"zi"_s, u"zim"_s })
            palette->setQuery(typed);
        QCOMPARE(palette->query(), u"zim"_s);
        QTRY_COMPARE(listed(), QStringList { u"ct:WHATSAPP:old"_s });
        // Typing on lists the contacts given until the read for the new text comes back.
        palette->setQuery(u"zimm"_s);
        QTRY_COMPARE(listed(), QStringList { u"ct:WHATSAPP:old"_s });
        palette->runHighlighted();
        QVERIFY(!f.inbox.showPalette());
        QTRY_COMPARE(f.inbox.selectedId(), std::optional<QString>(u"ct:WHATSAPP:old"_s));
        // It stays open past the list's 300 through the reads that follow, its being read among them.
        QTRY_COMPARE(f.database.engineScalar(u"SELECT unread FROM unified_conversation WHERE external_id='old';"_s),
                     std::optional<QString>(u"0"_s));
        QSignalSpy reloads(&f.inbox, &InboxController::reloadCompleted);
        f.inbox.reload();
        QVERIFY(reloads.wait(TestWait::timeoutMs));
        f.settle();
        QCOMPARE(f.inbox.filter(), InboxFilter::all);
        QCOMPARE(f.inbox.selectedId(), std::optional<QString>(u"ct:WHATSAPP:old"_s));
        QCOMPARE(f.inbox.thread()->contact().id, u"ct:WHATSAPP:old"_s);
    }

    void selectionSurvivesReloadsUntilItsContactLeavesTheList()
    {
        InboxFixture f;
        f.addConversation(wa, u"a"_s, u"first"_s, u"First"_s, 3000);
        const QString second = f.addConversation(wa, u"a"_s, u"second"_s, u"Second"_s, 2000);
        const QString third = f.addConversation(wa, u"a"_s, u"third"_s, u"Third"_s, 1000);
        f.reloadNow();
        f.inbox.setSelectedId(u"ct:WHATSAPP:second"_s);

        // An engine writes a newer message for the third contact: the list reorders, the selection stays.
        QSignalSpy reloads(&f.inbox, &InboxController::reloadCompleted);
        f.database.engineExec(u"UPDATE unified_conversation SET last_ts=9000 WHERE id='%1';"_s.arg(third));
        f.manager.bumpInboxRevision();
        QVERIFY(reloads.wait(TestWait::timeoutMs));
        QCOMPARE(f.inbox.contacts().constFirst().id, u"ct:WHATSAPP:third"_s);
        QCOMPARE(f.inbox.selectedId(), std::optional<QString>(u"ct:WHATSAPP:second"_s));

        // Archived elsewhere: the next reload opens the first contact.
        f.database.engineExec(u"UPDATE unified_conversation SET archived_at=1 WHERE id='%1';"_s.arg(second));
        f.manager.bumpInboxRevision();
        QVERIFY(f.waitForRevisionReload(reloads));
        QCOMPARE(f.inbox.selectedId(), std::optional<QString>(u"ct:WHATSAPP:third"_s));
    }

    void oneReloadPerTurnForBurstsOfRevisionsAndWorkspaceSwitches()
    {
        InboxFixture f;
        f.addConversation(wa, u"a"_s, u"first"_s, u"First"_s, 3000);
        f.reloadNow();
        f.settle();

        QSignalSpy reloads(&f.inbox, &InboxController::reloadCompleted);
        QSignalSpy threads(f.inbox.thread(), &ThreadPaneController::threadLoaded);
        for (int i = 0; i < 100; ++i)
            f.manager.bumpInboxRevision();
        AppNotifications::post(NotificationName::activeWorkspaceChanged, u"local"_s);
        QVERIFY(reloads.wait(TestWait::timeoutMs));
        f.settle();
        QCOMPARE(reloads.size(), 1);
        QCOMPARE(threads.size(), 1);
    }

    void revisionsDuringABurstReloadAFewTimesASecondAndTheLastAlways()
    {
        InboxFixture f;
        f.addConversation(wa, u"a"_s, u"first"_s, u"First"_s, 3000);
        f.reloadNow();
        QSignalSpy reloads(&f.inbox, &InboxController::reloadCompleted);
        QSignalSpy threads(f.inbox.thread(), &ThreadPaneController::threadLoaded);

        // The first revision after a quiet spell reloads the list and the open thread at once.
        f.addConversation(wa, u"a"_s, u"second"_s, u"Second"_s, 4000);
        f.manager.bumpInboxRevision();
        QVERIFY(reloads.wait(TestWait::timeoutMs));
        f.settle();
        QCOMPARE(reloads.size(), 1);
        QCOMPARE(threads.size(), 1);
        QCOMPARE(f.inbox.contacts().size(), 2);

        // The burst goes on, one revision per turn of the event loop, for less than the interval: nothing reloads...
        for (int i = 0; i < 20; ++i) {
            f.addConversation(wa, u"a"_s, u"burst%1"_s.arg(i), u"Burst %1"_s.arg(i), 5000 + i);
            f.manager.bumpInboxRevision();
            f.settle();
            f.scheduler.advance(InboxController::revisionReloadIntervalMs / 25);
        }
        QCOMPARE(reloads.size(), 1);
        QCOMPARE(threads.size(), 1);
        // ...until the interval has passed; then one reload shows the last of it.
        f.scheduler.advance(InboxController::revisionReloadIntervalMs);
        QVERIFY(reloads.wait(TestWait::timeoutMs));
        f.settle();
        QCOMPARE(reloads.size(), 2);
        QCOMPARE(threads.size(), 2);
        QCOMPARE(f.inbox.contacts().size(), 22);
        QCOMPARE(f.inbox.contacts().constFirst().id, u"ct:WHATSAPP:burst19"_s);

        // A quiet spell later the next revision reloads at once again.
        f.scheduler.advance(InboxController::revisionReloadIntervalMs);
        f.manager.bumpInboxRevision();
        QVERIFY(reloads.wait(TestWait::timeoutMs));
        QCOMPARE(reloads.size(), 3);
    }

    void everyWayOfOpeningAConversationMarksItRead_data()
    {
        QTest::addColumn<QString>("via");
        QTest::newRow("start") << "start";
        QTest::newRow("click") << "click";
        QTest::newRow("keyboard") << "keyboard";
        QTest::newRow("search hit") << "search";
        QTest::newRow("palette") << "palette";
        QTest::newRow("notification") << "notification";
    }

    // The database, the list row and WhatsApp all learn that it was read, whichever way it was opened.
    void everyWayOfOpeningAConversationMarksItRead()
    {
        QFETCH(QString, via);

        InboxFixture f;
        const Account account = f.addAccount(u"Sales"_s, Channel::WhatsApp, true);
        QTRY_VERIFY(f.manager.isRunning(account));
        const QString ann = f.addConversation(wa, account.slug, u"111@s.whatsapp.net"_s, u"Ann"_s, 4000, 2);
        const QString bob = f.addConversation(wa, account.slug, u"222@s.whatsapp.net"_s, u"Bob"_s, 3000, 3);
        f.addMessage(bob, u"wa:msg:B1"_s, 2900, u"the invoice"_s);
        const auto unread = [&f](const QString& conversation) {
            return f.database.engineScalar(u"SELECT unread FROM unified_conversation WHERE id='%1'"_s.arg(conversation))
                .value_or(QString());
        };
        const auto listedUnread = [&f](const QString& contactId) {
            for (const ContactRow& row : f.inbox.contacts()) {
                if (row.id == contactId)
                    return row.unread;
            }
            return -1;
        };

        f.reloadNow();
        QString conversation = ann;
        QString contactId = u"ct:WHATSAPP:111@s.whatsapp.net"_s;
        if (via != u"start"_s) {
            conversation = bob;
            contactId = u"ct:WHATSAPP:222@s.whatsapp.net"_s;
            QCOMPARE(unread(bob), u"3"_s);
            if (via == u"click"_s) {
                f.inbox.setSelectedId(contactId);
            } else if (via == u"keyboard"_s) {
                f.inbox.moveSelection(1);
            } else if (via == u"search"_s) {
                MessageHit hit;
                hit.id = u"wa:msg:B1"_s;
                hit.contactId = contactId;
                f.inbox.openMessageHit(hit);
            } else if (via == u"palette"_s) {
                f.inbox.openContactFromPalette(contactId);
            } else {
                AppNotifications::post(NotificationName::openConversation, contactId);
            }
        }

        QTRY_COMPARE_WITH_TIMEOUT(f.inbox.thread()->contact().id, contactId, TestWait::timeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(unread(conversation), u"0"_s, TestWait::timeoutMs);
        // The list follows the database without waiting for some later change.
        f.settle();
        f.scheduler.advance(InboxController::revisionReloadIntervalMs);
        QTRY_COMPARE_WITH_TIMEOUT(listedUnread(contactId), 0, TestWait::timeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!f.commands(u"markRead"_s).isEmpty(), TestWait::timeoutMs);
        QCOMPARE(f.commands(u"markRead"_s).constLast().value(u"chatId"_s).toString(), contactId.section(u':', 2));
        f.settle();
    }

    void aContactStandingInForOneThatLeftTheListIsNotMarkedRead()
    {
        InboxFixture f;
        const Account account = f.addAccount(u"Sales"_s, Channel::WhatsApp, true);
        QTRY_VERIFY(f.manager.isRunning(account));
        const QString ann = f.addConversation(wa, account.slug, u"111@s.whatsapp.net"_s, u"Ann"_s, 4000, 2);
        const QString bob = f.addConversation(wa, account.slug, u"222@s.whatsapp.net"_s, u"Bob"_s, 3000, 3);
        const QString cid = f.addConversation(wa, account.slug, u"333@s.whatsapp.net"_s, u"Cid"_s, 2000, 1);
        const auto unread = [&f](const QString& conversation) {
            return f.database.engineScalar(u"SELECT unread FROM unified_conversation WHERE id='%1'"_s.arg(conversation))
                .value_or(QString());
        };
        f.reloadNow();
        QCOMPARE(unread(ann), u"0"_s);
        QTRY_COMPARE(f.commands(u"markRead"_s).size(), 1);

        // The open contact leaves the list (a flood pushes it out, or it is archived elsewhere): the inbox falls back
        // to the first contact without a read receipt, and the engine is told nothing.
        QSignalSpy reloads(&f.inbox, &InboxController::reloadCompleted);
        f.database.engineExec(u"UPDATE unified_conversation SET archived_at=1 WHERE id='%1';"_s.arg(ann));
        f.manager.bumpInboxRevision();
        QVERIFY(f.waitForRevisionReload(reloads));
        QCOMPARE(f.inbox.selectedId(), std::optional<QString>(u"ct:WHATSAPP:222@s.whatsapp.net"_s));
        QCOMPARE(f.inbox.thread()->contact().id, u"ct:WHATSAPP:222@s.whatsapp.net"_s);
        QCOMPARE(unread(bob), u"3"_s);

        // Picking the conversation the inbox opened makes it the user's: now it is read, here and on WhatsApp.
        f.inbox.setSelectedId(u"ct:WHATSAPP:222@s.whatsapp.net"_s);
        QCOMPARE(unread(bob), u"0"_s);
        f.inbox.moveSelection(1);
        QCOMPARE(unread(cid), u"0"_s);
        // Commands reach the engine in order: once the last is there, an earlier one would be too.
        QTRY_COMPARE(f.commands(u"markRead"_s).size(), 3);
        QCOMPARE(f.commands(u"markRead"_s).at(1).value(u"chatId"_s).toString(), u"222@s.whatsapp.net"_s);
        QCOMPARE(f.commands(u"markRead"_s).at(2).value(u"chatId"_s).toString(), u"333@s.whatsapp.net"_s);
    }

    void aSelectionAskedForDuringAReadWaitsForAReadThatListsIt_data()
    {
        QTest::addColumn<QString>("via");
        QTest::addColumn<QString>("filter");
        QTest::newRow("open conversation, read running") << "notification"
                                                         << "all";
        QTest::newRow("compose, read running") << "compose"
                                               << "all";
        QTest::newRow("open conversation, chip leaves it out") << "notification"
                                                               << "needsMe";
        QTest::newRow("compose, chip leaves it out") << "compose"
                                                     << "needsMe";
    }

    void aSelectionAskedForDuringAReadWaitsForAReadThatListsIt()
    {
        QFETCH(QString, via);
        QFETCH(QString, filter);

        InboxFixture f;
        const Account telegram = f.addAccount(u"Chats"_s, Channel::Telegram);
        f.addConversation(wa, u"a"_s, u"old"_s, u"Old"_s, 3000, 1);
        f.inbox.setFilter(filter == u"needsMe"_s ? InboxFilter::needsMe : InboxFilter::all);
        f.reloadNow();

        // A read runs: it has read the file, its result is not applied yet.
        f.inbox.reload();
        QThreadPool::globalInstance()->waitForDone();
        const QString target = u"ct:TELEGRAM:tia"_s;
        if (via == u"notification"_s) {
            // An engine stored the conversation that a notification now opens.
            f.addConversation(u"TELEGRAM"_s, telegram.slug, u"tia"_s, u"Tia"_s, 1000, 0);
            AppNotifications::post(NotificationName::openConversation, target);
        } else {
            QVERIFY(f.inbox.composeNew(telegram, u" tia "_s, u"hello"_s).ok());
        }
        f.settle();

        QCOMPARE(f.inbox.selectedId(), std::optional<QString>(target));
        QCOMPARE(f.inbox.filter(), InboxFilter::all);
        QVERIFY(f.inbox.selected().has_value());
        QCOMPARE(f.inbox.thread()->contact().id, target);
        QCOMPARE(f.inbox.thread()->replyPlatform(), u"TELEGRAM"_s);
        QCOMPARE(f.manager.openContactId(), std::optional<QString>(target));
    }

    void theNewestReadStaysShown()
    {
        InboxFixture f;
        const QString gone = f.addConversation(wa, u"a"_s, u"gone"_s, u"Gone"_s, 3000);
        f.addConversation(wa, u"a"_s, u"kept"_s, u"Kept"_s, 2000);
        f.reloadNow();
        f.settle();

        QSignalSpy reloads(&f.inbox, &InboxController::reloadCompleted);
        f.inbox.reload();
        f.database.engineExec(u"UPDATE unified_conversation SET deleted_at=1 WHERE id='%1';"_s.arg(gone));
        f.inbox.reload();
        f.inbox.reload();
        f.settle();
        // The second and third requests share the one read that waits for the first to end.
        QCOMPARE(reloads.size(), 2);
        QCOMPARE(InboxFixture::ids(f.inbox.contacts()), QStringList({ u"ct:WHATSAPP:kept"_s }));
    }

    void threadFollowsTheListedSelectionOneWay()
    {
        InboxFixture f;
        const QString ada = f.addConversation(wa, u"a"_s, u"ada"_s, u"Ada"_s, 3000, 2);
        f.addMessage(ada, u"wa:msg:1"_s, 1000, u"hello"_s);
        f.addMessage(ada, u"wa:msg:2"_s, 2000, u"how are you"_s, u"OUT"_s);
        f.reloadNow();
        ThreadPaneController* thread = f.inbox.thread();
        QCOMPARE(thread->contact().id, u"ct:WHATSAPP:ada"_s);
        QCOMPARE(thread->threadMessages().size(), 2);
        QVERIFY(thread->items().constFirst().isDate());
        QCOMPARE(thread->readableThreadText(), u"Ada: hello\nYou: how are you"_s);
        // The only contact has nobody to forward to.
        QVERIFY(thread->forwardTargets().isEmpty());
        QCOMPARE(f.inbox.forwardTargets(u"ct:WHATSAPP:ada"_s).size(), 0);

        // A list reload that changes nothing in the thread neither reads nor rebuilds it; a new contact in the list
        // becomes a forward target.
        QSignalSpy loaded(thread, &ThreadPaneController::threadLoaded);
        QSignalSpy items(thread, &ThreadPaneController::itemsChanged);
        f.addConversation(wa, u"a"_s, u"bo"_s, u"Bo"_s, 1000);
        f.reloadNow();
        QCOMPARE(loaded.size(), 0);
        QCOMPARE(items.size(), 0);
        QCOMPARE(InboxFixture::ids(thread->forwardTargets()), QStringList({ u"ct:WHATSAPP:bo"_s }));

        // A message ingested later reaches the thread with the engines' revision.
        f.addMessage(ada, u"wa:msg:3"_s, 2500, u"fine"_s);
        f.manager.bumpInboxRevision();
        // Opening Ada marked her read and raised a revision of its own: this one waits for the interval.
        f.scheduler.advance(InboxController::revisionReloadIntervalMs);
        QTRY_COMPARE(thread->threadMessages().size(), 3);
        f.settle();

        // A search that leaves the selected contact out keeps the thread; no selection closes it.
        f.inbox.setSearch(u"bo"_s);
        f.scheduler.advance(InboxController::searchDebounceMs);
        QTRY_COMPARE(f.inbox.contacts().size(), 1);
        QCOMPARE(thread->contact().id, u"ct:WHATSAPP:ada"_s);
        f.inbox.setSelectedId(std::nullopt);
        QVERIFY(!thread->hasContact());
        QVERIFY(thread->rows().isEmpty());
        f.settle();
    }

    void threadAsksForTheInspectorAndItsComposerHoldsThePlainKeys()
    {
        InboxFixture f;
        f.addConversation(wa, u"a"_s, u"ada"_s, u"Ada"_s, 1000);
        f.reloadNow();

        QVERIFY(f.inbox.showCRM());
        f.inbox.thread()->toggleCRM();
        QVERIFY(!f.inbox.showCRM());
        f.inbox.thread()->toggleCRM();
        QVERIFY(f.inbox.showCRM());

        QVERIFY(f.inbox.plainKeysMoveSelection());
        f.inbox.thread()->setComposerFocused(true);
        QVERIFY(!f.inbox.plainKeysMoveSelection());
        f.inbox.thread()->setComposerFocused(false);
        f.inbox.setShowPalette(true);
        QVERIFY(!f.inbox.plainKeysMoveSelection());
        f.inbox.setShowPalette(false);
        f.settle();
    }

    void messageHitOpensItsContactAndJumps()
    {
        InboxFixture f;
        f.addConversation(wa, u"a"_s, u"first"_s, u"First"_s, 3000);
        const QString second = f.addConversation(wa, u"a"_s, u"second"_s, u"Second"_s, 2000);
        f.addMessage(second, u"wa:msg:S1"_s, 1900, u"the hit"_s);
        f.reloadNow();

        MessageHit hit;
        hit.id = u"wa:msg:S1"_s;
        hit.contactId = u"ct:WHATSAPP:second"_s;
        f.inbox.openMessageHit(hit);
        QCOMPARE(f.inbox.selectedId(), std::optional<QString>(hit.contactId));
        QCOMPARE(f.inbox.thread()->contact().id, hit.contactId);
        QCOMPARE(f.inbox.thread()->jumpMsgId(), std::optional<QString>(hit.id));
        QTRY_COMPARE(f.inbox.thread()->rows().size(), 1);
        f.settle();

        // A hit whose contact the search leaves out of the list opens that conversation all the same, and it stays
        // open while the search lasts.
        const QString third = f.addConversation(wa, u"a"_s, u"third"_s, u"Third"_s, 1000, 2);
        f.addMessage(third, u"wa:msg:T1"_s, 900, u"invoice attached"_s);
        f.addMessage(third, u"wa:msg:T2"_s, 950, u"thanks"_s);
        QSignalSpy reloads(&f.inbox, &InboxController::reloadCompleted);
        f.inbox.setSearch(u"invoice"_s);
        f.scheduler.advance(InboxController::searchDebounceMs);
        QVERIFY(reloads.wait(TestWait::timeoutMs));
        QVERIFY(f.inbox.contacts().isEmpty());
        QCOMPARE(f.inbox.messageHits().size(), 1);
        f.inbox.openMessageHit(f.inbox.messageHits().constFirst());
        QCOMPARE(f.inbox.selected().value_or(ContactRow()).id, u"ct:WHATSAPP:third"_s);
        QCOMPARE(f.inbox.selected()->name, u"Third"_s);
        QCOMPARE(f.inbox.thread()->contact().id, u"ct:WHATSAPP:third"_s);
        QCOMPARE(f.inbox.thread()->jumpMsgId(), std::optional<QString>(u"wa:msg:T1"_s));
        QTRY_COMPARE(f.inbox.thread()->rows().size(), 2);
        QCOMPARE(f.database.engineScalar(u"SELECT unread FROM unified_conversation WHERE id='%1'"_s.arg(third)),
                 std::optional<QString>(u"0"_s));
        f.manager.bumpInboxRevision();
        QVERIFY(f.waitForRevisionReload(reloads));
        QCOMPARE(f.inbox.selected().value_or(ContactRow()).id, u"ct:WHATSAPP:third"_s);
        QCOMPARE(f.inbox.thread()->contact().id, u"ct:WHATSAPP:third"_s);
        f.settle();
    }

    void openConversationNotificationSelectsAfterTheReload_data()
    {
        QTest::addColumn<QVariant>("object");
        QTest::addColumn<QString>("expected");
        QTest::newRow("contact id") << QVariant(u"ct:WHATSAPP:second"_s) << "ct:WHATSAPP:second";
        QTest::newRow("not a text") << QVariant(42) << "ct:WHATSAPP:first";
        QTest::newRow("no object") << QVariant() << "ct:WHATSAPP:first";
    }

    void openConversationNotificationSelectsAfterTheReload()
    {
        QFETCH(QVariant, object);
        QFETCH(QString, expected);

        InboxFixture f;
        f.addConversation(wa, u"a"_s, u"first"_s, u"First"_s, 3000);
        f.addConversation(wa, u"a"_s, u"second"_s, u"Second"_s, 2000);
        f.reloadNow();

        AppNotifications::post(NotificationName::openConversation, object);
        f.settle();
        QCOMPARE(f.inbox.selectedId(), std::optional<QString>(expected));
    }

    void avatarsAreAskedForOncePerUserAndOnlyOfKnownAccounts()
    {
        InboxFixture f;
        const Account account = f.addAccount(u"Sales"_s, Channel::WhatsApp, true);
        f.addConversation(wa, account.slug, u"111@s.whatsapp.net"_s, u"Known"_s, 3000);
        f.addConversation(wa, u"gone"_s, u"222@s.whatsapp.net"_s, u"Unknown"_s, 2000);
        f.addConversation(u"TELEGRAM"_s, account.slug, u"tg"_s, u"Telegram"_s, 1000);

        for (int i = 0; i < 3; ++i)
            f.reloadNow();
        QTRY_COMPARE(f.commands(u"fetchAvatar"_s).size(), 1);
        f.reloadNow();
        QCOMPARE(f.commands(u"fetchAvatar"_s).size(), 1);
        QCOMPARE(f.commands(u"fetchAvatar"_s).constFirst().value(u"jid"_s).toString(), u"111@s.whatsapp.net"_s);
        QCOMPARE(f.inbox.avatarRequested(), QSet<QString>({ u"111@s.whatsapp.net"_s }));
    }

    void emptyListTexts_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<bool>("canClear");

        QTest::newRow("channel filter") << "archived"
                                        << "TELEGRAM"
                                        << "b"
                                        << "No TELEGRAM conversations \u2014 channel filter active"
                                        << "" << true;
        QTest::newRow("account filter") << "all"
                                        << ""
                                        << "sales"
                                        << "No conversations for SALES \u2014 account filter active"
                                        << "" << true;
        QTest::newRow("needs me") << "needsMe"
                                  << ""
                                  << ""
                                  << "No conversations need you \u2014 view filter active"
                                  << "" << true;
        QTest::newRow("today") << "today"
                               << ""
                               << ""
                               << "No conversations today \u2014 view filter active"
                               << "" << true;
        QTest::newRow("all") << "all"
                             << ""
                             << ""
                             << "No conversations"
                             << "Pair a WhatsApp account in Accounts \u2014 chats appear here." << false;
        QTest::newRow("archived") << "archived"
                                  << ""
                                  << ""
                                  << "Nothing archived"
                                  << "" << false;
    }

    void emptyListTexts()
    {
        QFETCH(QString, filter);
        QFETCH(QString, channel);
        QFETCH(QString, account);
        QFETCH(QString, title);
        QFETCH(QString, detail);
        QFETCH(bool, canClear);

        InboxFixture f;
        const QHash<QString, InboxFilter> filters = { { u"needsMe"_s, InboxFilter::needsMe },
                                                      { u"today"_s, InboxFilter::today },
                                                      { u"all"_s, InboxFilter::all },
                                                      { u"archived"_s, InboxFilter::archived } };
        f.inbox.setFilter(filters.value(filter));
        f.inbox.setChannelFilter(channel.isEmpty() ? std::nullopt : std::optional<QString>(channel));
        f.inbox.setAccountFilter(account.isEmpty() ? std::nullopt : std::optional<QString>(account));
        QCOMPARE(f.inbox.emptyTitle(), title);
        QCOMPARE(f.inbox.emptyDetail().value_or(QString()), detail);
        QCOMPARE(f.inbox.emptyCanClear(), canClear);

        // Clearing keeps an archived view archived and turns every other view back to All.
        f.inbox.clearActiveEmptyFilter();
        QVERIFY(!f.inbox.channelFilter() && !f.inbox.accountFilter());
        QCOMPARE(f.inbox.filter(), filter == u"archived"_s ? InboxFilter::archived : InboxFilter::all);
        f.settle();
    }
};

PAVONET_TEST_CLASS(TestInboxController)
} // namespace TestInboxControllerFile
#include "TestInboxController.moc"
