#include "db/ContactQueries.h"
#include "engines/EngineManager.h"
#include "engines/IngestBurst.h"

#include "EngineFixture.h"
#include "TestRegistry.h"
#include "base/AppPaths.h"
#include "db/MessageRows.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace TestEngineManagerIngestFile {
namespace {
using namespace Qt::StringLiterals;

// One burst as a read of the pipe delivers it: the objects decoded as the manager decodes them. The ingestion
// worker gets it at the end of this event-loop turn.
void handOver(EngineFixture& f, const Account& account, const QList<QByteArray>& objects)
{
    QList<EngineEvent> events;
    for (const QByteArray& object : objects) {
        const std::optional<EngineEvent> event = EngineEvents::decode(object);
        QVERIFY2(event, object.constData());
        events << *event;
    }
    emit f.manager.eventsReceived(account.id, events);
}

// Every burst handed over is stored and its outcome applied on this thread.
void settle(EngineFixture& f)
{
    QTRY_COMPARE_WITH_TIMEOUT(f.manager.pendingIngestBursts(), 0, TestWait::timeoutMs);
}

void feed(EngineFixture& f, const Account& account, const QList<QByteArray>& objects)
{
    handOver(f, account, objects);
    settle(f);
}

// The data folder as the worker stores paths in it: with its links resolved.
QString dataFolder()
{
    return QFileInfo(AppPaths::dataFolder()).canonicalFilePath();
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

    // A folder outside the data folder, for links that point out of it.
    QTemporaryDir m_outside;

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
        QTRY_COMPARE(f.manager.unreadTotal(), 1);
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
            QVERIFY(ContactQueries(f.database.db()).setMuted(contact, true).ok());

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
        const QString picture = dataFolder() + u"/media/acct/1.jpg"_s;
        QTest::newRow("media arrives later")
            << QString()
            << QList<QByteArray> { message(u"M1"_s, { { "mediaType", "image" } }),
                                   eventLine(u"media"_s,
                                             { { "providerMsgId", "M1" },
                                               { "state", "success" },
                                               { "mediaPath", picture } }) }
            << messageColumn.arg("media_type || '|' || media_path") << u"image|"_s + picture;
        QTest::newRow("repeat keeps media it does not carry")
            << QString()
            << QList<QByteArray> { message(u"M1"_s, { { "mediaType", "image" }, { "mediaPath", picture } }), m1 }
            << messageColumn.arg("media_type || '|' || media_path") << u"image|"_s + picture;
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
        const QString avatarFile = dataFolder() + u"/media/acct/avatars/491511.jpg"_s;
        QTest::newRow("avatar") << QString() << QList<QByteArray> { m1, avatar(avatarFile) }
                                << contactColumn.arg("avatar_path", contact) << avatarFile;
        QTest::newRow("avatar path with a control character is refused")
            << QString() << QList<QByteArray> { m1, avatar(dataFolder() + u"/a\nb.jpg"_s) }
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
        feed(f, account, { message(u"M1"_s, { { "mediaPath", dataFolder() + u"/media/acct/1.jpg"_s } }) });
        QVERIFY(!f.manager.mediaDownloadStatus(id));
        QVERIFY(revisions.count() >= 1);

        // The same changes reported in one turn raise the revision once. (A raise now takes any that is waiting.)
        f.manager.bumpInboxRevision();
        const qsizetype before = revisions.count();
        handOver(f, account, { media({ { "state", "failed" } }) });
        handOver(f, account, { media({ { "state", "failed" }, { "error", "gone" } }) });
        handOver(f, account, { message(u"M1"_s, { { "mediaPath", dataFolder() + u"/media/acct/1.jpg"_s } }) });
        settle(f);
        QVERIFY(!f.manager.mediaDownloadStatus(id));
        QTRY_COMPARE(revisions.count(), before + 1);

        // A request alone changes no row and raises nothing.
        feed(f, account, { eventLine(u"media"_s, { { "providerMsgId", "M2" }, { "state", "requested" } }) });
        QCoreApplication::processEvents();
        QCOMPARE(revisions.count(), before + 1);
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
                 u"image|"_s + dataFolder() + u"/media/fake/M1"_s);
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
        const std::optional<QString> path = IngestBurst::addressBookPhotoPath(jid, account);
        QCOMPARE(path.value_or(QString()), file.isEmpty() ? QString() : AppPaths::dataFolder() + u"/media/"_s + file);
    }

    void inboundMessageCountsOnceWhoeverStoredItFirst_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QList<QByteArray>>("first");
        QTest::addColumn<QString>("between");
        QTest::addColumn<QList<QByteArray>>("second");
        QTest::addColumn<QString>("unread");
        QTest::addColumn<qsizetype>("notifications");

        const QString engineRows
            = u"INSERT INTO unified_conversation(id, workspace_id, channel, account_id, external_id, last_ts, unread, "
              "updated_at) VALUES('%1','local','WHATSAPP','acct','491511@s.whatsapp.net',5,0,5);"
              "INSERT INTO unified_message(id, workspace_id, conversation_id, direction, body, ts, provider_msg_id, "
              "source, updated_at) VALUES('wa:msg:M1','local','%1','%2','x',5,'M1','engine',5);"_s;
        const QByteArray m1 = message(u"M1"_s);
        const QByteArray m1Out = message(u"M1"_s, { { "direction", "OUT" } });
        const QList<QByteArray> none;

        QTest::newRow("the engine stored the row first")
            << engineRows.arg(conversation, u"IN"_s) << QList { m1 } << QString() << none << "1" << qsizetype(1);
        QTest::newRow("the engine stored the row first and reports it twice")
            << engineRows.arg(conversation, u"IN"_s) << QList { m1 } << QString() << QList { m1 } << "1"
            << qsizetype(1);
        QTest::newRow("reported again after it was stored")
            << QString() << QList { m1 } << QString() << QList { m1 } << "1" << qsizetype(1);
        QTest::newRow("reported twice in one burst")
            << QString() << QList { m1, m1 } << QString() << none << "1" << qsizetype(1);
        QTest::newRow("rewritten by the engine between two reports")
            << QString() << QList { m1 }
            << u"INSERT OR REPLACE INTO unified_message(id, workspace_id, conversation_id, direction, body, ts, "
               "provider_msg_id, source, updated_at) VALUES('wa:msg:M1','local','%1','IN','x',5,'M1','engine',6);"_s
                   .arg(conversation)
            << QList { m1 } << "1" << qsizetype(1);
        QTest::newRow("history first, live later")
            << QString() << QList { message(u"M1"_s, { { "historical", true } }) } << QString() << QList { m1 } << "0"
            << qsizetype(0);
        QTest::newRow("an outgoing row the engine stored first")
            << engineRows.arg(conversation, u"OUT"_s) << QList { m1Out } << QString() << none << "0" << qsizetype(0);
    }

    void inboundMessageCountsOnceWhoeverStoredItFirst()
    {
        QFETCH(QString, before);
        QFETCH(QList<QByteArray>, first);
        QFETCH(QString, between);
        QFETCH(QList<QByteArray>, second);
        EngineFixture f;
        const Account account = started(f);
        if (!before.isEmpty())
            QVERIFY(f.database.engineExec(before));

        feed(f, account, first);
        // Past the notification quiet interval, so a second count would also show as a second notification.
        f.scheduler.advance(Notifier::quietIntervalMs + 1000);
        if (!between.isEmpty())
            QVERIFY(f.database.engineExec(between));
        if (!second.isEmpty())
            feed(f, account, second);

        QTEST(unread(f), "unread");
        QTEST(f.desktop.posted().size(), "notifications");
    }

    void messageWithoutATitleKeepsTheContactsName_data()
    {
        QTest::addColumn<QList<QByteArray>>("events");
        QTest::addColumn<QString>("name");

        const QByteArray untitled = message(u"M2"_s);
        const QByteArray titled = message(u"M3"_s, { { "convTitle", "Team" } });
        const QByteArray named
            = eventLine(u"contactName"_s, { { "jid", "491511@s.whatsapp.net" }, { "name", "Ada Lovelace" } });
        QTest::newRow("named by the engine") << QList { message(u"M1"_s), named, untitled } << "Ada Lovelace";
        QTest::newRow("named by the engine, then a title")
            << QList { message(u"M1"_s), named, titled } << "Ada Lovelace";
        QTest::newRow("named by a title") << QList { message(u"M1"_s, { { "convTitle", "Ada" } }), untitled } << "Ada";
        QTest::newRow("named by a title, then another")
            << QList { message(u"M1"_s, { { "convTitle", "Ada" } }), titled } << "Team";
    }

    void messageWithoutATitleKeepsTheContactsName()
    {
        QFETCH(QList<QByteArray>, events);
        EngineFixture f;
        const Account account = started(f);
        // One burst per event: the contact is resolved anew for each.
        for (const QByteArray& event : std::as_const(events))
            feed(f, account, { event });
        QTEST(f.database.engineScalar(u"SELECT display_name FROM contact WHERE id='%1'"_s.arg(contact))
                  .value_or(u"no row"_s),
              "name");
    }

    void pathsFromTheEngineStayInsideTheDataFolder_data()
    {
        QTest::addColumn<QList<QByteArray>>("events");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("expected");

        const QString inside = dataFolder() + u"/media/acct/p.jpg"_s;
        // A folder inside the data folder that links to one outside it.
        const QString link = dataFolder() + u"/media/outside-link"_s;
        QVERIFY(QDir().mkpath(dataFolder() + u"/media"_s));
        QVERIFY(QFile::exists(link) || QFile::link(m_outside.path(), link));
        const QList<std::pair<const char*, QString>> paths = {
            { "inside", inside },
            { "climbing out", dataFolder() + u"/media/../../../outside/secret.png"_s },
            { "through a link that points out", link + u"/secret.png"_s },
            { "relative", u"media/acct/p.jpg"_s },
            { "empty", QString() },
        };
        const QString mediaColumn = u"SELECT COALESCE(media_path,'null') FROM unified_message WHERE id='wa:msg:M1'"_s;
        for (const auto& [name, path] : paths) {
            const QString expected = path == inside ? inside : u"null"_s;
            QTest::addRow("message media, %s", name)
                << QList { message(u"M1"_s, { { "mediaPath", path } }) } << mediaColumn << expected;
            QTest::addRow("media event, %s", name) << QList {
                message(u"M1"_s),
                eventLine(u"media"_s, { { "providerMsgId", "M1" }, { "state", "success" }, { "mediaPath", path } })
            } << mediaColumn << expected;
            QTest::addRow("avatar event, %s", name)
                << QList { message(u"M1"_s),
                           eventLine(u"avatar"_s, { { "jid", "491511@s.whatsapp.net" }, { "path", path } }) }
                << u"SELECT COALESCE(avatar_path,'null') FROM contact WHERE id='%1'"_s.arg(contact) << expected;
        }
    }

    void pathsFromTheEngineStayInsideTheDataFolder()
    {
        QFETCH(QList<QByteArray>, events);
        QFETCH(QString, query);
        EngineFixture f;
        const Account account = started(f);
        feed(f, account, events);
        QTEST(f.database.engineScalar(query).value_or(u"no row"_s), "expected");
    }

    void lockedFileLosesNothingAndLeavesTheGuiThreadFree_data()
    {
        QTest::addColumn<QString>("block");
        QTest::addColumn<QString>("unblock");

        QTest::newRow("another process holds the write lock") << u"BEGIN IMMEDIATE;"_s << u"COMMIT;"_s;
        // Every commit fails at its deferred key check until the rows it points to exist.
        QTest::newRow("the commit fails")
            << u"CREATE TABLE audit_parent(id TEXT PRIMARY KEY);"
               "CREATE TABLE audit(message_id TEXT REFERENCES audit_parent(id) DEFERRABLE INITIALLY DEFERRED);"
               "CREATE TRIGGER audit_message AFTER INSERT ON unified_message BEGIN INSERT INTO audit "
               "VALUES(NEW.id); END;"_s
            << u"INSERT INTO audit_parent VALUES('wa:msg:M1'), ('wa:msg:M2'), ('wa:msg:M3');"_s;
    }

    void lockedFileLosesNothingAndLeavesTheGuiThreadFree()
    {
        QFETCH(QString, block);
        QFETCH(QString, unblock);
        EngineFixture f;
        const QString other = u"491522@s.whatsapp.net"_s;
        const auto reaction = [](const char* emoji) {
            return eventLine(u"reaction"_s, { { "targetProviderMsgId", "M1" }, { "emoji", emoji } });
        };
        // Six bursts, one per read of the pipe, that must be applied in this order: a body edited, a reaction set
        // and cleared, and a second conversation that appears on the way.
        const QList<QByteArray> bursts = {
            message(u"M1"_s, { { "body", "first" }, { "convTitle", "Ada" } }),
            message(u"M1"_s, { { "body", "edited" } }),
            message(u"M2"_s),
            reaction("👍"),
            eventLine(u"message"_s, { { "convExternalId", other }, { "body", "hi" }, { "providerMsgId", "M3" } }),
            reaction(""),
        };
        QStringList steps;
        for (const QByteArray& burst : bursts)
            steps << u"event "_s + QString::fromUtf8(burst) << u"pause 50"_s;
        f.fake.setScenario(steps.join(u'\n') + u'\n');
        int received = 0;
        int reads = 0;
        connect(&f.manager, &EngineManager::eventsReceived, this, [&](const QUuid&, const QList<EngineEvent>& events) {
            received += int(events.size());
            ++reads;
        });
        QSignalSpy revisions(&f.manager, &EngineManager::inboxRevisionChanged);
        QVERIFY(f.database.engineExec(block));

        // A timer on this thread keeps firing while the worker keeps failing to store what arrived.
        int firedAfterAllArrived = 0;
        QTimer ticker;
        ticker.setInterval(20);
        connect(&ticker, &QTimer::timeout, this, [&] {
            if (received == bursts.size())
                ++firedAfterAllArrived;
        });
        ticker.start();
        started(f);
        QTRY_VERIFY_WITH_TIMEOUT(firedAfterAllArrived >= 25, TestWait::timeoutMs);
        // Every read is a burst still waiting; a loaded machine may read two bursts of the engine at once.
        QCOMPARE(f.manager.pendingIngestBursts(), reads);
        QCOMPARE(revisions.count(), 0);
        QVERIFY(f.desktop.posted().isEmpty());

        QVERIFY(f.database.engineExec(unblock));
        QTRY_COMPARE_WITH_TIMEOUT(f.manager.pendingIngestBursts(), 0, TestWait::timeoutMs);
        QCOMPARE(f.database.engineScalar(u"SELECT group_concat(id || '=' || body || '|' || COALESCE(reaction,'-')) "
                                         "FROM (SELECT * FROM unified_message ORDER BY id)"_s),
                 u"wa:msg:M1=edited|,wa:msg:M2=hello|-,wa:msg:M3=hi|-"_s);
        QCOMPARE(f.database.engineScalar(u"SELECT group_concat(external_id || '=' || unread) "
                                         "FROM (SELECT * FROM unified_conversation ORDER BY id)"_s),
                 u"491511@s.whatsapp.net=2,491522@s.whatsapp.net=1"_s);
        // Notifications and the revision follow the commit; one contact's second message is within its quiet time.
        QTRY_COMPARE(f.manager.unreadTotal(), 3);
        QVERIFY(revisions.count() >= 1);
        QCOMPARE(f.desktop.posted().size(), 2);
    }

    void burstsOfOneTurnRaiseTheRevisionOnce()
    {
        EngineFixture f;
        const Account account = started(f);
        QList<QByteArray> burst;
        for (int i = 0; i < 100; ++i)
            burst << message(u"B%1"_s.arg(i));
        QSignalSpy revisions(&f.manager, &EngineManager::inboxRevisionChanged);

        handOver(f, account, burst);
        handOver(f, account, { eventLine(u"msgStatus"_s, { { "providerMsgId", "B1" }, { "status", 2 } }) });

        QCOMPARE(revisions.count(), 0);
        QTRY_COMPARE(revisions.count(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(revisions.count(), 1);
        QCOMPARE(f.manager.inboxRevision(), 1);
        QCOMPARE(unread(f), u"100"_s);
        QTRY_COMPARE(f.manager.unreadTotal(), 100);
        QCOMPARE(f.badge.counts(), QList<int>({ 100 }));
    }

    void failingStatementFailsAloneInItsBurst_data()
    {
        QTest::addColumn<int>("messages");
        QTest::addColumn<int>("bad");
        QTest::newRow("three messages") << 3 << 1;
        // Stored many rows to a statement: the statement that holds the refused row is written again row by row.
        QTest::newRow("inside a run of many") << 90 << 40;
    }

    void failingStatementFailsAloneInItsBurst()
    {
        QFETCH(int, messages);
        QFETCH(int, bad);
        EngineFixture f;
        const Account account = started(f);
        QVERIFY(f.database.engineExec(
            u"CREATE TRIGGER refuse BEFORE INSERT ON unified_message WHEN NEW.provider_msg_id='BAD' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END;"_s));
        QList<QByteArray> burst;
        for (int i = 0; i < messages; ++i)
            burst << message(i == bad ? u"BAD"_s : u"M%1"_s.arg(i));

        feed(f, account, burst);

        QCOMPARE(f.database.engineScalar(u"SELECT COUNT(*) FROM unified_message"_s), QString::number(messages - 1));
        QCOMPARE(f.database.engineScalar(u"SELECT COUNT(*) FROM unified_message WHERE provider_msg_id='BAD'"_s),
                 u"0"_s);
        QCOMPARE(unread(f), QString::number(messages - 1));
        QTRY_COMPARE(f.manager.unreadTotal(), messages - 1);
    }

    void messagesOfOneBurstCountOnceEach()
    {
        EngineFixture f;
        const Account account = started(f);

        feed(f, account,
             { message(u"R1"_s), message(u"R1"_s, { { "body", "edited" } }),
               message(u"R2"_s, { { "historical", true } }), message(u"R3"_s, { { "direction", "OUT" } }),
               message(u"R4"_s, { { "convTitle", "Ada" } }), message(u"R5"_s) });

        QCOMPARE(f.database.engineScalar(u"SELECT group_concat(provider_msg_id || ':' || body) FROM "
                                         "(SELECT * FROM unified_message ORDER BY provider_msg_id)"_s),
                 u"R1:edited,R2:hello,R3:hello,R4:hello,R5:hello"_s);
        QCOMPARE(unread(f), u"3"_s);
        QCOMPARE(f.database.engineScalar(u"SELECT COUNT(*) FROM counted_message"_s), u"4"_s);
        // A later message without a title keeps the one an earlier message of the burst gave.
        QCOMPARE(f.database.engineScalar(u"SELECT title || '|' || contact_id FROM unified_conversation"_s),
                 u"Ada|"_s + contact);
    }

    void committedBurstsReachTheFileItselfSoonAfter()
    {
        // The ingestion's commits leave the copying of the log into the file to a checkpoint beside them; without it
        // the log would grow for as long as a flood lasts.
        EngineFixture f;
        const Account account = started(f);
        feed(f, account, { message(u"C1"_s), message(u"C2"_s) });

        QTemporaryDir copies;
        int attempt = 0;
        // The file alone, as a copy without its log: torn while a checkpoint writes it, so tried until it reads.
        const auto storedInTheFile = [&] {
            const QString copy = copies.filePath(u"copy%1.db"_s.arg(++attempt));
            if (!QFile::copy(f.database.path(), copy))
                return false;
            LocalDB file(copy, LocalDB::Schema::Skip);
            return file.scalar(u"SELECT COUNT(*) FROM unified_message;"_s) == u"2"_s;
        };
        QTRY_VERIFY_WITH_TIMEOUT(storedInTheFile(), TestWait::timeoutMs);
    }

    void muteBetweenBurstsSilencesTheNextMessage()
    {
        EngineFixture f;
        const Account account = started(f);
        feed(f, account, { message(u"A"_s) });
        QCOMPARE(f.desktop.posted().size(), 1);
        f.scheduler.advance(Notifier::quietIntervalMs + 1000);

        // Written by the application's connection while the worker remembers the contact as not muted.
        QVERIFY(ContactQueries(f.database.db()).setMuted(contact, true).ok());
        feed(f, account, { message(u"B"_s) });

        QCOMPARE(f.desktop.posted().size(), 1);
        QCOMPARE(unread(f), u"2"_s);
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
        QTRY_COMPARE(f.badge.counts(), QList<int>({ 0 }));
        QVERIFY(f.database.engineExec(u"INSERT INTO unified_conversation(id, workspace_id, channel, account_id, "
                                      "external_id, last_ts, unread, updated_at) VALUES('c', '%1', 'WHATSAPP', 'a', "
                                      "'e', 1, 120, 1);"_s.arg(f.database.db().activeWorkspaceId(false))));
        QSignalSpy totals(&f.manager, &EngineManager::unreadTotalChanged);

        f.manager.bumpInboxRevision();
        f.manager.bumpInboxRevision();

        QCOMPARE(f.manager.inboxRevision(), 2);
        QTRY_COMPARE(f.manager.unreadTotal(), 120);
        QCOMPARE(totals.count(), 1);
        QCOMPARE(f.badge.counts(), QList<int>({ 0, 120 }));
    }
};

PAVONET_TEST_CLASS(TestEngineManagerIngest)
} // namespace TestEngineManagerIngestFile
#include "TestEngineManagerIngest.moc"
