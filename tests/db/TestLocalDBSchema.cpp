#include "TestRegistry.h"

#include "db/LocalDBSchema.h"
#include "db/WorkQueries.h"
#include "doubles/TempDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

namespace {

const QStringList fileTables = {
    "unified_conversation",
    "unified_message",
    "contact",
    "contact_identity",
    "contact_note",
    "crm_deal",
    "crm_task",
    "deal",
    "company",
    "pipeline",
    "contact_tag",
    "calendar_command",
    "_sync_state",
    // second file
    "work_context",
    "work_item",
    "work_decision",
    "work_evidence",
    "work_session",
    "work_agent",
    "work_memory",
    "work_message",
    "work_memory_entries",
    "project",
    "tab",
    "ask",
    "update",
    "message",
    "dev_srs",
    "dev_browser_session",
};

const QStringList codeTables = {
    "contact_merge",
    "calendar_event",
    "meeting_prep_cache",
    "cloud_sync_cursor",
    "sync_health",
    "engine_info",
    "sync_command",
    "engine_settings",
    "outbound_draft",
    "ai_requests",
    "sync_workspace",
    "sync_workspace_selection",
    "draft_metadata",
    "audio_transcript",
    "call_recording",
    "call_recording_rule",
    "call_auto_record_state",
    "call_transcript",
    "call_summary",
    "crm_update_proposal",
    "crm_mutation_queue",
    "counted_message",
    "contact_name_key",
    "unified_message_fts",
    "audio_transcript_fts",
};

// Index names other processes rely on, and those of the hot paths.
const QStringList namedIndexes = {
    "idx_crm_deal_contact",
    "idx_crm_task_contact_status",
    "ix_calevent_start",
    "idx_sync_command_status",
    "idx_outbound_draft_status",
    "idx_ai_requests_status_created",
    "idx_draft_metadata_contact",
    "idx_audio_transcript_updated",
    "idx_call_calendar_event",
    "idx_call_contact_started",
    "idx_call_conversation_started",
    "idx_call_status",
    "ux_call_auto_state_event",
    "idx_call_auto_state_status",
    "ux_call_transcript_segment",
    "idx_call_transcript_call_time",
    "idx_call_transcript_text",
    "ux_call_summary_call",
    "ix_crm_update_proposal_status",
    "ix_crm_update_proposal_call",
    "ux_crm_mutation_pending_key",
    "idx_crm_mutation_status",
    "idx_unified_conversation_contact",
    "idx_unified_conversation_live",
    "idx_unified_message_conversation_ts",
    "idx_unified_message_provider",
    "ux_work_context_module_slug",
    "ux_work_agent_key",
    "idx_contact_identity_email",
    "idx_contact_merge_merged",
    "idx_contact_name_key",
};

// Every table and index with its definition: what a second start must leave as it is.
QString schemaSnapshot(LocalDB& db)
{
    const QList<QString> rows
        = db.select(QStringLiteral("SELECT type || ' ' || name || ' ' || COALESCE(sql,'') FROM sqlite_master "
                                   "ORDER BY type, name;"),
                    {}, [](const Statement& row) { return row.text(0); });
    return rows.join(QLatin1Char('\n'));
}

bool indexExists(LocalDB& db, const QString& name)
{
    return db.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='index' AND name=?;"), { name })
        .has_value();
}

// The result code of one statement on the engine's connection, for statements that are meant to fail.
int engineCode(TempDatabase& t, const QString& sql)
{
    return sqlite3_exec(t.engine(), sql.toUtf8().constData(), nullptr, nullptr, nullptr);
}

} // namespace

