#include "db/ContactQueries.h"
#include "engines/EngineManager.h"

#include "EngineFixture.h"
#include "TestRegistry.h"
#include "base/AppPaths.h"
#include "db/MessageRows.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;

// One burst as a read of the pipe delivers it: the objects decoded as the manager decodes them.
void feed(EngineFixture& f, const Account& account, const QList<QByteArray>& objects)
{
    QList<EngineEvent> events;
    for (const QByteArray& object : objects) {
        const std::optional<EngineEvent> event = EngineEvents::decode(object);
        QVERIFY2(event, object.constData());
        events << *event;
    }
    emit f.manager.eventsReceived(account.id, events);
}

QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray eventLine(const QString& type, QJsonObject fields)
{
    fields.insert(u"type"_s, type);
    return json(fields);
}

// A message of the chat "491511@s.whatsapp.net" with the body "hello", plus the given fields.
QByteArray message(const QString& id, QJsonObject fields = {})
{
    fields.insert(u"type"_s, u"message"_s);
    fields.insert(u"convExternalId"_s, u"491511@s.whatsapp.net"_s);
    if (!fields.contains(u"body"_s))
        fields.insert(u"body"_s, u"hello"_s);
    fields.insert(u"providerMsgId"_s, id);
    return json(fields);
}

const QString conversation = u"wa:acct:491511@s.whatsapp.net"_s;
const QString contact = u"ct:WHATSAPP:491511@s.whatsapp.net"_s;

QString unread(EngineFixture& f)
{
    return f.database.engineScalar(u"SELECT unread FROM unified_conversation WHERE id='%1'"_s.arg(conversation))
        .value_or(u"none"_s);
}

// An account whose engine runs idle, so its slug and channel are known to the manager.
Account started(EngineFixture& f, const QString& slug = u"acct"_s)
{
    const Account account = EngineFixture::account(slug);
    f.manager.start(account);
    return account;
}
} // namespace

class TestEngineManagerIngest final : public QObject
{
    Q_OBJECT

private slots:
    void messageFromTheEngineLandsInTheFileAndNotifies()
    {
        EngineFixture f;
        const QByteArray first = message(u"M1"_s, { { "convTitle", "Ada" }, { "ts", qint64(1700000000000) } });
        f.fake.setScenario(u"event %1\nwait-command markRead\nevent %2\n"_s.arg(QString::fromUtf8(first),
                                                                                QString::fromUtf8(message(u"M1"_s))));
        QSignalSpy revisions(&f.manager, &EngineManager::inboxRevisionChanged);
        const Account account = started(f);

        QTRY_COMPARE(f.manager.unreadTotal(), 1);
        QCOMPARE(f.database.engineScalar(u"SELECT body || '|' || source || '|' || ts || '|' || conversation_id FROM "
                                         "unified_message WHERE id='wa:msg:M1'"_s),
                 u"hello|local|1700000000000|"_s + conversation);
        QCOMPARE(f.database.engineScalar(u"SELECT title || '|' || contact_id FROM unified_conversation"_s),
                 u"Ada|"_s + contact);
        QCOMPARE(revisions.count(), 1);
        QCOMPARE(f.badge.lastCount(), 1);
        QCOMPARE(f.desktop.posted().size(), 1);
        const SystemNotifier::Request posted = f.desktop.posted().constFirst();
        QCOMPARE(posted.title, u"Ada"_s);
        QCOMPARE(posted.subtitle, u"WhatsApp"_s);
        QCOMPARE(posted.body, u"hello"_s);
        QCOMPARE(posted.userInfo.value(u"contactId"_s).toString(), contact);

        // The same message again, past the notification quiet interval: stored once, counted once, announced once.
        f.scheduler.advance(Notifier::quietIntervalMs + 1000);
        f.manager.markRead(account, u"x"_s);
        QTRY_COMPARE(revisions.count(), 2);
        QCOMPARE(unread(f), u"1"_s);
        QCOMPARE(f.database.engineScalar(u"SELECT COUNT(*) FROM unified_message"_s), u"1"_s);
        QCOMPARE(f.database.engineScalar(u"SELECT title FROM unified_conversation"_s), u"Ada"_s);
        QCOMPARE(f.desktop.posted().size(), 1);
        QCOMPARE(f.manager.unreadTotal(), 1);
    }

