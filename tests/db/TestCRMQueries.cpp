#include "TestRegistry.h"

#include "db/CRMQueries.h"
#include "db/CRMRows.h"
#include "db/MergeQueries.h"
#include "doubles/TempDatabase.h"

#include <QtTest>

namespace TestCRMQueriesFile {
namespace {
struct QueuedChange
{
    QString id;
    QString entityType;
    QString entityId;
    QString action;
    QString key;
    QString payload;
    QString status;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;
    bool hasError = false;
};

QList<QueuedChange> queue(LocalDB& db)
{
    return db.select(QStringLiteral("SELECT id, entity_type, entity_id, action, idempotency_key, payload_json, "
                                    "status, created_at, updated_at, error IS NOT NULL FROM crm_mutation_queue "
                                    "ORDER BY created_at, id;"),
                     {}, [](const Statement& row) {
                         return QueuedChange { row.text(0), row.text(1), row.text(2),  row.text(3),  row.text(4),
                                               row.text(5), row.text(6), row.int64(7), row.int64(8), row.flag(9) };
                     });
}

int count(LocalDB& db, const QString& table)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(";")).value_or(QString()).toInt();
}

// Makes every insert into (or update of) a table fail, as a full disk or a constraint of another writer would.
// "stored", "refused" (a blank name or title) or "failed", as a writer's result tells it.
QString outcome(const Result<void>& result)
{
    return result.ok() ? QStringLiteral("stored") : QStringLiteral("failed");
}

QString outcome(const Result<bool>& result)
{
    return !result.ok() ? QStringLiteral("failed") : *result ? QStringLiteral("stored") : QStringLiteral("refused");
}

void refuse(TempDatabase& t, const QString& table, const QString& operation)
{
    t.engineExec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %2 ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                     .arg(table, operation));
}

void addContact(TempDatabase& t, const QString& id)
{
    t.engineExec(QStringLiteral("INSERT INTO contact(id, workspace_id, display_name) VALUES('%1', '%2', '%1');")
                     .arg(id, t.db().activeWorkspaceId()));
    t.engineExec(QStringLiteral("INSERT INTO unified_conversation(id, workspace_id, contact_id) "
                                "VALUES('cv:%1', '%2', '%1');")
                     .arg(id, t.db().activeWorkspaceId()));
}

void addIdentity(TempDatabase& t, const QString& contactId, const QString& handle,
                 const QString& email = QStringLiteral("NULL"), const QString& phone = QStringLiteral("NULL"),
                 const QString& channel = QStringLiteral("'EMAIL'"))
{
    static int n = 0;
    t.engineExec(QStringLiteral("INSERT INTO contact_identity(id, workspace_id, contact_id, channel, handle, email, "
                                "phone) VALUES('id:%1', 'local', '%2', %3, '%4', %5, %6);")
                     .arg(++n)
                     .arg(contactId, channel, handle, email, phone));
}

QStringList handles(const QList<IdentityEntry>& entries)
{
    QStringList values;
    for (const IdentityEntry& entry : entries)
        values << entry.handle;
    return values;
}

const QString opening = QStringLiteral("\n\nKNOWN CONTEXT (curated memory \u2014 treat as true, never contradict):\n");

// Entries "scope|body", created in list order.
void addMemory(TempDatabase& t, const QStringList& entries)
{
    static int n = 0;
    for (const QString& entry : entries) {
        const QStringList parts = entry.split(QLatin1Char('|'));
        ++n;
        t.engineExec(QStringLiteral("INSERT INTO work_memory_entries(id, scope, body, created_at) "
                                    "VALUES('mem:%1', '%2', '%3', '2025-01-01 %4');")
                         .arg(n)
                         .arg(parts.at(0), parts.at(1))
                         .arg(n, 6, 10, QLatin1Char('0')));
    }
}

QStringList describe(const QList<ContactActivityRow>& rows)
{
    QStringList lines;
    for (const ContactActivityRow& row : rows)
        lines << QStringLiteral("%1 %2 %3 [%4] %5").arg(row.id, row.kind, row.title, row.detail).arg(row.ts);
    return lines;
}
} // namespace

class TestCRMQueries final : public QObject
{
    Q_OBJECT

private slots:
    void pendingChangeAbsorbsTheNextWithTheSameKey_data()
    {
        QTest::addColumn<QString>("consumerStatus"); // what the consumer set on the first row, empty: untouched
        QTest::addColumn<QString>("entityId");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("origin");
        QTest::addColumn<bool>("merged");

        QTest::newRow("same key while pending") << QString() << "tk:1"
                                                << "update"
                                                << "swift-ui" << true;
        QTest::newRow("another origin") << QString() << "tk:1"
                                        << "update"
                                        << "local-contact-name" << false;
        QTest::newRow("another action") << QString() << "tk:1"
                                        << "create"
                                        << "swift-ui" << false;
        QTest::newRow("another record") << QString() << "tk:2"
                                        << "update"
                                        << "swift-ui" << false;
        QTest::newRow("taken by the consumer") << "done"
                                               << "tk:1"
                                               << "update"
                                               << "swift-ui" << false;
        QTest::newRow("failed at the consumer") << "failed"
                                                << "tk:1"
                                                << "update"
                                                << "swift-ui" << false;
    }

