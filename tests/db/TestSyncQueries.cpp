#include "TestRegistry.h"

#include "db/SyncQueries.h"
#include "db/SyncRows.h"
#include "doubles/TempDatabase.h"

#include <QSettings>
#include <QtTest>

namespace TestSyncQueriesFile {
namespace {

QStringList threadIds(const QList<CloudThread>& threads)
{
    QStringList ids;
    for (const CloudThread& thread : threads)
        ids << thread.conversationId;
    return ids;
}

} // namespace

class TestSyncQueries final : public QObject
{
    Q_OBJECT

private slots:
    void init() { QSettings().clear(); }

    void statusRowsWrittenByOtherProcesses()
    {
        // A file the engines and their sync worker have not set up yet: nothing, and nothing logged.
        {
            TempDatabase bare(LocalDB::Schema::Skip);
            QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
            QVERIFY(!SyncQueries(bare.db()).fetchEngineInfo());
            QVERIFY(!SyncQueries(bare.db()).fetchSyncStateCursor(QStringLiteral("sync:inbox")));
        }

        TempDatabase t;
        QVERIFY(!SyncQueries(t.db()).fetchEngineInfo());
        t.engineExec(QStringLiteral(
            "INSERT INTO engine_info(id, version, git_sha, started_at, updated_at) VALUES('other', '0.1', 'x', 1, 1),"
            "('engine', '2.4.1', NULL, 100, 200);"
            "INSERT INTO _sync_state(table_name, last_pulled, last_pushed) VALUES('sync:inbox', 7, NULL),"
            "('sync:crm', 1, 2);"));
        QCOMPARE(SyncQueries(t.db()).fetchEngineInfo(), (EngineInfoRow { "2.4.1", "", 100, 200 }));
        QCOMPARE(SyncQueries(t.db()).fetchSyncStateCursor(QStringLiteral("sync:inbox")),
                 (SyncStateCursorRow { "sync:inbox", 7, 0 }));
        QVERIFY(!SyncQueries(t.db()).fetchSyncStateCursor(QStringLiteral("sync:none")));
    }

    void threadsWithActivityAfterTheirLastUpload()
    {
        TempDatabase t;
        t.engineExec(QStringLiteral(
            "INSERT INTO unified_conversation(id, workspace_id, channel, account_id, external_id, title, last_ts, "
            "unread, archived_at, muted, deleted_at) VALUES"
            "('new', 'local', 'WHATSAPP', 'acme', '4915112345678@s.whatsapp.net', NULL, 50, 2, NULL, 0, NULL),"
            "('group', 'local', 'WHATSAPP', 'acme', '120363012345678901@g.us', '120363012345678901@g.us', 40, 0, "
            "3, 1, NULL),"
            "('behind', 'local', 'WHATSAPP', 'acme', 'b@s.whatsapp.net', 'Bea', 30, 0, NULL, 2, NULL),"
            "('current', 'local', 'WHATSAPP', 'acme', 'c@s.whatsapp.net', 'Cy', 20, 0, NULL, 0, NULL),"
            "('never-active', 'local', 'WHATSAPP', 'acme', 'd@s.whatsapp.net', 'Dee', 0, 0, NULL, 0, NULL),"
            "('sms', 'local', 'SMS', 'acme', '+491', 'Sms', 60, 0, NULL, 0, NULL),"
            "('deleted', 'local', 'WHATSAPP', 'acme', 'e@s.whatsapp.net', 'Eve', 70, 0, NULL, 0, 1),"
            "('elsewhere', 'other', 'WHATSAPP', 'acme', 'f@s.whatsapp.net', 'Fay', 80, 0, NULL, 0, NULL);"
            "INSERT INTO cloud_sync_cursor(conversation_id, cloud_chat_id, last_synced_ms) VALUES"
            "('behind', 'chat-7', 29), ('current', 'chat-8', 20), ('group', NULL, 10);"));

        const QList<CloudThread> threads = SyncQueries(t.db()).cloudThreadsToSync(200);
        QCOMPARE(threadIds(threads), (QStringList { "new", "group", "behind" }));
        QCOMPARE(threads.at(0),
                 (CloudThread { "new", "acme", "4915112345678@s.whatsapp.net", "Unknown", 50, 2, false, false, false,
                                std::nullopt }));
        QCOMPARE(threads.at(1).title, QString::fromUtf8("Group chat \u00B7\u00B78901"));
        QVERIFY(threads.at(1).isGroup);
        QVERIFY(threads.at(1).archived);
        QVERIFY(threads.at(1).muted);
        QCOMPARE(threads.at(1).cloudChatId, std::nullopt);
        // Only 1 counts as muted.
        QVERIFY(!threads.at(2).muted);
        QCOMPARE(threads.at(2).cloudChatId, QStringLiteral("chat-7"));
        QCOMPARE(threadIds(SyncQueries(t.db()).cloudThreadsToSync(1)), QStringList { "new" });
    }

    void messagesAfterTheCursorOldestFirst()
    {
        TempDatabase t;
        t.engineExec(QStringLiteral(
            "INSERT INTO unified_message(id, workspace_id, conversation_id, direction, body, sender, ts, "
            "provider_msg_id, attachments, reaction, media_type, deleted_at) VALUES"
            "('m3', 'other', 'c1', 'IN', 'third', 'Ann', 30, 'p3', '[{\"k\":1}]', '\U0001F44D', 'image', NULL),"
            "('m1', 'local', 'c1', 'OUT', 'first', NULL, 10, NULL, NULL, NULL, NULL, NULL),"
            "('m2', 'local', 'c1', 'IN', NULL, NULL, 20, 'p2', NULL, NULL, NULL, NULL),"
            "('m4', 'local', 'c1', 'IN', 'deleted', NULL, 40, NULL, NULL, NULL, NULL, 1),"
            "('m5', 'local', 'c2', 'IN', 'other chat', NULL, 50, NULL, NULL, NULL, NULL, NULL);"));

        const QList<CloudMessage> messages = SyncQueries(t.db()).cloudMessagesToSync(QStringLiteral("c1"), 10, 500);
        const QList<CloudMessage> expected = {
            { "m2", "p2", "IN", "", std::nullopt, 20, "", "", "" },
            // Any workspace: the conversation decides.
            { "m3", "p3", "IN", "third", QStringLiteral("Ann"), 30, "[{\"k\":1}]", QString::fromUtf8("\U0001F44D"),
              "image" },
        };
        QCOMPARE(messages, expected);
        QCOMPARE(SyncQueries(t.db()).cloudMessagesToSync(QStringLiteral("c1"), 0, 1).value(0).id, QStringLiteral("m1"));
    }

    void cursorOfAConversation()
    {
        TempDatabase t;
        QCOMPARE(SyncQueries(t.db()).cloudCursor(QStringLiteral("c1")), (CloudCursor { 0, std::nullopt }));
        t.engineExec(QStringLiteral("INSERT INTO cloud_sync_cursor(conversation_id, cloud_chat_id, last_synced_ms) "
                                    "VALUES('c1', 'chat-1', 99), ('c2', NULL, 5);"));
        QCOMPARE(SyncQueries(t.db()).cloudCursor(QStringLiteral("c1")), (CloudCursor { 99, QStringLiteral("chat-1") }));
        QCOMPARE(SyncQueries(t.db()).cloudCursor(QStringLiteral("c2")), (CloudCursor { 5, std::nullopt }));
    }
};

PAVONET_TEST_CLASS(TestSyncQueries)
} // namespace TestSyncQueriesFile
#include "TestSyncQueries.moc"
