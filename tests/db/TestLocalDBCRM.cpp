#include "TestRegistry.h"

#include "db/CRMRows.h"
#include "doubles/TempDatabase.h"

#include <QtTest>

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
void refuse(TempDatabase& t, const QString& table, const QString& operation)
{
    t.engineExec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %2 ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                     .arg(table, operation));
}
} // namespace

class TestLocalDBCRM final : public QObject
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
        QVERIFY(db.recordCRMMutation(task, QStringLiteral("tk:1"), QStringLiteral("update"), QStringLiteral("swift-ui"),
                                     { { QStringLiteral("status"), QStringLiteral("Done") } }));
        const QueuedChange first = queue(db).value(0);
        QCOMPARE(first.key, db.activeWorkspaceId() + QStringLiteral(":task:tk:1:update:swift-ui"));
        QVERIFY(first.id.startsWith(QStringLiteral("crm_mut:1000:")));
        QCOMPARE(first.status, QStringLiteral("pending"));

        // The consumer works the row with its own connection.
        t.engineExec(
            QStringLiteral("UPDATE crm_mutation_queue SET error='timeout', attempts=2%1;")
                .arg(consumerStatus.isEmpty() ? QString() : QStringLiteral(", status='%1'").arg(consumerStatus)));
        now = 2000;
        QVERIFY(db.recordCRMMutation(task, entityId, action, origin,
                                     { { QStringLiteral("status"), QStringLiteral("To do") } }));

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
        QVERIFY(db.insertCRMTask(QStringLiteral("Send the deck"), QStringLiteral("Friday"), QStringLiteral("high"),
                                 QStringLiteral("To do")));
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
        bool ok = false;
        if (writer == QLatin1String("note"))
            ok = db.addNote(contact, QStringLiteral("Met at the fair"));
        else if (writer == QLatin1String("task"))
            ok = db.insertCRMTask(contact, QStringLiteral("  Call back \n"));
        else if (writer == QLatin1String("blank task"))
            ok = db.insertCRMTask(contact, QStringLiteral(" \n\t "));
        else if (writer == QLatin1String("call task"))
            ok = db.insertCRMTask(QStringLiteral("Follow up"), QString(), QString(), QStringLiteral("To do"));
        else if (writer == QLatin1String("deal"))
            ok = db.insertCRMDeal(contact, QStringLiteral(" Renewal "), QStringLiteral(" \n"), QStringLiteral(" 5k "));
        else if (writer == QLatin1String("blank deal"))
            ok = db.insertCRMDeal(contact, QStringLiteral("\n "), QStringLiteral("Won"), QStringLiteral("1"));
        QCOMPARE(ok, stored);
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

        QVERIFY(db.addNote(contact, QString()));
        QVERIFY(db.insertCRMTask(contact, QStringLiteral("  Call back \n")));
        QVERIFY(db.insertCRMDeal(contact, QStringLiteral(" Renewal "), QStringLiteral(" \n"), QStringLiteral(" 5k ")));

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

        const QList<NoteRow> notes = db.fetchNotes(contact);
        QCOMPARE(notes.size(), 1);
        QVERIFY(notes[0].id.startsWith(QStringLiteral("note:1700000000123:")));
        QVERIFY(notes[0].id.endsWith(QStringLiteral(":") + contact));
        QCOMPARE(notes[0].body, QString());
        QCOMPARE(notes[0].ts, qint64(1700000000123));

        const QList<CRMTaskRow> tasks = db.fetchContactTasks(contact, false, 10);
        QCOMPARE(tasks.size(), 1);
        QCOMPARE(tasks[0].title, QStringLiteral("Call back"));
        QCOMPARE(tasks[0].status, QStringLiteral("To do"));
        QCOMPARE(tasks[0].due, QString());
        QVERIFY(QRegularExpression(QStringLiteral("^tk:1700000000123:[1-9][0-9]{3}$")).match(tasks[0].id).hasMatch());

        const QList<CRMDealRow> deals = db.fetchContactDeals(contact, 10);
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
        QVERIFY(db.addNote(contact, QStringLiteral("first")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("LocalDB.run step failed .*contact_note.id.*"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("LocalDB.run step failed .*crm_mutation_queue.id.*"));
        QVERIFY(db.addNote(contact, QStringLiteral("second")));
        QVERIFY(draws.isEmpty());

        const QList<NoteRow> notes = db.fetchNotes(contact);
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
        QVERIFY(db.insertCRMTask(contact, QStringLiteral("Call")));
        const QString id = db.fetchContactTasks(contact, true, 10).value(0).id;
        t.engineExec(QStringLiteral("DELETE FROM crm_mutation_queue;"));

        // An id that matches no live task changes nothing and queues nothing.
        QVERIFY(!db.completeCRMTask(QStringLiteral("tk:missing")));
        t.engineExec(QStringLiteral("INSERT INTO crm_task(id, workspace_id, contact_id, title, status, updated_at, "
                                    "deleted_at) VALUES('tk:gone', '%1', 'ct:a', 'Old', 'To do', 1, 2);")
                         .arg(db.activeWorkspaceId()));
        QVERIFY(!db.completeCRMTask(QStringLiteral("tk:gone")));
        QVERIFY(queue(db).isEmpty());

        QVERIFY(db.completeCRMTask(id));
        QVERIFY(db.fetchContactTasks(contact, false, 10).isEmpty());
        QCOMPARE(db.fetchContactTasks(contact, true, 10).value(0).status, QStringLiteral("Done"));
        // Completing again while the first update waits leaves one pending row.
        QVERIFY(db.completeCRMTask(id));
        const QList<QueuedChange> changes = queue(db);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes[0].entityId, id);
        QCOMPARE(changes[0].action, QStringLiteral("update"));
        QCOMPARE(changes[0].payload, QStringLiteral("{\"status\":\"Done\"}"));

        refuse(t, QStringLiteral("crm_mutation_queue"), QStringLiteral("INSERT"));
        t.engineExec(QStringLiteral("UPDATE crm_task SET status='To do' WHERE id='%1';").arg(id));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("LocalDB.run step failed .*refused.*"));
        t.engineExec(QStringLiteral("UPDATE crm_mutation_queue SET status='sent';"));
        QVERIFY(!db.completeCRMTask(id));
        QCOMPARE(db.fetchContactTasks(contact, true, 10).value(0).status, QStringLiteral("To do"));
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
        for (const CRMTaskRow& task : db.fetchContactTasks(QStringLiteral("ct:a"), includeDone, 50))
            read << task.title;
        QCOMPARE(read, titles);
        QVERIFY(db.fetchContactTasks(QStringLiteral("ct:a"), includeDone, 0).isEmpty());
        if (includeDone)
            QCOMPARE(db.fetchContactTasks(QStringLiteral("ct:a"), true, 50).last().status, QString());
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

        const QList<CRMDealRow> deals = db.fetchContactDeals(QStringLiteral("ct:a"), 10);
        QCOMPARE(deals.size(), 2);
        QCOMPARE(deals[0], (CRMDealRow { "dl:2", "New", "Won", "5k", "Acme", 20 }));
        QCOMPARE(deals[1], (CRMDealRow { "dl:1", "Old", "", "", "", 10 }));
        QCOMPARE(db.fetchContactDeals(QStringLiteral("ct:a"), 1).size(), 1);

        const QList<DealItem> items = db.fetchCRMDeals();
        QStringList names;
        for (const DealItem& item : items)
            names << item.name;
        QCOMPARE(names, (QStringList { "New", "Loose", "Old" }));
        QCOMPARE(items[0].close, QStringLiteral("2025-01-31"));
        QCOMPARE(items[2].company, QString());
        // The ids tell the items of one list apart and are made afresh on every read.
        const QList<DealItem> again = db.fetchCRMDeals();
        QVERIFY(items[0].id != again[0].id);
        QVERIFY(items[0].id != items[1].id);
        QCOMPARE(again[0].name, items[0].name);

        const QList<NoteRow> notes = db.fetchNotes(QStringLiteral("ct:a"));
        QCOMPARE(notes, (QList<NoteRow> { { "n2", "there", 2 }, { "n1", "here", 1 } }));
    }
};

PAVONET_TEST_CLASS(TestLocalDBCRM)
#include "TestLocalDBCRM.moc"