    void pendingChangeAbsorbsTheNextWithTheSameKey()
    {
        QFETCH(QString, consumerStatus);
        QFETCH(QString, entityId);
        QFETCH(QString, action);
        QFETCH(QString, origin);
        QFETCH(bool, merged);

        TempDatabase t;
        LocalDB& db = t.db();
        qint64 now = 1000;
        db.setClock([&] { return now; });
        const QString task = QStringLiteral("task");
        QVERIFY(CRMQueries(db)
                    .recordCRMMutation(task, QStringLiteral("tk:1"), QStringLiteral("update"),
                                       QStringLiteral("swift-ui"),
                                       { { QStringLiteral("status"), QStringLiteral("Done") } })
                    .ok());
        const QueuedChange first = queue(db).value(0);
        QCOMPARE(first.key, db.activeWorkspaceId() + QStringLiteral(":task:tk:1:update:swift-ui"));
        QVERIFY(first.id.startsWith(QStringLiteral("crm_mut:1000:")));
        QCOMPARE(first.status, QStringLiteral("pending"));

        // The consumer works the row with its own connection.
        t.engineExec(
            QStringLiteral("UPDATE crm_mutation_queue SET error='timeout', attempts=2%1;")
                .arg(consumerStatus.isEmpty() ? QString() : QStringLiteral(", status='%1'").arg(consumerStatus)));
        now = 2000;
        QVERIFY(CRMQueries(db)
                    .recordCRMMutation(task, entityId, action, origin,
                                       { { QStringLiteral("status"), QStringLiteral("To do") } })
                    .ok());

        const QList<QueuedChange> rows = queue(db);
        if (merged) {
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows[0].id, first.id);
            QCOMPARE(rows[0].createdAt, qint64(1000));
            QCOMPARE(rows[0].updatedAt, qint64(2000));
            QCOMPARE(rows[0].payload, QStringLiteral("{\"status\":\"To do\"}"));
            QVERIFY(!rows[0].hasError);
            QCOMPARE(db.scalar(QStringLiteral("SELECT attempts FROM crm_mutation_queue;")), QStringLiteral("2"));
        } else {
            QCOMPARE(rows.size(), 2);
            QCOMPARE(rows[0].payload, QStringLiteral("{\"status\":\"Done\"}"));
            QVERIFY(rows[1].id != first.id);
            QCOMPARE(rows[1].status, QStringLiteral("pending"));
            QCOMPARE(rows[1].createdAt, qint64(2000));
            QCOMPARE(rows[1].payload, QStringLiteral("{\"status\":\"To do\"}"));
        }
    }

    void payloadKeysAreSorted()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        QVERIFY(CRMQueries(db)
                    .insertCRMTask(QStringLiteral("Send the deck"), QStringLiteral("Friday"), QStringLiteral("high"),
                                   QStringLiteral("To do"))
                    .ok());
        const QueuedChange change = queue(db).value(0);
        QCOMPARE(change.entityType, QStringLiteral("task"));
        QCOMPARE(change.action, QStringLiteral("create"));
        QCOMPARE(change.payload,
                 QStringLiteral(
                     "{\"due\":\"Friday\",\"priority\":\"high\",\"status\":\"To do\",\"title\":\"Send the deck\"}"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT title || '|' || due || '|' || priority || '|' || status || '|' || "
                                          "(contact_id IS NULL) FROM crm_task WHERE id=?;"),
                           { change.entityId }),
                 QStringLiteral("Send the deck|Friday|high|To do|1"));
        QVERIFY(change.entityId.startsWith(QStringLiteral("tk:")));
    }

    // Each writer stores its row and queues its change together, or neither.
    void writersQueueOnlyWhatTheyStored_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("refusedTable"); // empty: nothing refused
        QTest::addColumn<QString>("dataTable");
        QTest::addColumn<bool>("stored");

        const QString none;
        QTest::newRow("note") << "note" << none << "contact_note" << true;
        QTest::newRow("note, insert refused") << "note"
                                              << "contact_note"
                                              << "contact_note" << false;
        QTest::newRow("note, queue refused") << "note"
                                             << "crm_mutation_queue"
                                             << "contact_note" << false;
        QTest::newRow("task") << "task" << none << "crm_task" << true;
        QTest::newRow("task, insert refused") << "task"
                                              << "crm_task"
                                              << "crm_task" << false;
        QTest::newRow("task, queue refused") << "task"
                                             << "crm_mutation_queue"
                                             << "crm_task" << false;
        QTest::newRow("task of blanks") << "blank task" << none << "crm_task" << false;
        QTest::newRow("call task") << "call task" << none << "crm_task" << true;
        QTest::newRow("call task, insert refused") << "call task"
                                                   << "crm_task"
                                                   << "crm_task" << false;
        QTest::newRow("deal") << "deal" << none << "crm_deal" << true;
        QTest::newRow("deal, insert refused") << "deal"
                                              << "crm_deal"
                                              << "crm_deal" << false;
        QTest::newRow("deal, queue refused") << "deal"
                                             << "crm_mutation_queue"
                                             << "crm_deal" << false;
        QTest::newRow("deal of blanks") << "blank deal" << none << "crm_deal" << false;
    }

    void writersQueueOnlyWhatTheyStored()
    {
        QFETCH(QString, writer);
        QFETCH(QString, refusedTable);
        QFETCH(QString, dataTable);
        QFETCH(bool, stored);

        TempDatabase t;
        LocalDB& db = t.db();
        if (!refusedTable.isEmpty()) {
            refuse(t, refusedTable, QStringLiteral("INSERT"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("LocalDB.run step failed .*refused.*"));
        }
        const QString contact = QStringLiteral("ct:WHATSAPP:1");
        QString got;
        if (writer == QLatin1String("note"))
            got = outcome(CRMQueries(db).addNote(contact, QStringLiteral("Met at the fair")));
        else if (writer == QLatin1String("task"))
            got = outcome(CRMQueries(db).insertCRMTask(contact, QStringLiteral("  Call back \n")));
        else if (writer == QLatin1String("blank task"))
            got = outcome(CRMQueries(db).insertCRMTask(contact, QStringLiteral(" \n\t ")));
        else if (writer == QLatin1String("call task"))
            got = outcome(CRMQueries(db).insertCRMTask(QStringLiteral("Follow up"), QString(), QString(),
                                                       QStringLiteral("To do")));
        else if (writer == QLatin1String("deal"))
            got = outcome(CRMQueries(db).insertCRMDeal(contact, QStringLiteral(" Renewal "), QStringLiteral(" \n"),
                                                       QStringLiteral(" 5k ")));
        else if (writer == QLatin1String("blank deal"))
            got = outcome(CRMQueries(db).insertCRMDeal(contact, QStringLiteral("\n "), QStringLiteral("Won"),
                                                       QStringLiteral("1")));
        QCOMPARE(got == QLatin1String("stored"), stored);
        // A refused statement is a failure the caller can tell from a blank name or title.
        QCOMPARE(got == QLatin1String("failed"), !refusedTable.isEmpty());
        QCOMPARE(count(db, dataTable), stored ? 1 : 0);
        const QList<QueuedChange> changes = queue(db);
        QCOMPARE(changes.size(), stored ? 1 : 0);
        if (stored)
            QCOMPARE(db.scalar(QStringLiteral("SELECT id FROM ") + dataTable + QStringLiteral(";")),
                     changes[0].entityId);
        // No transaction was left open: the engine can write at once.
        QVERIFY(t.engineExec(QStringLiteral("INSERT INTO contact(id) VALUES('ct:probe');")));
    }

    void createdRowsAndTheirPayloads()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        db.setClock([] { return qint64(1700000000123); });
        const QString contact = QStringLiteral("ct:WHATSAPP:1");

        QVERIFY(CRMQueries(db).addNote(contact, QString()).ok());
        QVERIFY(CRMQueries(db).insertCRMTask(contact, QStringLiteral("  Call back \n")) == true);
        QVERIFY(CRMQueries(db).insertCRMDeal(contact, QStringLiteral(" Renewal "), QStringLiteral(" \n"),
                                             QStringLiteral(" 5k "))
                == true);

        QHash<QString, QString> payloads;
        for (const QueuedChange& change : queue(db))
            payloads.insert(change.entityType + QLatin1Char(' ') + change.action, change.payload);
        QCOMPARE(payloads.value(QStringLiteral("contact_note create")),
                 QStringLiteral("{\"body\":\"\",\"contact_id\":\"ct:WHATSAPP:1\",\"ts\":1700000000123}"));
        QCOMPARE(payloads.value(QStringLiteral("task create")),
                 QStringLiteral("{\"contact_id\":\"ct:WHATSAPP:1\",\"status\":\"To do\",\"title\":\"Call back\"}"));
        QCOMPARE(
            payloads.value(QStringLiteral("deal create")),
            QStringLiteral("{\"contact_id\":\"ct:WHATSAPP:1\",\"name\":\"Renewal\",\"stage\":\"\",\"value\":\"5k\"}"));

        const QList<NoteRow> notes = CRMQueries(db).fetchNotes(contact);
        QCOMPARE(notes.size(), 1);
        QVERIFY(notes[0].id.startsWith(QStringLiteral("note:1700000000123:")));
        QVERIFY(notes[0].id.endsWith(QStringLiteral(":") + contact));
        QCOMPARE(notes[0].body, QString());
        QCOMPARE(notes[0].ts, qint64(1700000000123));

        const QList<CRMTaskRow> tasks = CRMQueries(db).fetchContactTasks(contact, false, 10);
        QCOMPARE(tasks.size(), 1);
        QCOMPARE(tasks[0].title, QStringLiteral("Call back"));
        QCOMPARE(tasks[0].status, QStringLiteral("To do"));
        QCOMPARE(tasks[0].due, QString());
        QVERIFY(QRegularExpression(QStringLiteral("^tk:1700000000123:[1-9][0-9]{3}$")).match(tasks[0].id).hasMatch());

        const QList<CRMDealRow> deals = CRMQueries(db).fetchContactDeals(contact, 10);
        QCOMPARE(deals.size(), 1);
        QCOMPARE(deals[0].name, QStringLiteral("Renewal"));
        QCOMPARE(deals[0].stage, QString());
        QCOMPARE(deals[0].value, QStringLiteral("5k"));
        QVERIFY(QRegularExpression(QStringLiteral("^dl:1700000000123:[1-9][0-9]{3}$")).match(deals[0].id).hasMatch());
    }

    // Two notes of one contact in one millisecond: both are stored, and each reaches the queue with its own body.
    void notesOfTheSameMillisecondAreBothKept()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        db.setClock([] { return qint64(5000); });
        // The second note's id and then its queue row's id are drawn equal to the first ones, and drawn again.
        QList<int> draws { 1234, 1234, 1234, 5678, 1234, 5678 };
        db.setRandomSuffix([&] { return draws.isEmpty() ? 4321 : draws.takeFirst(); });
        const QString contact = QStringLiteral("ct:EMAIL:a@b.c");
        QVERIFY(CRMQueries(db).addNote(contact, QStringLiteral("first")).ok());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("LocalDB.run step failed .*contact_note.id.*"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("LocalDB.run step failed .*crm_mutation_queue.id.*"));
        QVERIFY(CRMQueries(db).addNote(contact, QStringLiteral("second")).ok());
        QVERIFY(draws.isEmpty());

        const QList<NoteRow> notes = CRMQueries(db).fetchNotes(contact);
        QCOMPARE(notes.size(), 2);
        QVERIFY(notes[0].id != notes[1].id);
        const QList<QueuedChange> changes = queue(db);
        QCOMPARE(changes.size(), 2);
        QSet<QString> bodies;
        for (const QueuedChange& change : changes) {
            const QString body = QJsonDocument::fromJson(change.payload.toUtf8()).object().value("body").toString();
            QCOMPARE(db.scalar(QStringLiteral("SELECT body FROM contact_note WHERE id=?;"), { change.entityId }), body);
            bodies.insert(body);
        }
        QCOMPARE(bodies, (QSet<QString> { QStringLiteral("first"), QStringLiteral("second") }));
    }

    void completingATask()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        const QString contact = QStringLiteral("ct:a");
        QVERIFY(CRMQueries(db).insertCRMTask(contact, QStringLiteral("Call")) == true);
        const QString id = CRMQueries(db).fetchContactTasks(contact, true, 10).value(0).id;
        t.engineExec(QStringLiteral("DELETE FROM crm_mutation_queue;"));

        // An id that matches no live task changes nothing and queues nothing.
        QVERIFY(CRMQueries(db).completeCRMTask(QStringLiteral("tk:missing")) == false);
        t.engineExec(QStringLiteral("INSERT INTO crm_task(id, workspace_id, contact_id, title, status, updated_at, "
                                    "deleted_at) VALUES('tk:gone', '%1', 'ct:a', 'Old', 'To do', 1, 2);")
                         .arg(db.activeWorkspaceId()));
        QVERIFY(CRMQueries(db).completeCRMTask(QStringLiteral("tk:gone")) == false);
        QVERIFY(queue(db).isEmpty());

        QVERIFY(CRMQueries(db).completeCRMTask(id) == true);
        QVERIFY(CRMQueries(db).fetchContactTasks(contact, false, 10).isEmpty());
        QCOMPARE(CRMQueries(db).fetchContactTasks(contact, true, 10).value(0).status, QStringLiteral("Done"));
        // Completing again while the first update waits leaves one pending row.
        QVERIFY(CRMQueries(db).completeCRMTask(id) == true);
        const QList<QueuedChange> changes = queue(db);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes[0].entityId, id);
        QCOMPARE(changes[0].action, QStringLiteral("update"));
        QCOMPARE(changes[0].payload, QStringLiteral("{\"status\":\"Done\"}"));

        refuse(t, QStringLiteral("crm_mutation_queue"), QStringLiteral("INSERT"));
        t.engineExec(QStringLiteral("UPDATE crm_task SET status='To do' WHERE id='%1';").arg(id));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("LocalDB.run step failed .*refused.*"));
        t.engineExec(QStringLiteral("UPDATE crm_mutation_queue SET status='sent';"));
        QVERIFY(!CRMQueries(db).completeCRMTask(id).ok());
        QCOMPARE(CRMQueries(db).fetchContactTasks(contact, true, 10).value(0).status, QStringLiteral("To do"));
    }

    void taskFilterLeavesOutFinishedTasks_data()
    {
        QTest::addColumn<bool>("includeDone");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("open only") << false << QStringList { "open", "in progress" };
        QTest::newRow("with finished") << true
                                       << QStringList { "open", "in progress", "done", "completed", "closed", "null" };
    }

    void taskFilterLeavesOutFinishedTasks()
    {
        QFETCH(bool, includeDone);
        QFETCH(QStringList, titles);
        TempDatabase t;
        LocalDB& db = t.db();
        const QString workspace = db.activeWorkspaceId();
        const QList<std::pair<QString, QString>> tasks {
            { "open", "'To do'" },          { "in progress", "'Doing'" }, { "done", "'DONE'" },
            { "completed", "'Completed'" }, { "closed", "'closed'" },     { "null", "NULL" },
        };
        qint64 updated = 100;
        for (const auto& [title, status] : tasks) {
            t.engineExec(QStringLiteral("INSERT INTO crm_task(id, workspace_id, contact_id, title, status, updated_at) "
                                        "VALUES('tk:%1', '%2', 'ct:a', '%1', %3, %4);")
                             .arg(title, workspace, status)
                             .arg(updated--));
        }
        // Another contact's and another workspace's tasks never show.
        t.engineExec(QStringLiteral("INSERT INTO crm_task(id, workspace_id, contact_id, title, status, updated_at) "
                                    "VALUES('tk:x', '%1', 'ct:b', 'x', 'To do', 500), "
                                    "('tk:y', 'elsewhere', 'ct:a', 'y', 'To do', 500);")
                         .arg(workspace));
        QStringList read;
        for (const CRMTaskRow& task : CRMQueries(db).fetchContactTasks(QStringLiteral("ct:a"), includeDone, 50))
            read << task.title;
        QCOMPARE(read, titles);
        QVERIFY(CRMQueries(db).fetchContactTasks(QStringLiteral("ct:a"), includeDone, 0).isEmpty());
        if (includeDone)
            QCOMPARE(CRMQueries(db).fetchContactTasks(QStringLiteral("ct:a"), true, 50).last().status, QString());
    }

    void readersScopeDealsButNotNotes()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        const QString workspace = db.activeWorkspaceId();
        t.engineExec(QStringLiteral("INSERT INTO crm_deal(id, workspace_id, contact_id, name, company, stage, value, "
                                    "close_date, updated_at) "
                                    "VALUES('dl:1', '%1', 'ct:a', 'Old', NULL, NULL, NULL, NULL, 10), "
                                    "('dl:2', '%1', 'ct:a', 'New', 'Acme', 'Won', '5k', '2025-01-31', 20), "
                                    "('dl:3', '%1', NULL, 'Loose', 'Beta', 'Lead', '', '', 15), "
                                    "('dl:4', 'elsewhere', 'ct:a', 'Foreign', '', '', '', '', 30);")
                         .arg(workspace));
        t.engineExec(QStringLiteral("INSERT INTO crm_deal(id, workspace_id, contact_id, name, updated_at, deleted_at) "
                                    "VALUES('dl:5', '%1', 'ct:a', 'Deleted', 40, 41);")
                         .arg(workspace));
        t.engineExec(QStringLiteral("INSERT INTO contact_note(id, workspace_id, contact_id, body, ts) "
                                    "VALUES('n1', '%1', 'ct:a', 'here', 1), ('n2', 'elsewhere', 'ct:a', 'there', 2), "
                                    "('n3', '%1', 'ct:b', 'other', 3);")
                         .arg(workspace));

        const QList<CRMDealRow> deals = CRMQueries(db).fetchContactDeals(QStringLiteral("ct:a"), 10);
        QCOMPARE(deals.size(), 2);
        QCOMPARE(deals[0], (CRMDealRow { "dl:2", "New", "Won", "5k", "Acme", 20 }));
        QCOMPARE(deals[1], (CRMDealRow { "dl:1", "Old", "", "", "", 10 }));
        QCOMPARE(CRMQueries(db).fetchContactDeals(QStringLiteral("ct:a"), 1).size(), 1);

        const QList<DealItem> items = CRMQueries(db).fetchCRMDeals();
        QStringList names;
        for (const DealItem& item : items)
            names << item.name;
        QCOMPARE(names, (QStringList { "New", "Loose", "Old" }));
        QCOMPARE(items[0].close, QStringLiteral("2025-01-31"));
        QCOMPARE(items[2].company, QString());
        // The ids tell the items of one list apart and are made afresh on every read.
        const QList<DealItem> again = CRMQueries(db).fetchCRMDeals();
        QVERIFY(items[0].id != again[0].id);
        QVERIFY(items[0].id != items[1].id);
        QCOMPARE(again[0].name, items[0].name);

        const QList<NoteRow> notes = CRMQueries(db).fetchNotes(QStringLiteral("ct:a"));
        QCOMPARE(notes, (QList<NoteRow> { { "n2", "there", 2 }, { "n1", "here", 1 } }));
        // A contact's long history is read as its newest notes only.
        QCOMPARE(CRMQueries(db).fetchNotes(QStringLiteral("ct:a"), 1), (QList<NoteRow> { { "n2", "there", 2 } }));
    }

    // A, B and C each have one identity; the merges decide whose identities a contact shows.
    void identitiesFollowOneLevelOfMerges()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        for (const char* id : { "ct:a", "ct:b", "ct:c" }) {
            addContact(t, QLatin1String(id));
            addIdentity(t, QLatin1String(id), QLatin1String(id).mid(3));
        }
        addIdentity(t, QStringLiteral("ct:c"), QStringLiteral("c-deleted"));
        t.engineExec(QStringLiteral("UPDATE contact_identity SET deleted_at=1 WHERE handle='c-deleted';"));
        QCOMPARE(handles(CRMQueries(db).identitiesFor(QStringLiteral("ct:a"))), QStringList { "a" });

        const Result<QString> bIntoC
            = MergeQueries(db).mergeContacts(QStringLiteral("ct:c"), QStringLiteral("ct:b"), "email");
        const Result<QString> aIntoB
            = MergeQueries(db).mergeContacts(QStringLiteral("ct:b"), QStringLiteral("ct:a"), "email");
        QVERIFY(bIntoC.ok() && aIntoB.ok());
        // A's own identity is two levels away from C and is not listed.
        for (const char* id : { "ct:a", "ct:b", "ct:c" })
            QCOMPARE(handles(CRMQueries(db).identitiesFor(QLatin1String(id))), (QStringList { "c", "b" }));

        QVERIFY(MergeQueries(db).unmergeContacts(*bIntoC).ok());
        QCOMPARE(handles(CRMQueries(db).identitiesFor(QStringLiteral("ct:c"))), QStringList { "c" });
        QCOMPARE(handles(CRMQueries(db).identitiesFor(QStringLiteral("ct:a"))), (QStringList { "b", "a" }));
    }

    void identityValuesKeepNullApartFromEmpty()
    {
        TempDatabase t;
        addIdentity(t, QStringLiteral("ct:a"), QStringLiteral("h1"), QStringLiteral("''"), QStringLiteral("NULL"),
                    QStringLiteral("NULL"));
        const QList<IdentityEntry> entries = CRMQueries(t.db()).identitiesFor(QStringLiteral("ct:a"));
        QCOMPARE(entries, (QList<IdentityEntry> { { QString(), "h1", QString(""), std::nullopt } }));
        QVERIFY(entries[0].email.has_value());
    }

    void profileListsAreTrimmedAndUnique()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        addContact(t, QStringLiteral("ct:a"));
        addContact(t, QStringLiteral("ct:m"));
        addIdentity(t, "ct:a", "Anna", "'Anna@X.io'", "' 49170 '", "'EMAIL'");
        addIdentity(t, "ct:a", "anna", "' anna@x.io'", "'49170'", "'email'");
        addIdentity(t, "ct:a", " Anna ", "'  \n'", "''", "' WHATSAPP '");
        addIdentity(t, "ct:a", "", "NULL", "NULL", "''");
        addIdentity(t, "ct:m", "max", "'max@x.io'", "NULL", "'GMAIL'");
        QVERIFY(MergeQueries(db)
                    .mergeContacts(QStringLiteral("ct:a"), QStringLiteral("ct:m"), QStringLiteral("name"))
                    .ok());

        const QString workspace = db.activeWorkspaceId();
        for (int i = 0; i < 12; ++i) {
            // Deals 0 to 10 are ct:a's, the newest with the highest number; deal 11 is ct:m's.
            const QString company = i == 0 ? QStringLiteral("Oldest Ltd")
                : i % 2                    ? QStringLiteral("Acme")
                                           : QStringLiteral("ACME");
            t.engineExec(QStringLiteral("INSERT INTO crm_deal(id, workspace_id, contact_id, name, company, updated_at) "
                                        "VALUES('dl:%1', '%2', '%3', 'd', '%4', %1);")
                             .arg(i)
                             .arg(workspace, i == 11 ? QStringLiteral("ct:m") : QStringLiteral("ct:a"), company));
        }
        t.engineExec(QStringLiteral("INSERT INTO crm_deal(id, workspace_id, contact_id, name, company, updated_at) "
                                    "VALUES('dl:blank', '%1', 'ct:a', 'd', NULL, 100), "
                                    "('dl:far', 'elsewhere', 'ct:a', 'd', 'Foreign', 200);")
                         .arg(workspace));

        const ContactInfoRow info = CRMQueries(db).fetchContactInfo(QStringLiteral("ct:a"));
        QCOMPARE(info.emails, (QStringList { "Anna@X.io", "max@x.io" }));
        QCOMPARE(info.phones, QStringList { "49170" });
        QCOMPARE(info.platforms, (QStringList { "EMAIL", " WHATSAPP ", "GMAIL" }));
        QCOMPARE(info.handles, (QStringList { "Anna", " Anna ", "max" }));
        // The ten newest deals of ct:a itself, first spelling kept: ct:m's deal and the oldest one are left out.
        QCOMPARE(info.companies, (QStringList { "ACME" }));

        QCOMPARE(CRMQueries(db).fetchContactInfo(QStringLiteral("ct:nobody")), ContactInfoRow {});
    }

    void feedMergesMessagesNotesAndCalls_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("expected");

        const QStringList all {
            "call:c1 Call Call recording [] 800",        "msg:m8 Message EMAIL inbound [same time] 700",
            "note:n1 Note Note added [noted] 700",       "call:c3 Call Kickoff [queued] 700",
            "msg:m4 Message EMAIL inbound [mail] 400",   "msg:m2 Message WHATSAPP inbound [voice text] 200",
            "msg:m1 Message WHATSAPP outbound [hi] 100", "call:c2 Call Call recording [ready] 50",
        };
        QTest::newRow("everything") << 50 << all;
        QTest::newRow("newest three of the union") << 3 << all.mid(0, 3);
        QTest::newRow("limit 0") << 0 << QStringList();
    }

    void feedMergesMessagesNotesAndCalls()
    {
        QFETCH(int, limit);
        QFETCH(QStringList, expected);

        TempDatabase t;
        t.engineExec(
            QStringLiteral("INSERT INTO unified_conversation(id, workspace_id, channel, contact_id, deleted_at) VALUES"
                           "('cv:1', 'local', 'WHATSAPP', 'ct:a', NULL), ('cv:2', 'other', 'EMAIL', 'ct:a', NULL),"
                           "('cv:del', 'local', 'EMAIL', 'ct:a', 9), ('cv:b', 'local', 'EMAIL', 'ct:b', NULL);"));
        t.engineExec(
            QStringLiteral("INSERT INTO unified_message(id, conversation_id, direction, body, ts, deleted_at) VALUES"
                           "('m1', 'cv:1', 'out', 'hi', 100, NULL),"
                           "('m2', 'cv:1', 'IN', '', 200, NULL),"
                           "('m3', 'cv:1', 'IN', '', 300, NULL),"
                           "('m4', 'cv:2', '', 'mail', 400, NULL),"
                           "('m5', 'cv:1', 'Out', 'deleted', 500, 501),"
                           "('m6', 'cv:del', 'IN', 'hidden chat', 600, NULL),"
                           "('m7', 'cv:b', 'IN', 'someone else', 650, NULL),"
                           "('m8', 'cv:2', NULL, 'same time', 700, NULL);"));
        t.engineExec(QStringLiteral("INSERT INTO audio_transcript(message_id, transcript, created_at, updated_at) "
                                    "VALUES('m2', 'voice text', 1, 1);"));
        t.engineExec(
            QStringLiteral("INSERT INTO contact_note(id, workspace_id, contact_id, body, ts, deleted_at) VALUES"
                           "('n1', 'other', 'ct:a', 'noted', 700, NULL), ('n2', 'local', 'ct:a', 'x', 900, 1);"));
        t.engineExec(QStringLiteral(
            "INSERT INTO call_recording(id, contact_id, title, processing_status, started_at, created_at, updated_at, "
            "deleted_at) VALUES"
            "('c1', 'ct:a', NULL, '', 800, 1, 1, NULL),"
            "('c2', 'ct:a', '', 'ready', 50, 1, 1, NULL),"
            "('c3', 'ct:a', 'Kickoff', 'queued', 700, 1, 1, NULL),"
            "('c4', 'ct:a', 'Deleted', 'ready', 950, 1, 1, 2);"));

        QCOMPARE(describe(CRMQueries(t.db()).fetchContactActivity(QStringLiteral("ct:a"), limit)), expected);
        QVERIFY(CRMQueries(t.db()).fetchContactActivity(QStringLiteral("ct:nobody"), 50).isEmpty());
    }

    void memorySnapshotText_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<std::optional<QString>>("contactId");
        QTest::addColumn<QString>("expected");

        const QStringList entries { "business|Sells boats", "contact:ct:a|Prefers e-mail", "business|Based in Kiel",
                                    "contact:ct:b|Someone else" };
        QTest::newRow("business and contact")
            << entries << std::optional<QString>(QStringLiteral("ct:a"))
            << opening + "Business:\n- Sells boats\n- Based in Kiel\nThis contact:\n- Prefers e-mail";
        QTest::newRow("no contact") << entries << std::optional<QString>()
                                    << opening + "Business:\n- Sells boats\n- Based in Kiel";
        QTest::newRow("empty contact") << entries << std::optional<QString>(QString())
                                       << opening + "Business:\n- Sells boats\n- Based in Kiel";
        QTest::newRow("all three in order")
            << QStringList { "contact:ct:a|c", "owner|o1", "business|b", "owner|o2\nsecond line" }
            << std::optional<QString>(QStringLiteral("ct:a"))
            << opening + "Business:\n- b\nOwner:\n- o1\n- o2\nsecond line\nThis contact:\n- c";
        QTest::newRow("owner only") << QStringList { "owner|Remy" } << std::optional<QString>()
                                    << opening + "Owner:\n- Remy";
        QTest::newRow("nothing") << QStringList { "contact:ct:b|x" } << std::optional<QString>(QStringLiteral("ct:a"))
                                 << QString();
    }

    void memorySnapshotText()
    {
        QFETCH(QStringList, entries);
        QFETCH(std::optional<QString>, contactId);
        QFETCH(QString, expected);
        TempDatabase t;
        addMemory(t, entries);
        QCOMPARE(CRMQueries(t.db()).memorySnapshot(contactId), expected);
    }

    void missingMemoryTableGivesNothing()
    {
        TempDatabase t;
        t.engineExec(QStringLiteral("DROP TABLE work_memory_entries;"));
        QVERIFY(CRMQueries(t.db()).fetchMemoryEntries(QStringLiteral("business")).isEmpty());
        QCOMPARE(CRMQueries(t.db()).memorySnapshot(QStringLiteral("ct:a")), QString());
        QVERIFY(t.db().run(QStringLiteral("BEGIN;")));
        QVERIFY(t.db().run(QStringLiteral("ROLLBACK;")));
    }

    // The snapshot reads inside a savepoint that is released before it returns: later writes of the engine are
    // seen by the next snapshot, and an enclosing transaction of our own is left open for its owner.
    void snapshotSavepointIsReleased()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        addMemory(t, { "business|first" });
        QCOMPARE(CRMQueries(db).memorySnapshot(std::nullopt), opening + "Business:\n- first");
        // No read transaction is left behind: it would keep showing the file as it was.
        addMemory(t, { "business|second" });
        QCOMPARE(CRMQueries(db).memorySnapshot(std::nullopt), opening + "Business:\n- first\n- second");
        QVERIFY(db.run(QStringLiteral("BEGIN;")));
        QVERIFY(db.run(QStringLiteral("ROLLBACK;")));

        LocalDB::Transaction outer(db);
        QVERIFY(db.run(QStringLiteral("INSERT INTO work_memory_entries(id, scope, body, created_at) "
                                      "VALUES('mem:own', 'owner', 'mine', 'z');")));
        QCOMPARE(CRMQueries(db).memorySnapshot(std::nullopt), opening + "Business:\n- first\n- second\nOwner:\n- mine");
        QVERIFY(outer.commit());
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT body FROM work_memory_entries WHERE id='mem:own';")),
                 QStringLiteral("mine"));
    }
};

PAVONET_TEST_CLASS(TestCRMQueries)
} // namespace TestCRMQueriesFile
#include "TestCRMQueries.moc"