    void inboundMessagesCountAndNotify_data()
    {
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<QString>("unread");
        QTest::addColumn<qsizetype>("notifications");
        QTest::addColumn<QString>("title");

        const QString chat = u"491511@s.whatsapp.net"_s;
        QTest::newRow("inbound") << QJsonObject { { "sender", "Bob" } } << false << false << "1" << qsizetype(1)
                                 << "Bob";
        QTest::newRow("title before sender") << QJsonObject { { "sender", "Bob" }, { "convTitle", "Team" } } << false
                                             << false << "1" << qsizetype(1) << "Team";
        QTest::newRow("without title or sender") << QJsonObject() << false << false << "1" << qsizetype(1) << chat;
        QTest::newRow("outgoing") << QJsonObject { { "direction", "OUT" } } << false << false << "0" << qsizetype(0)
                                  << "";
        QTest::newRow("direction other than OUT")
            << QJsonObject { { "direction", "out" } } << false << false << "1" << qsizetype(1) << chat;
        QTest::newRow("historical") << QJsonObject { { "historical", true } } << false << false << "0" << qsizetype(0)
                                    << "";
        QTest::newRow("thread open") << QJsonObject() << true << false << "1" << qsizetype(0) << "";
        QTest::newRow("muted") << QJsonObject() << false << true << "1" << qsizetype(0) << "";
    }

    void inboundMessagesCountAndNotify()
    {
        QFETCH(QJsonObject, fields);
        QFETCH(bool, open);
        QFETCH(bool, muted);
        EngineFixture f;
        const Account account = started(f);
        // The conversation exists first, with nothing unread.
        feed(f, account, { message(u"OLD"_s, { { "historical", true } }) });
        QCOMPARE(unread(f), u"0"_s);
        if (open)
            f.manager.setOpenContactId(contact);
        if (muted)
            QVERIFY(ContactQueries(*f.manager.db()).setMuted(contact, true).ok());

        feed(f, account, { message(u"NEW"_s, fields) });

        QTEST(unread(f), "unread");
        QTEST(f.desktop.posted().size(), "notifications");
        if (!f.desktop.posted().isEmpty())
            QTEST(f.desktop.posted().constFirst().title, "title");
    }

    void eachDatabaseEventHasItsEffect_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QList<QByteArray>>("events");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("expected");

        const QString messageColumn = u"SELECT %1 FROM unified_message WHERE id='wa:msg:M1'"_s;
        const QString contactColumn = u"SELECT COALESCE(%1,'null') FROM contact WHERE id='%2'"_s;
        const QByteArray m1 = message(u"M1"_s);
        const auto status = [](double value) {
            return eventLine(u"msgStatus"_s, { { "providerMsgId", "M1" }, { "status", value } });
        };
        const auto reaction = [](const QJsonObject& fields) {
            QJsonObject all = fields;
            all.insert(u"targetProviderMsgId"_s, u"M1"_s);
            return eventLine(u"reaction"_s, all);
        };
        const auto avatar = [](const QString& path) {
            return eventLine(u"avatar"_s, { { "jid", "491511@s.whatsapp.net" }, { "path", path } });
        };
        const auto name = [](const QString& text) {
            return eventLine(u"contactName"_s, { { "jid", "491511@s.whatsapp.net" }, { "name", text } });
        };

