#include "TestRegistry.h"

#include "EngineWriter.h"
#include "db/ContactQueries.h"
#include "db/InboxRows.h"
#include "db/LocalDB.h"
#include "db/Statement.h"
#include "doubles/TempDatabase.h"
#include "doubles/TestMetaTypes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QtTest>

#include <algorithm>
#include <limits>

Q_DECLARE_METATYPE(InboxFilter)

namespace TestContactQueriesFile {
namespace {
using namespace Qt::StringLiterals;

constexpr qint64 baseTime = 1700000000000;

struct Conversation
{
    QString id;
    QString contactId;
    QString account = QStringLiteral("acme");
    QString channel = QStringLiteral("WHATSAPP");
    qint64 lastTs = 1;
    int unread = 0;
    QString archivedAt = QStringLiteral("NULL");
    QString deletedAt = QStringLiteral("NULL");
    int muted = 0;
    QString externalId = QString();
    QString workspace = QStringLiteral("local");
};

void addContact(TempDatabase& t, const QString& id, const QString& name, const QString& workspace = "local",
                const QString& deletedAt = QStringLiteral("NULL"))
{
    t.engineExec(QStringLiteral("INSERT INTO contact(id, workspace_id, display_name, updated_at, deleted_at) "
                                "VALUES('%1', '%2', %3, 1, %4);")
                     .arg(id, workspace, name, deletedAt));
}

void addConversation(TempDatabase& t, const Conversation& c)
{
    t.engineExec(QStringLiteral("INSERT INTO unified_conversation(id, workspace_id, channel, account_id, external_id, "
                                "last_ts, unread, contact_id, archived_at, muted, deleted_at) VALUES('%1', '%2', '%3', "
                                "'%4', '%5', %6, %7, '%8', %9, %10, %11);")
                     .arg(c.id, c.workspace, c.channel, c.account, c.externalId.isEmpty() ? c.id : c.externalId)
                     .arg(c.lastTs)
                     .arg(c.unread)
                     .arg(c.contactId, c.archivedAt)
                     .arg(c.muted)
                     .arg(c.deletedAt));
}

void addMessage(TempDatabase& t, const QString& id, const QString& conversationId, qint64 ts, const QString& body,
                const QString& deletedAt = QStringLiteral("NULL"))
{
    t.engineExec(QStringLiteral("INSERT INTO unified_message(id, conversation_id, direction, body, ts, deleted_at) "
                                "VALUES('%1', '%2', 'IN', '%3', %4, %5);")
                     .arg(id, conversationId, body)
                     .arg(ts)
                     .arg(deletedAt));
}

// Contacts of every filter: A has unread today on acme and an older SMS chat on beta; B is quiet; C is only
// archived, with unread; D has only a deleted conversation; E is a deleted contact; F belongs to another workspace.
void addInbox(TempDatabase& t)
{
    const qint64 midnight = LocalDB::startOfTodayMs();
    addContact(t, "ct:A", "'Ann'");
    addContact(t, "ct:B", "''");
    addContact(t, "ct:C", "'Cy'");
    addContact(t, "ct:D", "'Dee'");
    addContact(t, "ct:E", "'Eve'", "local", "5");
    addContact(t, "ct:F", "'Fay'", "other");
    t.engineExec(QStringLiteral("UPDATE contact SET avatar_path='/a.png' WHERE id='ct:A';"));

    addConversation(t, { "a1", "ct:A", "acme", "WHATSAPP", midnight + 10, 2 });
    addConversation(t, { "a2", "ct:A", "beta", "SMS", midnight - 5000, 1, "NULL", "NULL", 1 });
    addConversation(t, { "b1", "ct:B", "acme", "WHATSAPP", midnight - 1000, 0 });
    addConversation(t, { "c1", "ct:C", "acme", "WHATSAPP", midnight + 20, 3, "7" });
    addConversation(t, { "d1", "ct:D", "acme", "WHATSAPP", midnight + 30, 4, "NULL", "9" });
    addConversation(t, { "e1", "ct:E", "acme", "WHATSAPP", midnight + 40, 4 });
    addConversation(t, { "f1", "ct:F", "acme", "WHATSAPP", midnight + 50, 4, "NULL", "NULL", 0, "", "other" });

    addMessage(t, "m1", "a1", 100, "first");
    addMessage(t, "m2", "a2", 300, "newest on beta");
    addMessage(t, "m3", "a1", 400, "deleted later", "8");
    addMessage(t, "m4", "b1", 50, "quiet");
}

QStringList contactIds(const QList<ContactRow>& rows)
{
    QStringList ids;
    for (const ContactRow& row : rows)
        ids << row.id;
    return ids;
}

QString conversationState(TempDatabase& t, const QString& id)
{
    return t
        .engineScalar(QStringLiteral("SELECT unread||'|'||muted||'|'||COALESCE(archived_at,'-') FROM "
                                     "unified_conversation WHERE id='%1';")
                          .arg(id))
        .value_or(QString());
}

} // namespace

class TestContactQueries final : public QObject
{
    Q_OBJECT

private slots:
    void init() { QSettings().clear(); }

