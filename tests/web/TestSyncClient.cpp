#include "web/SyncClient.h"

#include "SignedOutWorkspace.h"
#include "TestRegistry.h"
#include "doubles/FakeSecretStore.h"
#include "doubles/SessionToken.h"
#include "doubles/TempDatabase.h"
#include "doubles/WorkspaceServer.h"
#include "engines/Keychain.h"
#include "web/SessionStore.h"
#include "web/WebApi.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QtTest>

namespace {
const QString accountsPath = QStringLiteral("/pavonet/api/v1/accounts");
const QString chatsPath = QStringLiteral("/pavonet/api/v1/chats");

struct HealthRow
{
    QString status;
    QString lastError;
    QJsonObject counts;
    qint64 startedAt = 0;
    qint64 finishedAt = 0;
};
} // namespace

class TestSyncClient : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_server = SignedOutWorkspace::start();
        QVERIFY(m_server);
        m_f = std::make_unique<Fixture>();
    }
    void cleanup()
    {
        m_f.reset();
        m_server.reset();
    }

    void refusesWithoutSession()
    {
        m_f->session.signOut();

        m_f->client.syncNow();

        QCOMPARE(m_f->client.statusLine(), QStringLiteral("Sign in first"));
        const HealthRow row = health();
        QCOMPARE(row.status, QStringLiteral("skipped"));
        QCOMPARE(row.lastError, QStringLiteral("sign in first"));
        QVERIFY(m_server->requests().isEmpty());

        // Before the start-up wiring attached it, nothing is written.
        SyncClient loose;
        loose.syncNow();
        QCOMPARE(loose.statusLine(), QStringLiteral("Sign in first"));
    }

    void nothingToUpload()
    {
        // Each write of the health row reads the clock once, a second apart.
        m_f->database.db().setClock([tick = std::make_shared<qint64>(0)] { return *tick += 1000; });
        m_f->client.syncNow();
        QTRY_VERIFY(!m_f->client.running());

        QCOMPARE(m_f->client.statusLine(), QStringLiteral("Synced 0 chats to the web"));
        const HealthRow row = health();
        QCOMPARE(row.status, QStringLiteral("ok"));
        QCOMPARE(row.lastError, QString());
        const QJsonObject expected {
            { "direction", "local_to_web" },
            { "capability", "Local WhatsApp/Baileys account, chat, and message ingest" },
            { "target", "web-pavonet-ingest" },
            { "paths",
              QJsonArray { "/pavonet/api/v1/accounts", "/pavonet/api/v1/chats",
                           "/pavonet/api/v1/chats/{chatId}/messages" } },
            { "executionTarget", "local-mac" },
            { "requiresOnlineDevice", true },
            { "localThreads", 0 },
            { "localMessages", 0 },
        };
        QCOMPARE(row.counts, expected);
        QVERIFY(row.startedAt > 0);
        QCOMPARE(row.finishedAt, row.startedAt + 1000);
    }

    void uploadsChangedConversations()
    {
        m_f->conversation("c1", "wa-main", "123@g.us", 5000, true);
        m_f->message("m1", "c1", 1000, "outgoing", "hello", std::nullopt, "", "");
        m_f->message("m2", "c1", 2250, "IN", "hi", QStringLiteral("555@s.whatsapp.net"), "P2", "\u2764");
        m_f->conversation("c2", "wa-main", "777@s.whatsapp.net", 4000, false);
        m_f->message("m3", "c2", 3000, "Out", "old", std::nullopt, "P3", "");
        QVERIFY(m_f->database.engineExec("INSERT INTO cloud_sync_cursor(conversation_id, cloud_chat_id, "
                                         "last_synced_ms) VALUES('c2', 'old-chat', 3000)"));

        m_f->client.syncNow();
        QTRY_VERIFY(!m_f->client.running());

        QCOMPARE(m_f->client.statusLine(), QStringLiteral("Synced 2 chats to the web"));
        QCOMPARE(m_f->client.lastSyncedMessages(), 2);
        const auto requests = m_server->requests();
        QStringList paths;
        for (const auto& request : requests)
            paths << request.path;
        // The account is asked for once; c2 has nothing after its cursor, so only its chat goes.
        QCOMPARE(paths, (QStringList { accountsPath, chatsPath, "/pavonet/api/v1/chats/chat-1/messages", chatsPath }));
        for (const auto& request : requests)
            QCOMPARE(request.headers.value("authorization"), QStringLiteral("Bearer ") + *m_f->session.token());
        QCOMPARE(requests[0].json(), (QJsonObject { { "account_type", "WHATSAPP" }, { "provider_id", "wa-main" } }));
        const QJsonObject chat { { "object", "Chat" },
                                 { "account_id", "acc-1" },
                                 { "account_type", "WHATSAPP" },
                                 { "provider_id", "123@g.us" },
                                 { "name", "Chat c1" },
                                 { "type", 1 },
                                 { "timestamp", "1970-01-01T00:00:05.000Z" },
                                 { "unread_count", 2 },
                                 { "archived", 1 },
                                 { "muted_until", "-1" },
                                 { "read_only", 0 },
                                 { "pinned", 0 } };
        QCOMPARE(requests[1].json(), chat);
        const QJsonArray messages = requests[2].json().value("messages").toArray();
        QCOMPARE(messages.size(), 2);
        const QJsonObject first { { "object", "Message" }, { "id", "m1" },
                                  { "chat_id", "chat-1" }, { "account_id", "acc-1" },
                                  { "sender_id", "" },     { "timestamp", "1970-01-01T00:00:01.000Z" },
                                  { "is_outgoing", true }, { "text", "hello" } };
        QCOMPARE(messages[0].toObject(), first);
        const QJsonObject second = messages[1].toObject();
        QCOMPARE(second.value("id").toString(), QStringLiteral("P2"));
        QCOMPARE(second.value("timestamp").toString(), QStringLiteral("1970-01-01T00:00:02.250Z"));
        QCOMPARE(second.value("is_outgoing").toBool(), false);
        QCOMPARE(second.value("reactions").toArray(),
                 (QJsonArray { QJsonObject { { "type", "\u2764" }, { "actor_id", "555@s.whatsapp.net" } } }));
        const QJsonObject plainChat = requests[3].json();
        QCOMPARE(plainChat.value("type").toInt(), 0);
        QVERIFY(plainChat.value("muted_until").isNull());
        QCOMPARE(plainChat.value("archived").toInt(), 0);

        QCOMPARE(cursor("c1"), QStringLiteral("chat-1|5000|m2"));
        QCOMPARE(cursor("c2"), QStringLiteral("chat-2|4000|"));
        const HealthRow row = health();
        QCOMPARE(row.status, QStringLiteral("ok"));
        QCOMPARE(row.counts.value("localThreads").toInt(), 2);
        QCOMPARE(row.counts.value("localMessages").toInt(), 2);

        // Nothing changed since: the next run sends nothing at all.
        m_f->client.syncNow();
        QTRY_VERIFY(!m_f->client.running());
        QCOMPARE(m_f->client.statusLine(), QStringLiteral("Synced 0 chats to the web"));
        QCOMPARE(m_server->requests().size(), 4);
    }

    void refusalEndsRunAndKeepsCursor_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("healthStatus");
        QTest::addColumn<int>("requests");

        const QString messages = QStringLiteral("/pavonet/api/v1/chats/chat-1/messages");
        QTest::newRow("accounts 404") << accountsPath << 404 << QJsonObject()
                                      << "Web Pavonet ingest not live yet (accounts 404)"
                                      << "waiting_for_web" << 1;
        QTest::newRow("accounts 2xx without id")
            << accountsPath << 200 << QJsonObject { { "json", QJsonObject() } } << "Sync error: accounts -> HTTP 200"
            << "error" << 1;
        QTest::newRow("account id a number")
            << accountsPath << 200 << QJsonObject { { "json", QJsonObject { { "id", 5 } } } }
            << "Sync error: accounts -> HTTP 200"
            << "error" << 1;
        QTest::newRow("chats 501") << chatsPath << 501 << QJsonObject() << "Web Pavonet ingest not live yet (chats 501)"
                                   << "waiting_for_web" << 2;
        QTest::newRow("chats 500") << chatsPath << 500 << QJsonObject() << "Sync error: chats -> HTTP 500"
                                   << "error" << 2;
        QTest::newRow("messages 404") << messages << 404 << QJsonObject() << "Web message ingest not live yet (404)"
                                      << "waiting_for_web" << 3;
        QTest::newRow("messages 409") << messages << 409 << QJsonObject() << "Sync error: messages -> HTTP 409"
                                      << "error" << 3;
    }

    void refusalEndsRunAndKeepsCursor()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QJsonObject, answer);
        QFETCH(QString, line);
        QFETCH(QString, healthStatus);
        QFETCH(int, requests);
        m_f->conversation("c1", "wa-main", "1@s.whatsapp.net", 5000, false);
        m_f->message("m1", "c1", 1000, "in", "x", std::nullopt, "", "");
        m_f->conversation("c2", "wa-main", "2@s.whatsapp.net", 4000, false);
        m_server->script("POST", path, status, answer);

        m_f->client.syncNow();
        QTRY_VERIFY(!m_f->client.running());

        QCOMPARE(m_f->client.statusLine(), line);
        QCOMPARE(m_server->requests().size(), requests);
        QCOMPARE(cursor("c1"), QString());
        QCOMPARE(cursor("c2"), QString());
        const HealthRow row = health();
        QCOMPARE(row.status, healthStatus);
        QVERIFY(line.endsWith(row.lastError));
        QCOMPARE(row.counts.value("lastEndpoint").toString(), path);
        QCOMPARE(row.counts.value("httpStatus").toInt(), status);
    }

    void perMessageModeResendsAfterFailure()
    {
        QSettings().setValue(SyncClient::batchIngestKey, false);
        m_f->conversation("c1", "wa-main", "1@s.whatsapp.net", 5000, false);
        for (int i = 1; i <= 3; ++i)
            m_f->message(QStringLiteral("m%1").arg(i), "c1", i * 1000, "in", "x", std::nullopt, "", "");
        const QString messages = QStringLiteral("/pavonet/api/v1/chats/chat-1/messages");
        m_server->script("POST", messages, 200, { { "times", 2 } });
        m_server->script("POST", messages, 500);

        m_f->client.syncNow();
        QTRY_VERIFY(!m_f->client.running());
        QCOMPARE(m_f->client.statusLine(), QStringLiteral("Sync error: messages -> HTTP 500"));
        QCOMPARE(cursor("c1"), QString());

        m_f->client.syncNow();
        QTRY_VERIFY(!m_f->client.running());
        QCOMPARE(m_f->client.statusLine(), QStringLiteral("Synced 1 chat to the web"));
        QStringList sent;
        for (const auto& request : m_server->requests(QStringLiteral("/pavonet/api/v1/chats/chat-2/messages")))
            sent << request.json().value("id").toString();
        QCOMPARE(sent, (QStringList { "m1", "m2", "m3" }));
        QCOMPARE(m_server->requests(messages).size(), 3);
    }

    void chatIdFromCursorAndEncodedAsOneSegment()
    {
        m_f->conversation("c1", "wa-main", "1@s.whatsapp.net", 5000, false);
        m_f->message("m1", "c1", 1000, "in", "x", std::nullopt, "", "");
        QVERIFY(m_f->database.engineExec("INSERT INTO cloud_sync_cursor(conversation_id, cloud_chat_id, "
                                         "last_synced_ms) VALUES('c1', '../x?y#z', 0)"));
        m_server->script("POST", chatsPath, 201, { { "json", QJsonObject { { "ok", true } } } });

        m_f->client.syncNow();
        QTRY_VERIFY(!m_f->client.running());

        QCOMPARE(m_f->client.statusLine(), QStringLiteral("Synced 1 chat to the web"));
        const auto requests = m_server->requests();
        QCOMPARE(requests.last().target, QStringLiteral("/pavonet/api/v1/chats/..%2Fx%3Fy%23z/messages"));
        QCOMPARE(requests.last().json().value("messages").toArray().first().toObject().value("chat_id").toString(),
                 QStringLiteral("../x?y#z"));
        QCOMPARE(cursor("c1"), QStringLiteral("../x?y#z|5000|m1"));
    }

    void longConversationGoesOutOverRunsWithoutGaps()
    {
        m_f->conversation("c1", "wa-main", "1@s.whatsapp.net", 999'999, false);
        // 502 messages; the 500th and 501st share a millisecond, so a cursor at the 500th would skip the 501st.
        QVERIFY(m_f->database.engineExec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<502)\n"
                                         "INSERT INTO unified_message(id, conversation_id, direction, body, ts)\n"
                                         "SELECT 'm'||i, 'c1', 'in', 'x', CASE WHEN i>=501 THEN i-1 ELSE i END "
                                         "FROM n"));

        m_f->client.syncNow();
        QTRY_VERIFY(!m_f->client.running());
        m_f->client.syncNow();
        QTRY_VERIFY(!m_f->client.running());

        QSet<QString> sent;
        int total = 0;
        for (const auto& request : m_server->requests()) {
            if (!request.path.endsWith(QLatin1String("/messages")))
                continue;
            for (const QJsonValue& message : request.json().value("messages").toArray()) {
                sent.insert(message.toObject().value("id").toString());
                ++total;
            }
        }
        QCOMPARE(sent.size(), 502);
        QCOMPARE(total, 502);
        QCOMPARE(cursor("c1"), QStringLiteral("chat-2|999999|m502"));
    }

    void oneRunAtATime()
    {
        m_f->conversation("c1", "wa-main", "1@s.whatsapp.net", 5000, false);
        m_server->script("POST", accountsPath, 200, { { "json", QJsonObject { { "id", "a" } } }, { "delayMs", 300 } });

        m_f->client.syncNow();
        m_f->client.syncNow();
        QTRY_VERIFY(!m_f->client.running());

        QCOMPARE(m_server->requests(accountsPath).size(), 1);
        QCOMPARE(m_server->requests(chatsPath).size(), 1);
    }

    void refusedCursorStopsTheRunAsFailed()
    {
        m_f->conversation("c1", "wa-main", "1@s.whatsapp.net", 5000, false);
        m_f->message("m1", "c1", 1000, "out", "hello", std::nullopt, "", "");
        m_f->conversation("c2", "wa-main", "2@s.whatsapp.net", 4000, false);
        // Another writer's trigger stands for a full disk or a locked file: only the cursor write fails.
        QVERIFY(m_f->database.engineExec("CREATE TRIGGER refuse_cursor BEFORE INSERT ON cloud_sync_cursor "
                                         "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));

        m_f->client.syncNow();
        QTRY_VERIFY(!m_f->client.running());

        QCOMPARE(m_f->client.state(), SyncClient::State::Error);
        QVERIFY2(m_f->client.statusLine().contains(QLatin1String("disk full")), qPrintable(m_f->client.statusLine()));
        QCOMPARE(health().status, QStringLiteral("error"));
        // The run stops at the conversation whose cursor did not move.
        QCOMPARE(m_server->requests(chatsPath).size(), 1);
        QCOMPARE(cursor("c1"), QString());
    }

    void timeOutIsReportedAsSuch()
    {
        m_f->conversation("c1", "wa-main", "1@s.whatsapp.net", 5000, false);
        m_server->script("POST", accountsPath, 200, { { "json", QJsonObject { { "id", "a" } } }, { "delayMs", 1500 } });
        m_f->client.api().setTimeoutMs(200);

        m_f->client.syncNow();
        QTRY_VERIFY(!m_f->client.running());
        QCOMPARE(m_f->client.statusLine(), QStringLiteral("Sync error: ") + WebApi::timedOutText);
    }

    void accountIdCachedPerWebWorkspace()
    {
        m_f->conversation("c1", "wa-main", "1@s.whatsapp.net", 5000, false);
        m_f->client.syncNow();
        QTRY_VERIFY(!m_f->client.running());
        QCOMPARE(QSettings().value(m_f->client.accountIdKey("wa-main")).toString(), QStringLiteral("acc-1"));

        m_f->conversation("c1", "wa-main", "1@s.whatsapp.net", 6000, false);
        m_f->client.syncNow();
        QTRY_VERIFY(!m_f->client.running());
        QCOMPARE(m_server->requests(accountsPath).size(), 1);

        // Another web workspace knows the account under another id.
        m_f->session.signOut();
        m_f->session.setAuth(tokenWith({ { "workspaceId", "ws-other" } }), "device");
        m_server->script("POST", accountsPath, 200,
                         { { "json", QJsonObject { { "data", QJsonObject { { "id", "z" } } } } } });
        m_f->conversation("c1", "wa-main", "1@s.whatsapp.net", 7000, false);
        m_f->client.syncNow();
        QTRY_VERIFY(!m_f->client.running());
        QCOMPARE(m_server->requests(accountsPath).size(), 2);
        QCOMPARE(m_server->requests(chatsPath).last().json().value("account_id").toString(), QStringLiteral("z"));
    }

    void badBaseAddress()
    {
        m_f->conversation("c1", "wa-main", "1@s.whatsapp.net", 5000, false);
        QSettings().setValue(WebApi::baseUrlKey, QStringLiteral("::nonsense"));

        m_f->client.syncNow();
        QTRY_VERIFY(!m_f->client.running());

        QCOMPARE(m_f->client.statusLine(), QStringLiteral("Sync error: Bad URL /pavonet/api/v1/accounts"));
        QCOMPARE(health().counts.value("lastEndpoint").toString(), accountsPath);
        QVERIFY(!m_f->client.running());
    }

    void decodesIds_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("id"); // empty: none
        QTest::newRow("top") << QByteArray(R"({"id":"a","data":{"id":"b"}})") << "a";
        QTest::newRow("data") << QByteArray(R"({"id":7,"data":{"id":"b"}})") << "b";
        QTest::newRow("chat") << QByteArray(R"({"data":"x","chat":{"id":"c"}})") << "c";
        QTest::newRow("number only") << QByteArray(R"({"chat":{"id":1}})") << "";
        QTest::newRow("array") << QByteArray(R"([{"id":"a"}])") << "";
    }

    void decodesIds()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, id);
        QCOMPARE(SyncClient::decodeId(body), id.isEmpty() ? std::nullopt : std::optional(id));
    }