class TestLocalDBSchema final : public QObject
{
    Q_OBJECT

private slots:
    void freshFileGetsEveryTableAndIndex()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        TempDatabase t;
        LocalDB& db = t.db();
        QCOMPARE(db.openError(), std::nullopt);
        for (const QString& table : fileTables + codeTables)
            QVERIFY2(db.tableExists(table), qPrintable(table));
        for (const QString& index : namedIndexes)
            QVERIFY2(indexExists(db, index), qPrintable(index));
        // Columns that the fresh tables carry from the start.
        QVERIFY(db.columnExists(QStringLiteral("outbound_draft"), QStringLiteral("web_ack_status")));
        QVERIFY(db.columnExists(QStringLiteral("ai_requests"), QStringLiteral("claimed_by")));
        QVERIFY(db.columnExists(QStringLiteral("project"), QStringLiteral("category")));
        QVERIFY(db.tableSQL(QStringLiteral("ai_requests"))->contains(QLatin1String("'processing'")));
    }

    void secondStartChangesNothingAndKeepsRows()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        TempDatabase t;
        const QString before = schemaSnapshot(t.db());
        t.engineExec(QStringLiteral("INSERT INTO unified_conversation(id, workspace_id, channel, account_id, "
                                    "external_id, last_ts) VALUES('wa:a:1', 'local', 'WHATSAPP', 'a', '1', 5);"
                                    "INSERT INTO outbound_draft(id, conversation_id, channel, account_id, "
                                    "external_id, body, created_at, updated_at) VALUES('od:1', 'wa:a:1', "
                                    "'WHATSAPP', 'a', '1', 'hi', 1, 1);"
                                    "INSERT INTO ai_requests(id, prompt, created_at) VALUES('r1', 'p', 1);"));
        t.reopen();
        QCOMPARE(schemaSnapshot(t.db()), before);
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM unified_conversation WHERE deleted_at IS NULL;")),
                 QStringLiteral("1"));
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT body FROM outbound_draft;")), QStringLiteral("hi"));
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT prompt FROM ai_requests;")), QStringLiteral("p"));
    }

    void anUnusableFileIsReportedWithItsMessage_data()
    {
        // What another program did to the file first; none: the file holds text.
        QTest::addColumn<QString>("engineSQL");
        QTest::addColumn<QString>("error");
        QTest::newRow("not a database") << QString()
                                        << QStringLiteral("Opening the database %1 failed: file is not a database");
        QTest::newRow("a table holds the name of an index the update creates")
            << QStringLiteral("CREATE TABLE idx_sync_command_status(x);")
            << QStringLiteral(
                   "Updating the database %1 failed: there is already a table named idx_sync_command_status");
    }

    void anUnusableFileIsReportedWithItsMessage()
    {
        QFETCH(QString, engineSQL);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        if (engineSQL.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(1024, 'x'));
        } else {
            LocalDB engine(path, LocalDB::Schema::Skip);
            QVERIFY(engine.exec(engineSQL));
        }
        LocalDB db(path);
        QCOMPARE(db.openError(), error.arg(path));
        // The steps after the failed one still ran.
        if (!engineSQL.isEmpty())
            QVERIFY(db.tableExists(QStringLiteral("crm_mutation_queue")));
    }

    void olderCallRecordingGainsItsEventColumn()
    {
        // A recording table from before calendar events were linked: the column comes first, then its index.
        TempDatabase t(LocalDB::Schema::Skip);
        t.engineExec(QStringLiteral("CREATE TABLE call_recording(id TEXT PRIMARY KEY, workspace_id TEXT NOT NULL "
                                    "DEFAULT 'local', contact_id TEXT, conversation_id TEXT, started_at INTEGER NOT "
                                    "NULL, processing_status TEXT NOT NULL DEFAULT 'queued', created_at INTEGER NOT "
                                    "NULL, updated_at INTEGER NOT NULL, deleted_at INTEGER);"
                                    "INSERT INTO call_recording(id, started_at, created_at, updated_at) "
                                    "VALUES('call:1', 1, 1, 1);"));
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        t.reopen();
        QVERIFY(t.db().columnExists(QStringLiteral("call_recording"), QStringLiteral("calendar_event_id")));
        QVERIFY(indexExists(t.db(), QStringLiteral("idx_call_calendar_event")));
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT id || '|' || COALESCE(calendar_event_id, 'none') FROM "
                                              "call_recording;")),
                 QStringLiteral("call:1|none"));
    }

    void olderFileKeepsItsCountsAndNames()
    {
        // A file from before inbound messages were marked as counted and names had a source.
        TempDatabase t;
        t.engineExec(QStringLiteral(
            "DROP TABLE counted_message; ALTER TABLE contact DROP COLUMN name_source;"
            "INSERT INTO unified_conversation(id, channel, account_id, external_id, title, last_ts, contact_id) "
            "VALUES('wa:a:1', 'WHATSAPP', 'a', '1', 'Team', 1, 'ct:WHATSAPP:1'), "
            "('wa:a:2', 'WHATSAPP', 'a', '2', NULL, 1, 'ct:WHATSAPP:2');"
            "INSERT INTO contact(id, display_name) VALUES('ct:WHATSAPP:1', 'Team'), ('ct:WHATSAPP:2', 'Ada');"
            "INSERT INTO unified_message(id, conversation_id, direction, body, ts) VALUES('wa:msg:in', 'wa:a:1', "
            "'IN', 'x', 1), ('wa:msg:out', 'wa:a:1', 'OUT', 'y', 1), ('wa:msg:none', 'wa:a:2', NULL, 'z', 1);"));
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        t.reopen();
        LocalDB& db = t.db();
        QCOMPARE(db.openError(), std::nullopt);
        // Every inbound message already stored was counted when it came.
        QCOMPARE(db.scalar(QStringLiteral("SELECT group_concat(message_id) FROM "
                                          "(SELECT message_id FROM counted_message ORDER BY message_id);")),
                 QStringLiteral("wa:msg:in,wa:msg:none"));
        // A name that its conversation's title explains came from a message; another one came from elsewhere.
        QCOMPARE(db.scalar(QStringLiteral("SELECT group_concat(id || '=' || COALESCE(name_source, '-')) FROM "
                                          "(SELECT id, name_source FROM contact ORDER BY id);")),
                 QStringLiteral("ct:WHATSAPP:1=message,ct:WHATSAPP:2=-"));

        // The next start leaves both as they are.
        t.engineExec(QStringLiteral("DELETE FROM counted_message WHERE message_id='wa:msg:none';"));
        t.reopen();
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM counted_message;")), QStringLiteral("1"));
    }

    void statusBroadcastsAreHiddenOnce()
    {
        TempDatabase t;
        t.engineExec(QStringLiteral("INSERT INTO unified_conversation(id, channel, account_id, external_id, last_ts, "
                                    "deleted_at) VALUES('wa:a:s', 'WHATSAPP', 'a', 'status@broadcast', 1, NULL), "
                                    "('wa:b:s', 'WHATSAPP', 'b', 'status@broadcast', 1, 5), "
                                    "('wa:a:2', 'WHATSAPP', 'a', '2', 1, NULL);"));
        t.reopen();
        LocalDB& db = t.db();
        QVERIFY(db.scalar(QStringLiteral("SELECT deleted_at FROM unified_conversation WHERE id='wa:a:s';")));
        QCOMPARE(db.scalar(QStringLiteral("SELECT deleted_at FROM unified_conversation WHERE id='wa:b:s';")),
                 QStringLiteral("5"));
        QVERIFY(!db.scalar(QStringLiteral("SELECT deleted_at FROM unified_conversation WHERE id='wa:a:2';")));
    }

    void engineCreatedTablesFirst()
    {
        // An engine that created older shapes of the file tables before the application ever opened the file.
        TempDatabase t(LocalDB::Schema::Skip);
        t.engineExec(QStringLiteral(
            "CREATE TABLE unified_conversation(id TEXT PRIMARY KEY, workspace_id TEXT, channel TEXT, account_id TEXT, "
            "external_id TEXT, title TEXT, last_ts INTEGER, unread INTEGER DEFAULT 0, contact_id TEXT, "
            "deleted_at INTEGER, updated_at INTEGER);"
            "INSERT INTO unified_conversation(id, workspace_id, channel, external_id, last_ts) "
            "VALUES('wa:a:1', 'local', 'WHATSAPP', '1', 9);"
            "CREATE TABLE unified_message(id TEXT PRIMARY KEY, workspace_id TEXT, conversation_id TEXT, "
            "direction TEXT, body TEXT, sender TEXT, ts INTEGER, provider_msg_id TEXT, attachments TEXT, "
            "deleted_at INTEGER, updated_at INTEGER);"
            "INSERT INTO unified_message(id, conversation_id, body, ts) VALUES('m1', 'wa:a:1', 'hello', 9);"
            "CREATE TABLE contact_identity(id TEXT PRIMARY KEY, workspace_id TEXT, contact_id TEXT, channel TEXT, "
            "handle TEXT, updated_at INTEGER, deleted_at INTEGER);"
            "CREATE TABLE outbound_draft(id TEXT PRIMARY KEY, workspace_id TEXT NOT NULL DEFAULT 'local', "
            "conversation_id TEXT NOT NULL, channel TEXT NOT NULL, account_id TEXT NOT NULL, "
            "external_id TEXT NOT NULL, title TEXT, body TEXT NOT NULL, status TEXT NOT NULL DEFAULT 'pending', "
            "source TEXT DEFAULT 'mcp', created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL);"
            "INSERT INTO outbound_draft(id, conversation_id, channel, account_id, external_id, body, created_at, "
            "updated_at) VALUES('od:1', 'wa:a:1', 'WHATSAPP', 'a', '1', 'hi', 1, 1);"
            "CREATE TABLE project(id TEXT PRIMARY KEY, slug TEXT, name TEXT, status TEXT, created_at TEXT, "
            "updated_at TEXT);"
            "INSERT INTO project(id, slug, name) VALUES('pj:1', 'one', 'One');"));

        // The indexes over columns the old tables lack come after those columns: the first start completes the file.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        t.reopen();
        LocalDB& db = t.db();
        for (const QString& table : fileTables + codeTables)
            QVERIFY2(db.tableExists(table), qPrintable(table));
        QCOMPARE(db.scalar(QStringLiteral("SELECT muted FROM unified_conversation WHERE id='wa:a:1';")),
                 QStringLiteral("0"));
        QVERIFY(db.columnExists(QStringLiteral("unified_conversation"), QStringLiteral("archived_at")));
        QCOMPARE(db.scalar(QStringLiteral("SELECT body FROM unified_message WHERE id='m1';")), QStringLiteral("hello"));
        QVERIFY(db.columnExists(QStringLiteral("unified_message"), QStringLiteral("media_path")));
        QVERIFY(db.columnExists(QStringLiteral("contact_identity"), QStringLiteral("phone")));
        QCOMPARE(db.scalar(QStringLiteral("SELECT COALESCE(web_message_id, web_ack_status, web_ack_at, "
                                          "web_ack_error, provider_msg_id, error, 'all null') FROM outbound_draft;")),
                 QStringLiteral("all null"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT '[' || category || ']' FROM project;")), QStringLiteral("[]"));
        for (const QString& index : namedIndexes)
            QVERIFY2(indexExists(db, index), qPrintable(index));
        for (const char* index : { "idx_contact_identity_email_lower", "idx_contact_identity_phone" })
            QVERIFY2(indexExists(db, QString::fromLatin1(index)), index);

        // The next start changes nothing.
        const QString after = schemaSnapshot(db);
        t.reopen();
        QCOMPARE(schemaSnapshot(t.db()), after);
    }

    // A file written before the search index existed gets it at its first start, holding every message and
    // transcript already stored, and kept in step from then on by whoever writes.
    void existingMessagesAreIndexedAtTheFirstStart()
    {
        TempDatabase t(LocalDB::Schema::Skip);
        t.engineExec(QStringLiteral(
            "CREATE TABLE unified_message(id TEXT PRIMARY KEY, workspace_id TEXT, conversation_id TEXT, "
            "direction TEXT, body TEXT, sender TEXT, ts INTEGER, provider_msg_id TEXT, deleted_at INTEGER, "
            "updated_at INTEGER);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500)\n"
            "INSERT INTO unified_message(id, conversation_id, body, ts) SELECT 'm' || i, 'c1', 'note number ' || i, i "
            "FROM n;"
            "CREATE TABLE audio_transcript(message_id TEXT PRIMARY KEY, transcript TEXT NOT NULL, created_at INTEGER "
            "NOT NULL, updated_at INTEGER NOT NULL);"
            "INSERT INTO audio_transcript VALUES('m7', 'spoken words', 1, 1);"));
        QVERIFY(!t.db().tableExists(LocalDB::messageSearchTable));

        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("LocalDB.applySchema: search index .*")));
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("LocalDB.applySchema: search index .*")));
        t.reopen();
        const auto indexed = [&](const QString& sql) { return t.engineScalar(sql).value_or(QStringLiteral("none")); };
        QCOMPARE(indexed(QStringLiteral("SELECT COUNT(*) FROM unified_message_fts WHERE body LIKE '%number 4%';")),
                 QStringLiteral("111"));
        QCOMPARE(indexed(QStringLiteral("SELECT rowid FROM audio_transcript_fts WHERE transcript LIKE '%ken wo%';")),
                 indexed(QStringLiteral("SELECT rowid FROM audio_transcript;")));

        t.engineExec(QStringLiteral("INSERT INTO unified_message(id, conversation_id, body, ts) VALUES('m501', 'c1', "
                                    "'a new note', 501);"
                                    "UPDATE unified_message SET body='changed' WHERE id='m1';"
                                    "DELETE FROM unified_message WHERE id='m2';"
                                    "UPDATE audio_transcript SET transcript='other words';"));
        for (const QString table : { "unified_message_fts", "audio_transcript_fts" })
            QVERIFY(t.engineExec(QStringLiteral("INSERT INTO %1(%1, rank) VALUES('integrity-check', 1);").arg(table)));

        // Built once: the next start leaves it as it is.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        const QString before = schemaSnapshot(t.db());
        t.reopen();
        QCOMPARE(schemaSnapshot(t.db()), before);
    }

    void aiRequestsLegacyTable_data()
    {
        QTest::addColumn<QString>("oldTable");
        QTest::addColumn<bool>("rebuilt");
        QTest::addColumn<bool>("processingAllowed");
        QTest::addColumn<QString>("claimedAt");

        const QString head = QStringLiteral("CREATE TABLE ai_requests(id TEXT PRIMARY KEY, instructions TEXT NOT "
                                            "NULL DEFAULT '', prompt TEXT NOT NULL, status TEXT NOT NULL DEFAULT "
                                            "'pending'");
        const QString tail = QStringLiteral(", response TEXT, error TEXT, created_at INTEGER NOT NULL, "
                                            "completed_at INTEGER");
        const QString oldCheck = QStringLiteral(" CHECK(status IN ('pending','done','error'))");
        QTest::newRow("check without processing") << head + oldCheck + tail + ");" << true << true << "NULL";
        QTest::newRow("claimed_at kept, claimed_by missing")
            << head + oldCheck + tail + ", claimed_at INTEGER);" << true << true << "77";
        QTest::newRow("no check at all") << head + tail + ");" << false << true << "NULL";
        // An old row that the new check refuses: the rebuild is rolled back and the rows stay where they are.
        QTest::newRow("row the new check refuses") << head + " CHECK(status IN ('pending','done','error','cancelled'))"
                + tail + ");" << false << false << "NULL";
    }

    void aiRequestsLegacyTable()
    {
        QFETCH(QString, oldTable);
        QFETCH(bool, rebuilt);
        QFETCH(bool, processingAllowed);
        QFETCH(QString, claimedAt);

        TempDatabase t(LocalDB::Schema::Skip);
        t.engineExec(oldTable);
        const bool withClaim = oldTable.contains(QLatin1String("claimed_at"));
        const bool withCancelled = oldTable.contains(QLatin1String("cancelled"));
        t.engineExec(QStringLiteral("INSERT INTO ai_requests(id, prompt, status, created_at%1) VALUES('r1', 'p1', "
                                    "'pending', 1%2), ('r2', 'p2', '%3', 2%4);")
                         .arg(withClaim ? QStringLiteral(", claimed_at") : QString(),
                              withClaim ? QStringLiteral(", 77") : QString(),
                              withCancelled ? QStringLiteral("cancelled") : QStringLiteral("done"),
                              withClaim ? QStringLiteral(", NULL") : QString()));
        t.engineExec(QStringLiteral("UPDATE ai_requests SET response='answer' WHERE id='r2';"));

        t.reopen();
        LocalDB& db = t.db();
        QCOMPARE(db.tableSQL(QStringLiteral("ai_requests"))->contains(QLatin1String("'processing'")), rebuilt);
        QVERIFY(!db.tableExists(QStringLiteral("ai_requests_legacy_status")));
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM ai_requests;")), QStringLiteral("2"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT response FROM ai_requests WHERE id='r2';")),
                 QStringLiteral("answer"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT prompt FROM ai_requests WHERE id='r1';")), QStringLiteral("p1"));
        if (processingAllowed) {
            QVERIFY(db.columnExists(QStringLiteral("ai_requests"), QStringLiteral("claimed_by")));
            QCOMPARE(db.scalar(QStringLiteral("SELECT COALESCE(claimed_at, 'NULL') FROM ai_requests WHERE id='r1';")),
                     claimedAt);
            QVERIFY(db.run(QStringLiteral("UPDATE ai_requests SET status='processing', claimed_by='me' WHERE "
                                          "id='r1';")));
        }
        QVERIFY(indexExists(db, QStringLiteral("idx_ai_requests_status_created")));
    }

    void upsertTargetsHaveTheirKeys_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QString>("values");

        QTest::newRow("conversation") << "unified_conversation"
                                      << "id"
                                      << "'c1'";
        QTest::newRow("message") << "unified_message"
                                 << "id"
                                 << "'m1'";
        QTest::newRow("contact") << "contact"
                                 << "id"
                                 << "'ct:1'";
        QTest::newRow("identity") << "contact_identity"
                                  << "id"
                                  << "'id:1'";
        QTest::newRow("work context") << "work_context"
                                      << "module, slug"
                                      << "'gtm', 's'";
        QTest::newRow("work agent") << "work_agent"
                                    << "module, context_id, name, tool"
                                    << "'dev', 'c', 'n', 't'";
        QTest::newRow("requirements") << "dev_srs"
                                      << "project_id"
                                      << "'pj:1'";
        QTest::newRow("browser session") << "dev_browser_session"
                                         << "id"
                                         << "'bs:1'";
    }

    void upsertTargetsHaveTheirKeys()
    {
        QFETCH(QString, table);
        QFETCH(QString, columns);
        QFETCH(QString, values);

        TempDatabase t;
        const QString first = columns.section(QLatin1Char(','), 0, 0);
        const QString upsert
            = QStringLiteral("INSERT INTO %1(%2) VALUES(%3) ON CONFLICT(%2) DO UPDATE SET %4=excluded.%4;")
                  .arg(table, columns, values, first);
        QVERIFY(t.db().run(upsert));
        QVERIFY(t.db().run(upsert));
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1;").arg(table)), QStringLiteral("1"));
    }

    void callTablesReferToTheFileTables()
    {
        // With foreign keys enforced, a parent without a key would fail every write with "foreign key mismatch".
        TempDatabase t;
        LocalDB& db = t.db();
        QVERIFY(db.run(QStringLiteral("INSERT INTO contact(id) VALUES('ct:1');")));
        QVERIFY(db.run(QStringLiteral("INSERT INTO unified_conversation(id) VALUES('wa:a:1');")));
        QVERIFY(db.run(QStringLiteral("INSERT INTO deal(id) VALUES('web:deal:1');")));
        QVERIFY(db.run(QStringLiteral("INSERT INTO call_recording(id, contact_id, conversation_id, started_at, "
                                      "created_at, updated_at) VALUES('call:1', 'ct:1', 'wa:a:1', 1, 1, 1);")));
        QVERIFY(db.run(QStringLiteral("INSERT INTO crm_update_proposal(id, call_id, contact_id, deal_id, kind, "
                                      "title, payload_json, created_at, updated_at) VALUES('p1', 'call:1', 'ct:1', "
                                      "'web:deal:1', 'note', 't', '{}', 1, 1);")));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("LocalDB.run step failed .*FOREIGN KEY.*")));
        QVERIFY(!db.run(QStringLiteral("INSERT INTO call_recording(id, contact_id, started_at, created_at, "
                                       "updated_at) VALUES('call:2', 'ct:none', 1, 1, 1);")));
    }

    void uniqueKeysRefuseDuplicates_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("duplicate");

        QTest::newRow("call summary per call")
            << "INSERT INTO call_summary(id, call_id, summary, created_at, updated_at) VALUES('s1', 'c1', 's', 1, 1);"
            << "INSERT INTO call_summary(id, call_id, summary, created_at, updated_at) VALUES('s2', 'c1', 's', 1, 1);";
        QTest::newRow("transcript segment")
            << "INSERT INTO call_transcript(id, call_id, segment_index, text, created_at, updated_at) "
               "VALUES('t1', 'c1', 0, 'a', 1, 1);"
            << "INSERT INTO call_transcript(id, call_id, segment_index, text, created_at, updated_at) "
               "VALUES('t2', 'c1', 0, 'b', 1, 1);";
        QTest::newRow("auto-record state per event")
            << "INSERT INTO call_auto_record_state(id, workspace_id, calendar_event_id, title, status, updated_at) "
               "VALUES('a1', 'w', 'e1', 't', 'armed', 1);"
            << "INSERT INTO call_auto_record_state(id, workspace_id, calendar_event_id, title, status, updated_at) "
               "VALUES('a2', 'w', 'e1', 't', 'armed', 1);";
        // Any number of finished rows may share a key; only one may be pending.
        const QString mutation = QStringLiteral(
            "INSERT INTO crm_mutation_queue(id, workspace_id, entity_type, entity_id, action, origin, payload_json, "
            "idempotency_key, status, created_at, updated_at) VALUES('%1', 'w', 'task', 't', 'create', 'o', '{}', "
            "'k', '%2', 1, 1);");
        QTest::newRow("pending mutation key")
            << mutation.arg("q1", "done") + mutation.arg("q2", "done") + mutation.arg("q3", "pending")
            << mutation.arg("q4", "pending");
    }

    void uniqueKeysRefuseDuplicates()
    {
        QFETCH(QString, row);
        QFETCH(QString, duplicate);

        TempDatabase t;
        t.engineExec(row);
        QCOMPARE(engineCode(t, duplicate), SQLITE_CONSTRAINT);
    }

    void hotPathsUseTheirIndexes_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("index");

        QTest::newRow("live conversations of a workspace")
            << "SELECT COUNT(*) FROM unified_conversation WHERE workspace_id='w' AND deleted_at IS NULL;"
            << "idx_unified_conversation_live";
        QTest::newRow("conversations of a contact") << "SELECT id FROM unified_conversation WHERE contact_id='ct:1';"
                                                    << "idx_unified_conversation_contact";
        QTest::newRow("newest messages of a conversation")
            << "SELECT body FROM unified_message WHERE conversation_id='c' ORDER BY ts DESC LIMIT 1000;"
            << "idx_unified_message_conversation_ts";
        QTest::newRow("message by channel id") << "UPDATE unified_message SET reaction='x' WHERE provider_msg_id='p';"
                                               << "idx_unified_message_provider";
    }

    void hotPathsUseTheirIndexes()
    {
        QFETCH(QString, query);
        QFETCH(QString, index);

        TempDatabase t;
        const QList<QString> plan = t.db().select(QStringLiteral("EXPLAIN QUERY PLAN ") + query, {},
                                                  [](const Statement& row) { return row.text(3); });
        QVERIFY2(plan.join(QLatin1Char(' ')).contains(index), qPrintable(plan.join(QLatin1Char('|'))));
    }

    // A file from before the agent key, where registering an agent without a context twice stored it twice.
    void repeatedAgentsAreMergedBeforeTheirKey()
    {
        TempDatabase t;
        t.engineExec(QStringLiteral(
            "DROP INDEX ux_work_agent_context_key;"
            "INSERT INTO work_agent(id, context_id, module, name, tool, role, status, created_at, updated_at) VALUES"
            "('agent:a1', NULL, 'dev', 'Builder', 'codex', 'old', 'idle', '2026-01-01', '2026-01-01'),"
            "('agent:a2', NULL, 'dev', 'Builder', 'codex', 'new', 'running', '2026-01-03', '2026-01-03'),"
            "('agent:a3', NULL, 'dev', 'Builder', 'codex', 'mid', 'idle', '2026-01-02', '2026-01-02'),"
            "('agent:b1', 'ctx:1', 'dev', 'Builder', 'codex', 'other context', 'idle', '2026-01-01', '2026-01-01'),"
            "('agent:c1', NULL, 'dev', NULL, 'codex', 'no name', 'idle', '2026-01-01', '2026-01-01'),"
            "('agent:c2', NULL, 'dev', NULL, 'codex', 'no name', 'idle', '2026-01-01', '2026-01-01');"
            "INSERT INTO work_message(id, agent_id, body) VALUES('m1', 'agent:a2', 'hi'), ('m2', 'agent:b1', 'yo');"));
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        t.reopen();
        LocalDB& db = t.db();
        QCOMPARE(db.openError(), std::nullopt);
        QVERIFY(indexExists(db, QStringLiteral("ux_work_agent_context_key")));
        // The first row stays with the newest state; agents the key tells apart (another context, no name) stay.
        QCOMPARE(db.scalar(QStringLiteral("SELECT group_concat(id || '=' || role || '/' || status || '/' || created_at "
                                          "|| '/' || updated_at, ' ') FROM (SELECT * FROM work_agent ORDER BY id);")),
                 QStringLiteral("agent:a1=new/running/2026-01-01/2026-01-03 agent:b1=other context/idle/2026-01-01/"
                                "2026-01-01 agent:c1=no name/idle/2026-01-01/2026-01-01 agent:c2=no name/idle/"
                                "2026-01-01/2026-01-01"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT group_concat(agent_id, ' ') FROM (SELECT agent_id FROM "
                                          "work_message ORDER BY id);")),
                 QStringLiteral("agent:a1 agent:b1"));

        // Registering the agent again refreshes that row.
        WorkAgentRegistration agent;
        agent.module = QStringLiteral("dev");
        agent.name = QStringLiteral("Builder");
        agent.tool = QStringLiteral("codex");
        agent.role = QStringLiteral("again");
        agent.status = QStringLiteral("running");
        static_cast<void>(WorkQueries(db).upsertWorkAgent(agent));
        QCOMPARE(db.scalar(QStringLiteral("SELECT group_concat(id || '=' || role) FROM work_agent WHERE "
                                          "name='Builder' AND context_id IS NULL;")),
                 QStringLiteral("agent:a1=again"));
    }

    void schemaTextComesFromTheResourcesOrANamedFolder()
    {
        QVERIFY(
            LocalDBSchema::schemaSQL(QStringLiteral("schema-v1.sql"))->contains(QLatin1String("unified_conversation")));
        QVERIFY(LocalDBSchema::schemaSQL(QStringLiteral("schema-ops-v1.sql"))->contains(QLatin1String("work_context")));

        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("extra.sql")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("SELECT 1;");
        file.close();

        // Outside the resources only a folder named by the environment is read.
        qunsetenv("PAVONET_SCHEMA_DIR");
        QVERIFY(!LocalDBSchema::schemaSQL(QStringLiteral("extra.sql")));
        qputenv("PAVONET_SCHEMA_DIR", QFile::encodeName(file.fileName()));
        QVERIFY(!LocalDBSchema::schemaSQL(QStringLiteral("extra.sql")));
        qputenv("PAVONET_SCHEMA_DIR", QFile::encodeName(folder.path()));
        QCOMPARE(LocalDBSchema::schemaSQL(QStringLiteral("extra.sql")), QStringLiteral("SELECT 1;"));
        QVERIFY(!LocalDBSchema::schemaSQL(QStringLiteral("missing.sql")));
        // The shipped files win over the folder.
        QFile shadow(folder.filePath(QStringLiteral("schema-v1.sql")));
        QVERIFY(shadow.open(QIODevice::WriteOnly));
        shadow.write("DROP TABLE contact;");
        shadow.close();
        QVERIFY(
            LocalDBSchema::schemaSQL(QStringLiteral("schema-v1.sql"))->contains(QLatin1String("unified_conversation")));
        qunsetenv("PAVONET_SCHEMA_DIR");
    }
};

PAVONET_TEST_CLASS(TestLocalDBSchema)
#include "TestLocalDBSchema.moc"