        QTest::newRow("status rises") << QString() << QList<QByteArray> { m1, status(3) } << messageColumn.arg("status")
                                      << "3";
        QTest::newRow("late lower status is ignored")
            << QString() << QList<QByteArray> { m1, status(3), status(2) } << messageColumn.arg("status") << "3";
        QTest::newRow("fractional status is ignored") << QString() << QList<QByteArray> { m1, status(2.5) }
                                                      << messageColumn.arg("COALESCE(status,'null')") << "null";
        QTest::newRow("reaction set") << QString() << QList<QByteArray> { m1, reaction({ { "emoji", "👍" } }) }
                                      << messageColumn.arg("reaction") << "👍";
        QTest::newRow("reaction cleared")
            << QString() << QList<QByteArray> { m1, reaction({ { "emoji", "👍" } }), reaction({}) }
            << messageColumn.arg("reaction") << "";
        QTest::newRow("media arrives later")
            << QString()
            << QList<QByteArray> { message(u"M1"_s, { { "mediaType", "image" } }),
                                   eventLine(u"media"_s,
                                             { { "providerMsgId", "M1" },
                                               { "state", "success" },
                                               { "mediaPath", "/m/1.jpg" } }) }
            << messageColumn.arg("media_type || '|' || media_path") << "image|/m/1.jpg";
        QTest::newRow("repeat keeps media it does not carry")
            << QString()
            << QList<QByteArray> { message(u"M1"_s, { { "mediaType", "image" }, { "mediaPath", "/m/1.jpg" } }), m1 }
            << messageColumn.arg("media_type || '|' || media_path") << "image|/m/1.jpg";
        QTest::newRow("repeat replaces the body")
            << QString() << QList<QByteArray> { m1, message(u"M1"_s, { { "body", "edited" } }) }
            << messageColumn.arg("body") << "edited";
        QTest::newRow("conversation keeps its latest time")
            << QString()
            << QList<QByteArray> { message(u"M1"_s, { { "ts", 2000 } }), message(u"M2"_s, { { "ts", 1000 } }) }
            << u"SELECT last_ts FROM unified_conversation"_s << "2000";
        QTest::newRow("rows the engine wrote first are kept")
            << u"INSERT INTO unified_conversation(id, workspace_id, channel, account_id, external_id, title, last_ts, "
               "unread, updated_at) VALUES('%1','local','WHATSAPP','acct','491511@s.whatsapp.net','Engine',5,0,5);"
               "INSERT INTO unified_message(id, workspace_id, conversation_id, direction, body, ts, provider_msg_id, "
               "source, updated_at) VALUES('wa:msg:M1','local','%1','IN','x',5,'M1','engine',5);"_s.arg(conversation)
            << QList<QByteArray> { m1 }
            << u"SELECT m.source || '|' || m.body || '|' || c.title FROM unified_message m JOIN unified_conversation "
               "c ON c.id=m.conversation_id"_s
            << "engine|hello|Engine";
        QTest::newRow("avatar") << QString() << QList<QByteArray> { m1, avatar(u"/data/avatars/491511.jpg"_s) }
                                << contactColumn.arg("avatar_path", contact) << "/data/avatars/491511.jpg";
        QTest::newRow("avatar path that climbs is refused")
            << QString() << QList<QByteArray> { m1, avatar(u"/data/avatars/../../etc/passwd"_s) }
            << contactColumn.arg("avatar_path", contact) << "null";
        QTest::newRow("relative avatar path is refused")
            << QString() << QList<QByteArray> { m1, avatar(u"avatars/491511.jpg"_s) }
            << contactColumn.arg("avatar_path", contact) << "null";
        QTest::newRow("avatar path with a control character is refused")
            << QString() << QList<QByteArray> { m1, avatar(u"/data/a\nb.jpg"_s) }
            << contactColumn.arg("avatar_path", contact) << "null";
        QTest::newRow("contact name") << QString() << QList<QByteArray> { m1, name(u"Ada"_s) }
                                      << contactColumn.arg("display_name", contact) << "Ada";
        QTest::newRow("empty contact name changes nothing")
            << QString() << QList<QByteArray> { message(u"M1"_s, { { "convTitle", "Title" } }), name(QString()) }
            << contactColumn.arg("display_name", contact) << "Title";
    }

    void eachDatabaseEventHasItsEffect()
    {
        QFETCH(QString, setup);
        QFETCH(QList<QByteArray>, events);
        QFETCH(QString, query);
        EngineFixture f;
        const Account account = started(f);
        if (!setup.isEmpty())
            QVERIFY(f.database.engineExec(setup));
        QSignalSpy revisions(&f.manager, &EngineManager::inboxRevisionChanged);

        feed(f, account, events);

        QTEST(f.database.engineScalar(query).value_or(u"no row"_s), "expected");
        QTRY_COMPARE(revisions.count(), 1);
    }

    void mediaDownloadStatesFollowTheEngine()
    {
        EngineFixture f;
        const Account account = started(f);
        const QString id = u"wa:msg:M1"_s;
        const auto media = [](const QJsonObject& fields) {
            QJsonObject all = fields;
            all.insert(u"providerMsgId"_s, u"M1"_s);
            return eventLine(u"media"_s, all);
        };
        QSignalSpy revisions(&f.manager, &EngineManager::inboxRevisionChanged);

        feed(f, account, { media({ { "state", "requested" } }) });
        QCOMPARE(f.manager.mediaDownloadStatus(id), MediaDownloadStatus::downloading());
        feed(f, account, { media({ { "state", "failed" } }) });
        QCOMPARE(f.manager.mediaDownloadStatus(id),
                 MediaDownloadStatus::failed(u"Couldn't fetch this media from WhatsApp."_s));
        feed(f, account, { media({ { "state", "failed" }, { "error", "gone" } }) });
        QCOMPARE(f.manager.mediaDownloadStatus(id), MediaDownloadStatus::failed(u"gone"_s));
        feed(f, account, { message(u"M1"_s, { { "mediaPath", "/m/1.jpg" } }) });
        QVERIFY(!f.manager.mediaDownloadStatus(id));
        QTRY_COMPARE(revisions.count(), 1);

        // A request alone changes no row and raises nothing.
        feed(f, account, { eventLine(u"media"_s, { { "providerMsgId", "M2" }, { "state", "requested" } }) });
        QCoreApplication::processEvents();
        QCOMPARE(revisions.count(), 1);
    }

    void retryAsksTheEngineAndFollowsItsAnswer_data()
    {
        QTest::addColumn<QString>("accountId");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<std::optional<MediaDownloadStatus>>("expected");

        QTest::newRow("missing account id") << ""
                                            << "WHATSAPP"
                                            << std::optional(MediaDownloadStatus::failed(
                                                   u"This message is missing the WhatsApp ids needed to retry."_s));
        QTest::newRow("account not started in this run")
            << "other"
            << "WHATSAPP"
            << std::optional(MediaDownloadStatus::failed(u"WhatsApp engine is not running for this account."_s));
        QTest::newRow("another channel") << "acct"
                                         << "LINKEDIN" << std::optional<MediaDownloadStatus>();
        // The fake engine answers "requested", then "success" with a path, which clears the entry.
        QTest::newRow("running engine") << "acct"
                                        << "WHATSAPP" << std::optional<MediaDownloadStatus>();
    }

    void retryAsksTheEngineAndFollowsItsAnswer()
    {
        QFETCH(QString, accountId);
        QFETCH(QString, platform);
        QFETCH(std::optional<MediaDownloadStatus>, expected);
        EngineFixture f;
        const Account account = started(f);
        feed(f, account, { message(u"M1"_s, { { "direction", "OUT" }, { "mediaType", "image" } }) });
        UnifiedMsgRow row;
        row.id = u"wa:msg:M1"_s;
        row.direction = u"OUT"_s;
        row.platform = platform;
        row.accountId = accountId;
        row.externalId = u"491511@s.whatsapp.net"_s;

        f.manager.retryMediaDownload(row);

        if (expected || platform != u"WHATSAPP"_s) {
            QCOMPARE(f.manager.mediaDownloadStatus(row.id), expected);
            QCOMPARE(f.fake.commands().size(), 0);
            return;
        }
        QCOMPARE(f.manager.mediaDownloadStatus(row.id), MediaDownloadStatus::downloading());
        QTRY_COMPARE(f.fake.commands().size(), 1);
        // The id on the engine's side is the one in the row's id; the sender is unknown, so no participant.
        QCOMPARE(f.fake.commands().constFirst(),
                 QJsonObject({ { "cmd", "downloadMedia" },
                               { "chatId", "491511@s.whatsapp.net" },
                               { "messageId", "M1" },
                               { "fromMe", true } }));
        QTRY_VERIFY(!f.manager.mediaDownloadStatus(row.id));
        QCOMPARE(f.database.engineScalar(u"SELECT media_type || '|' || media_path FROM unified_message"_s),
                 u"image|/tmp/fake-media/M1"_s);
    }

    void phoneNumberFromTheAddressBookNamesTheContactAndStoresItsPhoto()
    {
        EngineFixture f;
        QVERIFY(QDir(f.addressBook.path()).mkpath(u"personal"_s));
        QFile card(f.addressBook.filePath(u"personal/ada.vcf"_s));
        QVERIFY(card.open(QIODevice::WriteOnly));
        card.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ada Lovelace\r\nTEL;TYPE=CELL:+49 151 1234567\r\n"
                   "PHOTO;ENCODING=b;TYPE=JPEG:AQID\r\nEND:VCARD\r\n");
        card.close();
        f.contacts.load();
        QTRY_VERIFY(f.contacts.isReady());
        const Account account = started(f);
        const QString jid = u"491511234567@s.whatsapp.net"_s;

        feed(f, account,
             { eventLine(u"message"_s, { { "convExternalId", jid }, { "body", "hi" }, { "providerMsgId", "M1" } }),
               eventLine(u"phone"_s, { { "jid", jid }, { "phone", "+491511234567" } }),
               eventLine(u"phone"_s, { { "jid", "nobody@s.whatsapp.net" }, { "phone", "+1 999 0000000" } }) });

        const QString photo = AppPaths::dataFolder() + u"/media/acct/avatars/491511234567swhatsappnet-ab.jpg"_s;
        QCOMPARE(f.database.engineScalar(
                     u"SELECT display_name || '|' || avatar_path FROM contact WHERE id='ct:WHATSAPP:%1'"_s.arg(jid)),
                 u"Ada Lovelace|"_s + photo);
        QFile written(photo);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("\x01\x02\x03"));
        QCOMPARE(f.database.engineScalar(u"SELECT COUNT(*) FROM contact WHERE id LIKE '%nobody%'"_s), u"0"_s);
    }

    void addressBookPhotoPathStaysInsideTheAccountsFolder_data()
    {
        QTest::addColumn<QString>("jid");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("file");

        QTest::newRow("user") << "4915112345@s.whatsapp.net"
                              << "acct"
                              << "acct/avatars/4915112345swhatsappnet-ab.jpg";
        QTest::newRow("group") << "1203-63@g.us"
                               << "x"
                               << "x/avatars/1203-63gus-ab.jpg";
        QTest::newRow("separators and dots") << "../../etc/passwd"
                                             << "acct"
                                             << "acct/avatars/etcpasswd-ab.jpg";
        QTest::newRow("letters outside ASCII") << u"José_1@lid"_s << "acct"
                                               << "acct/avatars/Jos_1lid-ab.jpg";
        QTest::newRow("slug that climbs") << "1@s"
                                          << ".."
                                          << "";
        QTest::newRow("slug with a separator") << "1@s"
                                               << "a/b"
                                               << "";
        QTest::newRow("empty slug") << "1@s"
                                    << ""
                                    << "";
    }

    void addressBookPhotoPathStaysInsideTheAccountsFolder()
    {
        QFETCH(QString, jid);
        QFETCH(QString, account);
        QFETCH(QString, file);
        const std::optional<QString> path = EngineManager::addressBookPhotoPath(jid, account);
        QCOMPARE(path.value_or(QString()), file.isEmpty() ? QString() : AppPaths::dataFolder() + u"/media/"_s + file);
    }

    void burstsOfOneTurnRaiseTheRevisionOnce()
    {
        EngineFixture f;
        const Account account = started(f);
        QList<QByteArray> burst;
        for (int i = 0; i < 100; ++i)
            burst << message(u"B%1"_s.arg(i));
        QSignalSpy revisions(&f.manager, &EngineManager::inboxRevisionChanged);

        feed(f, account, burst);
        feed(f, account, { eventLine(u"msgStatus"_s, { { "providerMsgId", "B1" }, { "status", 2 } }) });

        QCOMPARE(revisions.count(), 0);
        QTRY_COMPARE(revisions.count(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(revisions.count(), 1);
        QCOMPARE(f.manager.inboxRevision(), 1);
        QCOMPARE(unread(f), u"100"_s);
        QCOMPARE(f.manager.unreadTotal(), 100);
        QCOMPARE(f.badge.counts(), QList<int>({ 100 }));
    }

    void failingStatementFailsAloneInItsBurst()
    {
        EngineFixture f;
        const Account account = started(f);
        QVERIFY(f.database.engineExec(
            u"CREATE TRIGGER refuse BEFORE INSERT ON unified_message WHEN NEW.provider_msg_id='BAD' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END;"_s));

        feed(f, account, { message(u"A"_s), message(u"BAD"_s), message(u"C"_s) });

        QCOMPARE(f.database.engineScalar(u"SELECT group_concat(provider_msg_id) FROM unified_message"_s), u"A,C"_s);
        QCOMPARE(unread(f), u"2"_s);
        QTRY_COMPARE(f.manager.unreadTotal(), 2);
    }

    void eventsOfAnAccountWithoutACopyUseItsIdAndWhatsApp()
    {
        EngineFixture f;
        const Account unknown = EngineFixture::account(u"never"_s, u"LINKEDIN"_s);

        feed(f, unknown, { message(u"M1"_s) });

        const QString id = unknown.id.toString(QUuid::WithoutBraces).toUpper();
        QCOMPARE(
            f.database.engineScalar(u"SELECT id || '|' || channel || '|' || account_id FROM unified_conversation"_s),
            u"wa:%1:491511@s.whatsapp.net|WHATSAPP|%1"_s.arg(id));
    }

    void badgeFollowsTheUnreadTotal()
    {
        EngineFixture f;
        f.manager.refreshUnreadBadge();
        QCOMPARE(f.badge.counts(), QList<int>({ 0 }));
        QVERIFY(f.database.engineExec(u"INSERT INTO unified_conversation(id, workspace_id, channel, account_id, "
                                      "external_id, last_ts, unread, updated_at) VALUES('c', '%1', 'WHATSAPP', 'a', "
                                      "'e', 1, 120, 1);"_s.arg(f.manager.db()->activeWorkspaceId(false))));
        QSignalSpy totals(&f.manager, &EngineManager::unreadTotalChanged);

        f.manager.bumpInboxRevision();
        f.manager.bumpInboxRevision();

        QCOMPARE(f.manager.inboxRevision(), 2);
        QCOMPARE(f.manager.unreadTotal(), 120);
        QCOMPARE(totals.count(), 1);
        QCOMPARE(f.badge.counts(), QList<int>({ 0, 120 }));
    }
};

PAVONET_TEST_CLASS(TestEngineManagerIngest)
#include "TestEngineManagerIngest.moc"