private:
    struct Fixture
    {
        Fixture()
            : keychain(secrets)
            , session(keychain)
        {
            // The demo server's token, so its ingest endpoints accept the uploads.
            session.setAuth(QStringLiteral("pending"), QStringLiteral("device"));
            client.attach(&session, &database.db());
        }
        // With flags: unread 2, archived and muted.
        void conversation(const QString& id, const QString& account, const QString& externalId, qint64 lastTs,
                          bool flags)
        {
            QVERIFY(database.engineExec(
                QStringLiteral("INSERT OR REPLACE INTO unified_conversation(id, workspace_id, channel, account_id, "
                               "external_id, title, last_ts, unread, archived_at, muted)\n"
                               "VALUES('%1', 'local', 'WHATSAPP', '%2', '%3', 'Chat %1', %4, %5, %6, %7)")
                    .arg(id, account, externalId)
                    .arg(lastTs)
                    .arg(flags ? 2 : 0)
                    .arg(flags ? QStringLiteral("1") : QStringLiteral("NULL"))
                    .arg(flags ? 1 : 0)));
        }
        void message(const QString& id, const QString& conversation, qint64 ts, const QString& direction,
                     const QString& body, const std::optional<QString>& sender, const QString& providerId,
                     const QString& reaction)
        {
            QVERIFY(database.engineExec(
                QStringLiteral("INSERT INTO unified_message(id, conversation_id, direction, body, sender, ts, "
                               "provider_msg_id, reaction) VALUES('%1', '%2', '%3', '%4', %5, %6, '%7', '%8')")
                    .arg(id, conversation, direction, body,
                         sender ? QStringLiteral("'%1'").arg(*sender) : QStringLiteral("NULL"))
                    .arg(ts)
                    .arg(providerId, reaction)));
        }
        FakeSecretStore secrets;
        Keychain keychain;
        SessionStore session;
        TempDatabase database;
        SyncClient client;
    };

    HealthRow health()
    {
        return m_f->database.db()
            .selectOne(QStringLiteral("SELECT status, COALESCE(last_error,''), counts_json, "
                                      "COALESCE(last_started_at,0), COALESCE(last_finished_at,0) FROM sync_health "
                                      "WHERE source='pavonet_ingest'"),
                       {},
                       [](const Statement& row) {
                           return HealthRow { row.text(0), row.text(1),
                                              QJsonDocument::fromJson(row.text(2).toUtf8()).object(), row.int64(3),
                                              row.int64(4) };
                       })
            .value_or(HealthRow {});
    }

    // "chat|cursor|last message" of a conversation's upload cursor; empty when it has none.
    QString cursor(const QString& conversation)
    {
        return m_f->database.db()
            .scalar(QStringLiteral("SELECT COALESCE(cloud_chat_id,'')||'|'||last_synced_ms||'|'||"
                                   "COALESCE(last_message_id,'') FROM cloud_sync_cursor WHERE conversation_id=?"),
                    { conversation })
            .value_or(QString());
    }

    std::unique_ptr<WorkspaceServer> m_server;
    std::unique_ptr<Fixture> m_f;
};

PAVONET_TEST_CLASS(TestSyncClient)
#include "TestSyncClient.moc"