    void ensureContactIdNamesTheContact()
    {
        TempDatabase t;
        const QString handle = QStringLiteral("4915112345678@s.whatsapp.net");
        const QString id = QStringLiteral("ct:WHATSAPP:") + handle;
        const auto name
            = [&] { return t.engineScalar(QStringLiteral("SELECT display_name FROM contact WHERE id='%1';").arg(id)); };
        QCOMPARE(ContactQueries(t.db()).ensureContactId(QStringLiteral("WHATSAPP"), handle, std::nullopt).value(), id);
        QCOMPARE(name(), handle);
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT contact_id||'|'||channel||'|'||handle||'|'||phone||'|'||"
                                               "COALESCE(email,'-') FROM contact_identity WHERE id='id:WHATSAPP:%1';")
                                    .arg(handle)),
                 QStringLiteral("%1|WHATSAPP|%2|4915112345678|-").arg(id, handle));

        QVERIFY(
            ContactQueries(t.db()).ensureContactId(QStringLiteral("WHATSAPP"), handle, QStringLiteral("Anna")).ok());
        QCOMPARE(name(), QStringLiteral("Anna"));
        QVERIFY(ContactQueries(t.db()).ensureContactId(QStringLiteral("WHATSAPP"), handle, QString()).ok());
        QCOMPARE(name(), QStringLiteral("Anna"));
        // The handle names a contact only when it is created.
        QVERIFY(ContactQueries(t.db()).ensureContactId(QStringLiteral("WHATSAPP"), handle, std::nullopt).ok());
        QCOMPARE(name(), QStringLiteral("Anna"));

        // A signal stored once is not cleared by a later upsert without one.
        t.engineExec(
            QStringLiteral("UPDATE contact_identity SET email='ann@example.com' WHERE contact_id='%1';").arg(id));
        QVERIFY(ContactQueries(t.db()).ensureContactId(QStringLiteral("WHATSAPP"), handle, std::nullopt).ok());
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT email||'|'||phone FROM contact_identity;")),
                 QStringLiteral("ann@example.com|4915112345678"));
        // The workspace of an existing contact is kept.
        t.engineExec(QStringLiteral("UPDATE contact SET workspace_id='other';"));
        QVERIFY(ContactQueries(t.db()).ensureContactId(QStringLiteral("WHATSAPP"), handle, std::nullopt).ok());
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT workspace_id FROM contact;")), QStringLiteral("other"));
    }

    void messagesRenameOnlyContactsTheyNamed_data()
    {
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("expected");

        // How the contact got its name before a message with the title "Anna B" and one without a title arrive.
        QTest::newRow("by a message title") << "title"
                                            << "Anna B";
        QTest::newRow("by its handle") << "handle"
                                       << "Anna B";
        QTest::newRow("by a contact-name event") << "contactName"
                                                 << "Ada";
        QTest::newRow("by the address book") << "addressBook"
                                             << "Ada";
        QTest::newRow("by the user") << "user"
                                     << "Ada";
        QTest::newRow("by another program, before names had a source") << "other"
                                                                       << "Ada";
    }

    void messagesRenameOnlyContactsTheyNamed()
    {
        QFETCH(QString, named);
        TempDatabase t;
        ContactQueries contacts(t.db());
        const QString handle = QStringLiteral("491511@s.whatsapp.net");
        const QString id = QStringLiteral("ct:WHATSAPP:") + handle;
        const std::optional<QString> title
            = named == QLatin1String("title") ? std::optional(QStringLiteral("Anna")) : std::nullopt;
        QVERIFY(contacts.ensureContactId(QStringLiteral("WHATSAPP"), handle, title).ok());
        if (named == QLatin1String("contactName"))
            QVERIFY(contacts.setContactName(id, QStringLiteral("Ada"), ContactQueries::NameSource::ContactName).ok());
        else if (named == QLatin1String("addressBook"))
            QVERIFY(contacts.setContactName(id, QStringLiteral("Ada"), ContactQueries::NameSource::AddressBook).ok());
        else if (named == QLatin1String("user"))
            QVERIFY(contacts.setContactName(id, QStringLiteral("Ada")).ok());
        else if (named == QLatin1String("other"))
            QVERIFY(t.engineExec(QStringLiteral("UPDATE contact SET display_name='Ada', name_source=NULL;")));

        QVERIFY(contacts.ensureContactId(QStringLiteral("WHATSAPP"), handle, QStringLiteral("Anna B")).ok());
        QVERIFY(contacts.ensureContactId(QStringLiteral("WHATSAPP"), handle, std::nullopt).ok());

        QTEST(contacts.displayName(id), "expected");
    }

    void matchSignals_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("handle");
        QTest::addColumn<QString>("expected");

        QTest::newRow("e-mail in any case, trimmed") << "gmail"
                                                     << " \tAnn@Example.COM "
                                                     << "ann@example.com|-";
        QTest::newRow("e-mail channel without at sign") << "EMAIL"
                                                        << "ann"
                                                        << "-|-";
        QTest::newRow("personal WhatsApp id") << "WHATSAPP"
                                              << "4915112345678@s.whatsapp.net"
                                              << "-|4915112345678";
        QTest::newRow("WhatsApp id with device part") << "WHATSAPP"
                                                      << "49151:7@s.whatsapp.net"
                                                      << "-|491517";
        QTest::newRow("WhatsApp id without digits") << "WHATSAPP"
                                                    << "abc@s.whatsapp.net"
                                                    << "-|-";
        QTest::newRow("WhatsApp group") << "WHATSAPP"
                                        << "120363012345678901@g.us"
                                        << "-|-";
        QTest::newRow("WhatsApp hidden number") << "WHATSAPP"
                                                << "98765@lid"
                                                << "-|-";
        QTest::newRow("other channel") << "TELEGRAM"
                                       << "ann@example.com"
                                       << "-|-";
    }

    void matchSignals()
    {
        QFETCH(QString, channel);
        QFETCH(QString, handle);
        QFETCH(QString, expected);
        TempDatabase t;
        QVERIFY(ContactQueries(t.db()).ensureContactId(channel, handle, std::nullopt).ok());
        // Ids keep the handle exactly as given.
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT COALESCE(email,'-')||'|'||COALESCE(phone,'-') FROM "
                                               "contact_identity WHERE id='id:%1:%2';")
                                    .arg(channel, handle)),
                 expected);
    }

    void contactListFilters_data()
    {
        QTest::addColumn<InboxFilter>("filter");
        QTest::addColumn<std::optional<QString>>("account");
        QTest::addColumn<QStringList>("ids");

        const std::optional<QString> every;
        QTest::newRow("needs me") << InboxFilter::needsMe << every << QStringList { "ct:A" };
        QTest::newRow("today") << InboxFilter::today << every << QStringList { "ct:A" };
        QTest::newRow("all") << InboxFilter::all << every << QStringList { "ct:A", "ct:B" };
        QTest::newRow("archived") << InboxFilter::archived << every << QStringList { "ct:C" };
        QTest::newRow("all on acme") << InboxFilter::all << std::optional<QString>("acme")
                                     << QStringList { "ct:A", "ct:B" };
        QTest::newRow("all on beta") << InboxFilter::all << std::optional<QString>("beta") << QStringList { "ct:A" };
        QTest::newRow("today on beta") << InboxFilter::today << std::optional<QString>("beta") << QStringList {};
        QTest::newRow("empty account is every account")
            << InboxFilter::all << std::optional<QString>("") << QStringList { "ct:A", "ct:B" };
    }

    void contactListFilters()
    {
        QFETCH(InboxFilter, filter);
        QFETCH(std::optional<QString>, account);
        QFETCH(QStringList, ids);
        TempDatabase t;
        addInbox(t);
        QCOMPARE(contactIds(ContactQueries(t.db()).fetchContacts(filter, account, 300)), ids);
    }

    void contactListPagesMatchFoldingEveryConversation_data()
    {
        QTest::addColumn<InboxFilter>("filter");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("crowded");
        QTest::addColumn<bool>("chatty");
        QTest::newRow("all, one") << InboxFilter::all << 1 << false << false;
        QTest::newRow("all, a few") << InboxFilter::all << 7 << false << false;
        QTest::newRow("all, many") << InboxFilter::all << 40 << false << false;
        QTest::newRow("all, more than there are") << InboxFilter::all << 300 << false << false;
        QTest::newRow("today, a few") << InboxFilter::today << 7 << false << false;
        QTest::newRow("today, more than there are") << InboxFilter::today << 300 << false << false;
        QTest::newRow("most contacts elsewhere") << InboxFilter::all << 40 << true << false;
        QTest::newRow("one contact with hundreds of newer chats") << InboxFilter::all << 3 << false << true;
        QTest::newRow("both, today") << InboxFilter::today << 20 << true << true;
    }

    // The unarchived lists walk the conversations newest first; they must give the contacts, times and counts that
    // folding all of each contact's conversations gives, however conversations and contacts fall: several per
    // contact, archived or deleted ones, deleted contacts and other workspaces' (which cost a further page), and equal
    // times, which the contact id orders.
    void contactListPagesMatchFoldingEveryConversation()
    {
        QFETCH(InboxFilter, filter);
        QFETCH(int, limit);
        QFETCH(bool, crowded);
        QFETCH(bool, chatty);
        TempDatabase t;
        const qint64 midnight = LocalDB::startOfTodayMs();
        // One transaction: a commit per row would make the fixture slow on a slow disk.
        t.engineExec(QStringLiteral("BEGIN;"));
        if (chatty) {
            addContact(t, QStringLiteral("ct:chatty"), QStringLiteral("'C'"));
            for (int k = 0; k < 400; ++k)
                addConversation(t,
                                { QStringLiteral("chatty-%1").arg(k), QStringLiteral("ct:chatty"), "acme", "WHATSAPP",
                                  midnight + 100'000 + k });
        }
        for (int c = 0; c < 120; ++c) {
            const QString id = QStringLiteral("ct:%1").arg(c, 3, 10, QLatin1Char('0'));
            const bool elsewhere = crowded ? c % 3 != 0 : c % 11 == 0;
            addContact(t, id, QStringLiteral("'N'"), elsewhere ? QStringLiteral("other") : QStringLiteral("local"),
                       c % 9 == 0 ? QStringLiteral("5") : QStringLiteral("NULL"));
            for (int k = 0; k <= c % 4; ++k) {
                Conversation conversation { QStringLiteral("%1-%2").arg(id).arg(k), id };
                conversation.lastTs = midnight + qint64((c * 37 + k * 53) % 90 - 45) * 1000;
                conversation.unread = (c + k) % 3;
                if ((c + k) % 7 == 0)
                    conversation.archivedAt = QStringLiteral("3");
                if ((c * k) % 13 == 5)
                    conversation.deletedAt = QStringLiteral("4");
                addConversation(t, conversation);
            }
        }
        t.engineExec(QStringLiteral("COMMIT;"));
        const qint64 since = filter == InboxFilter::today ? midnight : std::numeric_limits<qint64>::min();
        const QStringList expected = t.db().select(
            QStringLiteral("SELECT c.contact_id||'|'||MAX(c.last_ts)||'|'||SUM(c.unread) FROM unified_conversation c\n"
                           "JOIN contact ct ON ct.id=c.contact_id\n"
                           "WHERE ct.workspace_id='local' AND ct.deleted_at IS NULL AND c.deleted_at IS NULL\n"
                           "  AND c.archived_at IS NULL\n"
                           "GROUP BY c.contact_id HAVING MAX(c.last_ts) >= ?\n"
                           "ORDER BY MAX(c.last_ts) DESC, c.contact_id LIMIT ?;"),
            { since, limit }, [](const Statement& row) { return row.text(0); });
        QVERIFY(!expected.isEmpty());

        QStringList listed;
        for (const ContactRow& row : ContactQueries(t.db()).fetchContacts(filter, std::nullopt, limit))
            listed << QStringLiteral("%1|%2|%3").arg(row.id).arg(row.lastTs).arg(row.unread);
        QCOMPARE(listed, expected);
    }

    // "Needs me" and "Archived" read their contacts page after page; an engine that changes a contact while the walk
    // is between two pages neither hides a contact nor shows one twice. A page counted past the rows before it
    // skipped the first contact of the next page when one before it was read or unarchived, and showed the last one
    // of the page again when a later contact got a new message. The walk looks for 20 contacts among 150, 84 a page.
    void aContactChangedBetweenPagesMovesNoOther_data()
    {
        QTest::addColumn<InboxFilter>("filter");
        QTest::addColumn<QString>("change");
        QTest::newRow("needs me, one read")
            << InboxFilter::needsMe << u"UPDATE unified_conversation SET unread=0 WHERE id='ct:010-0';"_s;
        QTest::newRow("needs me, a new message") << InboxFilter::needsMe
                                                 << u"UPDATE unified_conversation SET last_ts=%1 "
                                                    "WHERE id='ct:120-0';"_s.arg(baseTime + 1000);
        QTest::newRow("archived, one unarchived")
            << InboxFilter::archived << u"UPDATE unified_conversation SET archived_at=NULL WHERE id='ct:010-0';"_s;
        QTest::newRow("archived, a new message") << InboxFilter::archived
                                                 << u"UPDATE unified_conversation SET last_ts=%1 "
                                                    "WHERE id='ct:120-0';"_s.arg(baseTime + 1000);
    }

    void aContactChangedBetweenPagesMovesNoOther()
    {
        QFETCH(InboxFilter, filter);
        QFETCH(QString, change);
        TempDatabase t;
        t.engineExec(u"BEGIN;"_s);
        for (int c = 0; c < 150; ++c) {
            const QString id = u"ct:%1"_s.arg(c, 3, 10, QLatin1Char('0'));
            addContact(t, id, u"'N'"_s);
            Conversation conversation { id + u"-0"_s, id };
            conversation.lastTs = baseTime - c * 1000;
            conversation.unread = 1;
            if (filter == InboxFilter::archived)
                conversation.archivedAt = u"3"_s;
            addConversation(t, conversation);
        }
        t.engineExec(u"COMMIT;"_s);
        // The contacts looked for end in 3 or 4; the first page ends at ct:083.
        bool changed = false;
        const QList<ContactRow> rows
            = ContactQueries(t.db()).fetchContacts(filter, std::nullopt, 20, [&](const ContactRow& row) {
                  if (!changed)
                      changed = t.engineExec(change);
                  return row.id.endsWith(u'3') || row.id.endsWith(u'4');
              });
        QVERIFY(changed);
        QStringList expected;
        for (int decade = 0; decade < 10; ++decade)
            expected << u"ct:%1"_s.arg(decade * 10 + 3, 3, 10, QLatin1Char('0'))
                     << u"ct:%1"_s.arg(decade * 10 + 4, 3, 10, QLatin1Char('0'));
        QCOMPARE(contactIds(rows), expected);
    }

    void oneContactIsReadAsTheListReadsIt()
    {
        TempDatabase t;
        addInbox(t);
        ContactQueries queries(t.db());
        const QList<ContactRow> all = queries.fetchContacts(InboxFilter::all, std::nullopt, 300);
        QCOMPARE(all.size(), 2);
        for (const ContactRow& row : all)
            QCOMPARE(queries.fetchContact(row.id), std::optional<ContactRow>(row));
        // A contact with archived conversations alone is read over those.
        QCOMPARE(queries.fetchContact(QStringLiteral("ct:C")),
                 std::optional<ContactRow>(queries.fetchContacts(InboxFilter::archived, std::nullopt, 300).value(0)));
        // No live conversation, a deleted contact, another workspace's, an unknown one: no row.
        for (const char* id : { "ct:D", "ct:E", "ct:F", "ct:nobody" })
            QCOMPARE(queries.fetchContact(QString::fromLatin1(id)), std::nullopt);
    }

    void contactRowFoldsConversations()
    {
        TempDatabase t;
        addInbox(t);
        const qint64 midnight = LocalDB::startOfTodayMs();
        const QList<ContactRow> all = ContactQueries(t.db()).fetchContacts(InboxFilter::all, std::nullopt, 300);
        QCOMPARE(all.size(), 2);
        ContactRow ann = all.at(0);
        std::sort(ann.platforms.begin(), ann.platforms.end());
        QCOMPARE(ann,
                 (ContactRow { "ct:A",
                               "Ann",
                               { "SMS", "WHATSAPP" },
                               "newest on beta",
                               midnight + 10,
                               3,
                               "acme",
                               false,
                               "/a.png",
                               true }));
        QCOMPARE(
            all.at(1),
            (ContactRow { "ct:B", "Unknown", { "WHATSAPP" }, "quiet", midnight - 1000, 0, "acme", false, "", false }));

        // Counts follow the account; channels and the snippet still cover every conversation.
        ContactRow onBeta
            = ContactQueries(t.db()).fetchContacts(InboxFilter::all, QStringLiteral("beta"), 300).value(0);
        std::sort(onBeta.platforms.begin(), onBeta.platforms.end());
        QCOMPARE(onBeta,
                 (ContactRow { "ct:A",
                               "Ann",
                               { "SMS", "WHATSAPP" },
                               "newest on beta",
                               midnight - 5000,
                               1,
                               "beta",
                               false,
                               "/a.png",
                               true }));

        QCOMPARE(ContactQueries(t.db()).fetchContacts(InboxFilter::archived, std::nullopt, 300).value(0).unread, 3);
        QCOMPARE(ContactQueries(t.db()).fetchContacts(InboxFilter::all, std::nullopt, 1).size(), 1);
    }

    void groupConversationsMarkTheRow_data()
    {
        QTest::addColumn<QString>("externalId");
        QTest::addColumn<bool>("isGroup");
        QTest::newRow("group") << "120363012345678901@g.us" << true;
        QTest::newRow("group in capitals") << "120363012345678901@G.US" << true;
        QTest::newRow("person") << "4915112345678@s.whatsapp.net" << false;
        QTest::newRow("suffix without at sign") << "notag.us" << false;
    }

    void groupConversationsMarkTheRow()
    {
        QFETCH(QString, externalId);
        QFETCH(bool, isGroup);
        TempDatabase t;
        addContact(t, "ct:G", "'Team'");
        Conversation group { "g1", "ct:G" };
        group.externalId = externalId;
        addConversation(t, group);
        QCOMPARE(ContactQueries(t.db()).fetchContacts(InboxFilter::all, std::nullopt, 300).value(0).isGroup, isGroup);
    }

    void unreadCounters()
    {
        TempDatabase t;
        QCOMPARE(ContactQueries(t.db()).totalUnread(), 0);
        addInbox(t);
        // a1 2 + a2 1 (muted counts); archived, deleted and other workspaces do not. E's conversation is live.
        QCOMPARE(ContactQueries(t.db()).totalUnread(), 7);

        QVERIFY(ContactQueries(t.db()).markAllRead().ok());
        QCOMPARE(ContactQueries(t.db()).totalUnread(), 0);
        QCOMPARE(conversationState(t, "c1"), QStringLiteral("3|0|7"));
        QCOMPARE(conversationState(t, "d1"), QStringLiteral("4|0|-"));
        QCOMPARE(conversationState(t, "f1"), QStringLiteral("4|0|-"));

        // Marking a contact read clears all of its conversations, archived ones included.
        QVERIFY(ContactQueries(t.db()).markRead(QStringLiteral("ct:C")).ok());
        QCOMPARE(conversationState(t, "c1"), QStringLiteral("0|0|7"));
    }

    void muteAndArchiveActOnEveryConversation()
    {
        TempDatabase t;
        QVERIFY(!ContactQueries(t.db()).isMuted(QStringLiteral("ct:A")));
        addInbox(t);
        QVERIFY(ContactQueries(t.db()).isMuted(QStringLiteral("ct:A")));
        QVERIFY(!ContactQueries(t.db()).isMuted(QStringLiteral("ct:B")));
        QVERIFY(ContactQueries(t.db()).setMuted(QStringLiteral("ct:B"), true).ok());
        QVERIFY(ContactQueries(t.db()).isMuted(QStringLiteral("ct:B")));
        // A conversation created later starts unmuted; the contact still counts as muted.
        addConversation(t, { "b2", "ct:B", "beta" });
        QVERIFY(ContactQueries(t.db()).isMuted(QStringLiteral("ct:B")));
        QVERIFY(ContactQueries(t.db()).setMuted(QStringLiteral("ct:B"), false).ok());
        QVERIFY(!ContactQueries(t.db()).isMuted(QStringLiteral("ct:B")));

        t.db().setClock([] { return baseTime; });
        QVERIFY(ContactQueries(t.db()).archiveContact(QStringLiteral("ct:A")).ok());
        QCOMPARE(conversationState(t, "a1"), QStringLiteral("2|0|%1").arg(baseTime));
        QCOMPARE(conversationState(t, "a2"), QStringLiteral("1|1|%1").arg(baseTime));
        QCOMPARE(contactIds(ContactQueries(t.db()).fetchContacts(InboxFilter::all, std::nullopt, 300)),
                 QStringList { "ct:B" });
        QCOMPARE(contactIds(ContactQueries(t.db()).fetchContacts(InboxFilter::archived, std::nullopt, 300)),
                 (QStringList { "ct:C", "ct:A" }));
        QVERIFY(ContactQueries(t.db()).unarchiveContact(QStringLiteral("ct:A")).ok());
        QCOMPARE(contactIds(ContactQueries(t.db()).fetchContacts(InboxFilter::all, std::nullopt, 300)),
                 (QStringList { "ct:A", "ct:B" }));
    }

    // Every write of a contact or conversation is checked: none is reported done when the database refused it.
    void refusedWriteIsAFailure_data()
    {
        QTest::addColumn<QString>("refused");
        QTest::addColumn<bool>("conversation");
        QTest::addColumn<QString>("message");
        const QString storingContact = QStringLiteral("Storing the contact failed: refused");
        QTest::newRow("contact") << "INSERT ON contact" << false << storingContact;
        QTest::newRow("contact identity") << "INSERT ON contact_identity" << false << storingContact;
        QTest::newRow("conversation") << "INSERT ON unified_conversation" << true
                                      << QStringLiteral("Storing the conversation failed: refused");
        QTest::newRow("contact of a conversation") << "INSERT ON contact_identity" << true << storingContact;
        QTest::newRow("link to the contact")
            << "UPDATE OF contact_id ON unified_conversation" << true
            << QStringLiteral("Linking the conversation to its contact failed: refused");
    }

    void refusedWriteIsAFailure()
    {
        QFETCH(QString, refused);
        QFETCH(bool, conversation);
        QFETCH(QString, message);
        TempDatabase t;
        t.engineExec(
            QStringLiteral("CREATE TRIGGER refuse BEFORE %1 BEGIN SELECT RAISE(ABORT, 'refused'); END;").arg(refused));
        ContactQueries contacts(t.db());
        const QString handle = QStringLiteral("4242");
        const Result<QString> result = conversation
            ? contacts.ensureConversation(QStringLiteral("TELEGRAM"), QStringLiteral("tg-main"), handle, std::nullopt)
            : contacts.ensureContactId(QStringLiteral("TELEGRAM"), handle, std::nullopt);
        QCOMPARE(result.error(), message);
    }

    void ensureConversationCreatesAndLinks()
    {
        TempDatabase t;
        t.db().setClock([] { return baseTime; });
        const QString id = ContactQueries(t.db())
                               .ensureConversation(QStringLiteral("TELEGRAM"), QStringLiteral("tg-main"),
                                                   QStringLiteral("4242"), std::nullopt)
                               .value();
        QCOMPARE(id, QStringLiteral("wa:tg-main:4242"));
        const auto row = [&] {
            return t.engineScalar(
                QStringLiteral("SELECT workspace_id||'|'||channel||'|'||account_id||'|'||external_id||"
                               "'|'||COALESCE(title,'-')||'|'||last_ts||'|'||unread||'|'||muted||'|'||"
                               "COALESCE(archived_at,'-')||'|'||contact_id FROM unified_conversation;"));
        };
        QCOMPARE(row(), QStringLiteral("local|TELEGRAM|tg-main|4242|-|1700000000000|0|0|-|ct:TELEGRAM:4242"));
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT display_name FROM contact WHERE id='ct:TELEGRAM:4242';")),
                 QStringLiteral("4242"));

        QVERIFY(ContactQueries(t.db())
                    .ensureConversation(QStringLiteral("TELEGRAM"), QStringLiteral("tg-main"), QStringLiteral("4242"),
                                        QStringLiteral("Team"))
                    .ok());
        // An existing conversation keeps its counters and flags; a later call without title keeps the title.
        t.engineExec(
            QStringLiteral("UPDATE unified_conversation SET unread=5, muted=1, archived_at=3, contact_id=NULL;"));
        t.db().setClock([] { return baseTime + 60000; });
        QCOMPARE(ContactQueries(t.db())
                     .ensureConversation(QStringLiteral("TELEGRAM"), QStringLiteral("tg-main"), QStringLiteral("4242"),
                                         std::nullopt)
                     .value(),
                 id);
        QCOMPARE(row(), QStringLiteral("local|TELEGRAM|tg-main|4242|Team|1700000060000|5|1|3|ct:TELEGRAM:4242"));
        // last_ts never goes back.
        t.db().setClock([] { return baseTime; });
        QVERIFY(ContactQueries(t.db())
                    .ensureConversation(QStringLiteral("TELEGRAM"), QStringLiteral("tg-main"), QStringLiteral("4242"),
                                        std::nullopt)
                    .ok());
        QVERIFY(row()->contains(QStringLiteral("|1700000060000|")));
    }

    void replyTargetAndLatestAreTheNewestLiveConversation()
    {
        TempDatabase t;
        addConversation(t, { "s1", "ct:A", "acme", "SMS", 10 });
        addConversation(t, { "s2", "ct:A", "beta", "SMS", 20, 0, "5", "NULL", 1 });
        addConversation(t, { "s3", "ct:A", "gamma", "SMS", 30, 0, "NULL", "6" });
        QCOMPARE(ContactQueries(t.db()).replyTarget(QStringLiteral("ct:A"), QStringLiteral("SMS")),
                 (ReplyTarget { "beta", "s2" }));
        QVERIFY(!ContactQueries(t.db()).replyTarget(QStringLiteral("ct:A"), QStringLiteral("EMAIL")));

        // On any channel: archived counts, deleted does not.
        addConversation(t, { "e1", "ct:A", "acme", "EMAIL", 15 });
        QCOMPARE(ContactQueries(t.db()).latestConversationId(QStringLiteral("ct:A")), QStringLiteral("s2"));
        QVERIFY(!ContactQueries(t.db()).latestConversationId(QStringLiteral("ct:B")));
    }

    void newestConversationTimestamp()
    {
        TempDatabase t;
        QCOMPARE(ContactQueries(t.db()).newestConversationTimestamp(QStringLiteral("LINKEDIN")), qint64(0));
        addConversation(t, { "l1", "ct:A", "acme", "LINKEDIN", 10 });
        addConversation(t, { "l2", "ct:A", "acme", "LINKEDIN", 20, 0, "5" });
        addConversation(t, { "l3", "ct:A", "acme", "LINKEDIN", 30, 0, "NULL", "6" });
        addConversation(t, { "e1", "ct:A", "acme", "EMAIL", 40 });
        QCOMPARE(ContactQueries(t.db()).newestConversationTimestamp(QStringLiteral("LINKEDIN")), qint64(20));
        t.engineExec(QStringLiteral("DROP TABLE unified_conversation;"));
        QCOMPARE(ContactQueries(t.db()).newestConversationTimestamp(QStringLiteral("LINKEDIN")), qint64(0));
    }

    void effectiveContactFollowsMerges_data()
    {
        QTest::addColumn<QStringList>("merges"); // "merged>primary", "!" marks an undone merge
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("expected");

        QTest::newRow("not merged") << QStringList {} << "a"
                                    << "a";
        QTest::newRow("chain of two") << QStringList { "a>b", "b>c" } << "a"
                                      << "c";
        QTest::newRow("undone merge") << QStringList { "!a>b" } << "a"
                                      << "a";
        QTest::newRow("undone link ends the chain") << QStringList { "a>b", "!b>c" } << "a"
                                                    << "b";
        QTest::newRow("cycle of two returns after ten links") << QStringList { "a>b", "b>a" } << "a"
                                                              << "a";
        QStringList eleven;
        for (int i = 0; i < 11; ++i)
            eleven << QStringLiteral("c%1>c%2").arg(i).arg(i + 1);
        QTest::newRow("chain of eleven stops at the tenth") << eleven << "c0"
                                                            << "c10";
    }

    void effectiveContactFollowsMerges()
    {
        QFETCH(QStringList, merges);
        QFETCH(QString, start);
        QFETCH(QString, expected);
        TempDatabase t;
        int n = 0;
        for (QString merge : merges) {
            const bool undone = merge.startsWith(QLatin1Char('!'));
            merge.remove(QLatin1Char('!'));
            t.engineExec(QStringLiteral("INSERT INTO contact_merge(id, workspace_id, primary_contact_id, "
                                        "merged_contact_id, conv_ids_json, created_at, undone_at) VALUES('mg:%1', "
                                        "'local', '%2', '%3', '[]', 1, %4);")
                             .arg(n++)
                             .arg(merge.section(QLatin1Char('>'), 1), merge.section(QLatin1Char('>'), 0, 0),
                                  undone ? QStringLiteral("2") : QStringLiteral("NULL")));
        }
        QCOMPARE(ContactQueries(t.db()).effectiveContactId(start), expected);
    }

    void namesAndAvatars()
    {
        TempDatabase t;
        addContact(t, "ct:A", "'Ann'");
        addContact(t, "ct:N", "NULL");
        addContact(t, "ct:W", "'120363012345678901@g.us'");
        QCOMPARE(ContactQueries(t.db()).displayName(QStringLiteral("ct:A")), QStringLiteral("Ann"));
        QCOMPARE(ContactQueries(t.db()).displayName(QStringLiteral("ct:N")), QStringLiteral("Unknown"));
        QCOMPARE(ContactQueries(t.db()).displayName(QStringLiteral("ct:W")),
                 QStringLiteral("Group chat \u00B7\u00B78901"));
        QCOMPARE(ContactQueries(t.db()).displayName(QStringLiteral("ct:none")), QStringLiteral("Unknown"));

        const auto mutations
            = [&] { return t.engineScalar(QStringLiteral("SELECT COUNT(*) FROM crm_mutation_queue;")); };
        QVERIFY(ContactQueries(t.db()).setContactName(QStringLiteral("ct:A"), QStringLiteral("   ")).ok());
        QCOMPARE(mutations(), QStringLiteral("0"));
        QCOMPARE(ContactQueries(t.db()).displayName(QStringLiteral("ct:A")), QStringLiteral("Ann"));

        QVERIFY(ContactQueries(t.db()).setContactName(QStringLiteral("ct:A"), QStringLiteral(" \tAnna Lee  ")).ok());
        QCOMPARE(ContactQueries(t.db()).displayName(QStringLiteral("ct:A")), QStringLiteral("Anna Lee"));
        QCOMPARE(mutations(), QStringLiteral("1"));
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT entity_type||'|'||entity_id||'|'||action||'|'||origin||'|'||"
                                               "payload_json FROM crm_mutation_queue;")),
                 QStringLiteral("contact|ct:A|update|local-contact-name|{\"display_name\":\"Anna Lee\"}"));

        // The web workspace may know the contact even when no local row changed.
        QVERIFY(ContactQueries(t.db()).setContactName(QStringLiteral("ct:web-only"), QStringLiteral("Bo")).ok());
        QCOMPARE(mutations(), QStringLiteral("2"));

        QVERIFY(
            ContactQueries(t.db()).setContactAvatar(QStringLiteral("ct:A"), QStringLiteral("/avatars/a b.png")).ok());
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT avatar_path FROM contact WHERE id='ct:A';")),
                 QStringLiteral("/avatars/a b.png"));
    }

    // An engine ingests conversations and messages while the inbox creates conversations, reads the list and
    // marks contacts read: nothing written by either side is lost.
    void engineIngestsWhileTheInboxWorks()
    {
        TempDatabase t;
        constexpr int engineChats = 200;
        QStringList statements;
        for (int i = 0; i < engineChats; ++i) {
            statements << QStringLiteral("INSERT INTO contact(id, display_name, updated_at) VALUES('ct:WHATSAPP:e%1', "
                                         "'Engine %1', %1);")
                              .arg(i)
                       << QStringLiteral("INSERT INTO unified_conversation(id, channel, account_id, external_id, "
                                         "last_ts, unread, contact_id) VALUES('wa:acme:e%1', 'WHATSAPP', 'acme', "
                                         "'e%1', %1, 1, 'ct:WHATSAPP:e%1');")
                              .arg(i)
                       << QStringLiteral("INSERT INTO unified_message(id, conversation_id, direction, body, ts) "
                                         "VALUES('wa:msg:e%1', 'wa:acme:e%1', 'IN', 'hello %1', %1);")
                              .arg(i);
        }
        EngineWriter engine(t.path(), statements);
        constexpr int appChats = 40;
        for (int i = 0; i < appChats; ++i) {
            QVERIFY(ContactQueries(t.db())
                        .ensureConversation(QStringLiteral("SMS"), QStringLiteral("phone"),
                                            QStringLiteral("a%1").arg(i), QStringLiteral("App %1").arg(i))
                        .ok());
            for (const ContactRow& row : ContactQueries(t.db()).fetchContacts(InboxFilter::needsMe, std::nullopt, 300))
                QVERIFY(ContactQueries(t.db()).markRead(row.id).ok());
        }
        QCOMPARE(engine.finish(), QStringList());
        for (const ContactRow& row : ContactQueries(t.db()).fetchContacts(InboxFilter::needsMe, std::nullopt, 300))
            QVERIFY(ContactQueries(t.db()).markRead(row.id).ok());

        QCOMPARE(ContactQueries(t.db()).fetchContacts(InboxFilter::all, std::nullopt, 1000).size(),
                 engineChats + appChats);
        QCOMPARE(ContactQueries(t.db()).totalUnread(), 0);
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT COUNT(*) FROM unified_message;")), QString::number(engineChats));
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT COUNT(*) FROM unified_conversation WHERE contact_id IS NULL;")),
                 QStringLiteral("0"));
    }
};

PAVONET_TEST_CLASS(TestContactQueries)
} // namespace TestContactQueriesFile
#include "TestContactQueries.moc"
