#include "TestRegistry.h"

#include "db/WorkQueries.h"
#include "db/WorkRows.h"
#include "doubles/TempDatabase.h"

#include <QRegularExpression>
#include <QtTest>

namespace TestWorkQueriesFile {
namespace {
using namespace Qt::StringLiterals;

template<class Row, class Field> QStringList column(const QList<Row>& rows, Field field)
{
    QStringList values;
    for (const Row& row : rows)
        values << row.*field;
    return values;
}

// Work rows as the agent tools write them, with ISO times.
void seedWork(TempDatabase& t)
{
    t.engineExec(QStringLiteral(
        "INSERT INTO work_context(id, module, kind, slug, title, subtitle, status, owner, external_ref, updated_at) "
        "VALUES('cx:1', 'ops', 'project', 'one', 'One', 'first', 'active', 'remy', 'gh:1', '2025-01-02T00:00:00Z'), "
        "('cx:2', 'ops', 'project', 'two', 'Two', NULL, 'active', NULL, NULL, '2025-01-03T00:00:00Z'), "
        "('cx:3', 'dev', 'project', 'three', 'Three', '', '', '', '', '2025-01-04T00:00:00Z');"));
    t.engineExec(QStringLiteral(
        "INSERT INTO work_item(id, context_id, module, kind, title, status, priority, owner, source, summary, "
        "updated_at) VALUES"
        "('it:low', 'cx:1', 'ops', 'task', 'low', 'open', 'low', '', '', '', '2025-01-05T00:00:00Z'),"
        "('it:high', 'cx:1', 'ops', 'task', 'high', 'open', 'high', '', '', '', '2025-01-01T00:00:00Z'),"
        "('it:normal', 'cx:2', 'ops', 'task', 'normal', 'open', 'normal', '', '', '', '2025-01-01T00:00:00Z'),"
        "('it:urgent', 'cx:1', 'ops', 'task', 'urgent', 'done', 'urgent', '', '', '', '2025-01-06T00:00:00Z'),"
        "('it:null', 'cx:1', 'ops', 'task', 'null', NULL, 'low', '', '', '', '2025-01-04T00:00:00Z'),"
        "('it:loose', NULL, 'ops', 'task', 'loose', 'open', 'low', '', '', '', '2025-01-03T00:00:00Z'),"
        "('it:caps', 'cx:1', 'OPS', 'task', 'caps', 'open', 'high', '', '', '', '2025-01-09T00:00:00Z'),"
        "('it:dev', 'cx:3', 'dev', 'task', 'dev', 'open', 'high', '', '', '', '2025-01-09T00:00:00Z');"));
    t.engineExec(QStringLiteral("INSERT INTO work_session(id, context_id, module, status) VALUES"
                                "('s1', 'cx:1', 'ops', 'running'), ('s2', 'cx:1', 'ops', 'stopped'), "
                                "('s3', 'cx:2', 'ops', 'live');"));
    t.engineExec(QStringLiteral(
        "INSERT INTO work_agent(id, context_id, module, name, tool, role, status, current_task, heartbeat_at, "
        "updated_at) VALUES"
        "('ag:idle', 'cx:1', 'ops', 'idle', 'codex', 'dev', 'idle', NULL, '2025-01-09T00:00:00Z', "
        "'2025-01-01T00:00:00Z'),"
        "('ag:live', 'cx:1', 'ops', 'live', 'claude', 'dev', 'live', 'fixing', '2025-01-02T00:00:00Z', "
        "'2025-01-02T00:00:00Z'),"
        "('ag:run', NULL, 'dev', 'run', 'codex', 'dev', 'running', 'x', '2025-01-03T00:00:00Z', "
        "'2025-01-03T00:00:00Z'),"
        "('ag:silent', 'cx:2', 'ops', 'silent', 'codex', 'dev', 'stopped', NULL, NULL, '2025-01-04T00:00:00Z');"));
}

QStringList reseedDecisions(TempDatabase& t)
{
    t.engineExec(QStringLiteral("DELETE FROM work_decision;"));
    t.engineExec(QStringLiteral(
        "INSERT INTO work_decision(id, context_id, module, title, status, proposal, rationale, risk, decided_by, "
        "updated_at) VALUES"
        "('d:high', 'cx:1', 'ops', 'h', 'proposed', 'p', 'r', 'high', NULL, '2025-01-09T00:00:00Z'),"
        "('d:money', 'cx:1', 'ops', 'm', 'proposed', 'p', 'r', 'money', NULL, '2025-01-01T00:00:00Z'),"
        "('d:cred', NULL, 'dev', 'c', 'proposed', 'p', 'r', 'credential', NULL, '2025-01-02T00:00:00Z'),"
        "('d:other', 'cx:2', 'ops', 'o', 'proposed', 'p', 'r', 'odd', NULL, '2025-01-03T00:00:00Z'),"
        "('d:money2', 'cx:2', 'ops', 'm2', 'proposed', 'p', 'r', 'money', NULL, '2025-01-05T00:00:00Z'),"
        "('d:done', 'cx:2', 'ops', 'x', 'approved', 'p', 'r', 'money', 'Remy', '2025-01-05T00:00:00Z');"));
    return { "d:money2", "d:money", "d:cred", "d:high", "d:other" };
}

const QString nowIso = QStringLiteral("2026-01-31T09:05:00Z");

void setNow(LocalDB& db, const QString& iso)
{
    const qint64 ms = QDateTime::fromString(iso, Qt::ISODate).toMSecsSinceEpoch();
    db.setClock([ms] { return ms; });
}

template<class Row> QStringList ids(const QList<Row>& rows)
{
    QStringList values;
    for (const Row& row : rows)
        values << row.id;
    return values;
}

int count(LocalDB& db, const QString& table)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(";")).value_or(QString()).toInt();
}

void addContexts(TempDatabase& t)
{
    t.engineExec(QStringLiteral("INSERT INTO work_context(id, module, slug, title, updated_at) VALUES"
                                "('cx:1', 'ops', 'one', 'One', '2025-01-01T00:00:00Z'),"
                                "('cx:2', 'ops', 'two', 'Two', '2025-01-01T00:00:00Z');"));
}

const QStringList workTables { "work_context", "work_item",  "work_decision", "work_evidence",
                               "work_session", "work_agent", "work_memory",   "work_message" };
} // namespace

class TestWorkQueries final : public QObject
{
    Q_OBJECT

private slots:
    void readersOrderAndFilterTheWorkTables()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        seedWork(t);

        // The module is asked in lower case; rows stored with capitals are not found.
        const QList<WorkItemRecord> items = WorkQueries(db).fetchWorkItems(QStringLiteral("OPS"), std::nullopt, 50);
        QCOMPARE(column(items, &WorkItemRecord::id),
                 (QStringList { "it:high", "it:normal", "it:urgent", "it:low", "it:null", "it:loose" }));
        QCOMPARE(items.last().contextId, QString());
        QCOMPARE(column(WorkQueries(db).fetchWorkItems(QStringLiteral("ops"), QStringLiteral("cx:2"), 50),
                        &WorkItemRecord::id),
                 (QStringList { "it:normal" }));
        QCOMPARE(WorkQueries(db).fetchWorkItems(QStringLiteral("ops"), std::nullopt, 2).size(), 2);

        const QList<WorkContextRow> contexts = WorkQueries(db).fetchWorkContexts(QStringLiteral("Ops"), 10);
        QCOMPARE(column(contexts, &WorkContextRow::id), (QStringList { "cx:2", "cx:1" }));
        // cx:1: high, low and caps are open, urgent is done, a NULL status is not open; one of two sessions runs.
        const WorkContextRow& one = contexts[1];
        QCOMPARE(one.openItems, 3);
        QCOMPARE(one.liveSessions, 1);
        QCOMPARE(one.liveAgents, 1);
        QCOMPARE(one.externalRef, QStringLiteral("gh:1"));
        QCOMPARE(contexts[0].subtitle, QString());
        QCOMPARE(contexts[0].liveSessions, 1);
        QCOMPARE(contexts[0].liveAgents, 0);

        QCOMPARE(column(WorkQueries(db).fetchWorkAgents(QStringLiteral("ops"), std::nullopt, 10), &WorkAgentRecord::id),
                 (QStringList { "ag:silent", "ag:live", "ag:idle" }));
        QCOMPARE(column(WorkQueries(db).fetchWorkAgents(QStringLiteral("ops"), QStringLiteral("cx:1"), 10),
                        &WorkAgentRecord::id),
                 (QStringList { "ag:live", "ag:idle" }));
        // Live agents of every module first, each group by latest heartbeat, no heartbeat last.
        const QList<WorkAgentRecord> roster = WorkQueries(db).fetchRosterAgents(10);
        QCOMPARE(column(roster, &WorkAgentRecord::id), (QStringList { "ag:run", "ag:live", "ag:idle", "ag:silent" }));
        QCOMPARE(roster.last().currentTask, QString());
        QCOMPARE(roster.last().heartbeatAt, QString());

        t.engineExec(QStringLiteral(
            "INSERT INTO work_evidence(id, context_id, module, kind, title, source, uri, summary, created_at) VALUES"
            "('ev:1', 'cx:1', 'ops', 'log', 'a', 's', 'u', 'x', '2025-01-01T00:00:00Z'),"
            "('ev:2', 'cx:2', 'ops', 'log', 'b', 's', 'u', 'x', '2025-01-02T00:00:00Z');"));
        QCOMPARE(
            column(WorkQueries(db).fetchWorkEvidence(QStringLiteral("ops"), std::nullopt, 10), &WorkEvidenceRecord::id),
            (QStringList { "ev:2", "ev:1" }));

        const QStringList pending = reseedDecisions(t);
        QCOMPARE(column(WorkQueries(db).fetchPendingWorkDecisions(10), &WorkDecisionRecord::id), pending);
        QCOMPARE(WorkQueries(db).fetchPendingWorkDecisions(10).value(0).decidedBy, QString());
    }

    // A row whose time SQLite cannot read (text an agent wrote, a blank) is no newer than the dated ones: it lists
    // after them, so an undated context neither heads the rail and the figures nor receives the work filed in the
    // newest context, and undated evidence, agents and decisions do not head their lists.
    // A word is found inside other words, in any letter case, in any searched field, and nowhere else: the rows
    // another program wrote are read on the worker's own connection as on the application's.
    void wordSearchFindsAWordInAnySearchedField_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("found");
        QTest::newRow("capitals") << "task"
                                  << "Monthly INVOICE"
                                  << ""
                                  << ""
                                  << "" << true;
        QTest::newRow("inside a word") << "task"
                                       << "payroll run"
                                       << ""
                                       << ""
                                       << "" << true;
        QTest::newRow("after other letters") << "task"
                                             << "Über-Payment"
                                             << ""
                                             << ""
                                             << "" << true;
        QTest::newRow("summary") << "task"
                                 << "Hire"
                                 << "Billing"
                                 << ""
                                 << "" << true;
        QTest::newRow("kind") << "Finance"
                              << "Hire"
                              << ""
                              << ""
                              << "" << true;
        QTest::newRow("owner") << "task"
                               << "Hire"
                               << ""
                               << "vendor desk"
                               << "" << true;
        QTest::newRow("none") << "task"
                              << "Hire a designer"
                              << ""
                              << "Remy"
                              << "" << false;
        QTest::newRow("only in the source") << "task"
                                            << "Hire"
                                            << ""
                                            << ""
                                            << "invoice-bot" << false;
        QTest::newRow("halves in two fields") << "task"
                                              << "bil"
                                              << "l"
                                              << ""
                                              << "" << false;
    }

    void wordSearchFindsAWordInAnySearchedField()
    {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QString, summary);
        QFETCH(QString, owner);
        QFETCH(QString, source);
        QFETCH(bool, found);
        TempDatabase t;
        QVERIFY(t.engineExec(QStringLiteral("INSERT INTO work_item(id, module, kind, title, status, priority, owner, "
                                            "source, summary, updated_at) VALUES('i', 'ops', '%1', '%2', 'open', "
                                            "'high', '%3', '%4', '%5', '2025-01-01T00:00:00Z'), ('dev', 'dev', "
                                            "'invoice', 'x', 'open', 'high', '', '', '', '2025-01-01T00:00:00Z');")
                                 .arg(kind, title, owner, source, summary)));
        const QStringList words { QStringLiteral("invoice"), QStringLiteral("bill"), QStringLiteral("pay"),
                                  QStringLiteral("vendor"), QStringLiteral("finance") };
        LocalDB worker(t.path(), LocalDB::Schema::Skip);
        for (LocalDB* db : { &t.db(), &worker }) {
            WorkQueries work(*db);
            QCOMPARE(ids(work.fetchWorkItemsWithWords(QStringLiteral("OPS"), words, 10)),
                     found ? QStringList { QStringLiteral("i") } : QStringList());
            QCOMPARE(work.countWorkWithWords(QStringLiteral("ops"), words).items, found ? 1 : 0);
        }
        QVERIFY(WorkQueries(t.db()).fetchWorkItemsWithWords(QStringLiteral("ops"), {}, 10).isEmpty());
    }

    // A search field's text is found in the query, in any letter case as the screens lower-case it, within one field
    // of those searched and nowhere else, and counted past the list's limit: 250 newer rows that do not hold it come
    // first. The rows another program wrote are read on the worker's own connection as on the application's.
    void searchFindsTheTextWithinOneSearchedField_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("holds");
        QTest::newRow("title, capitals") << u"title"_s << u"Nightly SYNC a"_s << u"sync a"_s << true;
        QTest::newRow("accented capitals") << u"title"_s << u"ÉTÉ report"_s << u"été"_s << true;
        QTest::newRow("status") << u"status"_s << u"Waiting-Review"_s << u"waiting"_s << true;
        QTest::newRow("owner") << u"owner"_s << u"Zed Desk"_s << u"zed"_s << true;
        QTest::newRow("summary") << u"summary"_s << u"Pays the vendor"_s << u"pays the"_s << true;
        QTest::newRow("another accent") << u"title"_s << u"ete report"_s << u"été"_s << false;
        QTest::newRow("source") << u"source"_s << u"zed-bot"_s << u"zed"_s << true;
    }

    void searchFindsTheTextWithinOneSearchedField()
    {
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QString, search);
        QFETCH(bool, holds);
        TempDatabase t;
        QVERIFY(t.engineExec(
            u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 250) "
            "INSERT INTO work_item(id, module, kind, title, status, priority, owner, source, summary, updated_at) "
            "SELECT 'other' || i, 'jex', 'flow', 'Other ' || i, 'open', 'high', 'Remy', 'agent', NULL, "
            "strftime('%Y-%m-%dT%H:%M:%SZ', 1800000000 - i * 60, 'unixepoch') FROM n;"
            "INSERT INTO work_agent(id, module, name, tool, role, status, current_task, updated_at) "
            "SELECT id, module, title, 'codex', NULL, status, summary, updated_at FROM work_item;"
            "INSERT INTO work_evidence(id, module, kind, title, source, uri, summary, created_at) "
            "SELECT id, module, kind, title, source, NULL, summary, updated_at FROM work_item;"
            "INSERT INTO work_item(id, module, kind, title, status, priority, owner, source, summary, updated_at) "
            "VALUES('old', 'jex', 'flow', 'Old', 'open', 'low', '', '', '', '2001-01-01T00:00:00Z');"_s));
        QVERIFY(t.engineExec(u"UPDATE work_item SET %1='%2' WHERE id='old';"_s.arg(column, value)));
        const QStringList words { u"flow"_s };
        // Each table looks through its own fields: an item's source is not one of them, nor is the owner an evidence
        // row takes nothing from.
        const bool found = holds && column != u"source"_s;
        const QStringList expected = found ? QStringList { u"old"_s } : QStringList();
        LocalDB worker(t.path(), LocalDB::Schema::Skip);
        for (LocalDB* db : { &t.db(), &worker }) {
            WorkQueries work(*db);
            QCOMPARE(ids(work.fetchWorkItemsWithWords(u"jex"_s, words, 200, WorkQueries::ItemOwner::Searched, search)),
                     expected);
            QCOMPARE(work.countWorkItemsWithWords(u"jex"_s, words, WorkQueries::ItemOwner::Searched, search).first,
                     found ? 1 : 0);
        }
        // The agent and the evidence take the item's fields into theirs: the agent its owner as role and its summary
        // as current task, the evidence its status as uri.
        t.engineExec(u"INSERT INTO work_agent(id, module, name, tool, role, status, current_task, updated_at) "
                     "SELECT id, module, title, 'codex', owner, status, summary, updated_at FROM work_item "
                     "WHERE id='old';"
                     "INSERT INTO work_evidence(id, module, kind, title, source, uri, summary, created_at) "
                     "SELECT id, module, kind, title, source, status, summary, updated_at FROM work_item "
                     "WHERE id='old';"_s);
        WorkQueries work(worker);
        const bool agentFinds = holds && column != u"source"_s;
        const bool evidenceFinds = holds && column != u"owner"_s;
        QCOMPARE(ids(work.fetchWorkAgents(u"jex"_s, std::nullopt, 200, search)),
                 agentFinds ? QStringList { u"old"_s } : QStringList());
        QCOMPARE(work.countWorkAgents(u"jex"_s, std::nullopt, search).first, agentFinds ? 1 : 0);
        QCOMPARE(ids(work.fetchWorkEvidence(u"jex"_s, std::nullopt, 200, search)),
                 evidenceFinds ? QStringList { u"old"_s } : QStringList());
        QCOMPARE(work.countWorkEvidence(u"jex"_s, std::nullopt, search), evidenceFinds ? 1 : 0);
        // Without a search every row counts.
        QCOMPARE(work.countWorkAgents(u"jex"_s, std::nullopt).first, 251);
    }

    void undatedRowsListAfterTheDatedOnes()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        QVERIFY(t.engineExec(QStringLiteral(
            "INSERT INTO work_context(id, module, slug, updated_at) VALUES ('c:text', 'cx', 'a', 'garbage'),"
            "('c:blank', 'cx', 'b', ''), ('c:new', 'cx', 'c', '2026-01-02T00:00:00Z'),"
            "('c:old', 'cx', 'd', '2025-01-01T00:00:00Z');"
            "INSERT INTO work_evidence(id, module, created_at) VALUES ('e:text', 'cx', 'yesterday'),"
            "('e:new', 'cx', '2026-01-02T00:00:00Z');"
            "INSERT INTO work_agent(id, module, name, tool, updated_at) VALUES ('a:text', 'cx', 'A', 't', 'soon'),"
            "('a:new', 'cx', 'B', 't', '2026-01-02T00:00:00Z');"
            "INSERT INTO work_decision(id, module, risk, updated_at) VALUES ('d:text', 'cx', 'money', 'later'),"
            "('d:new', 'cx', 'money', '2026-01-02T00:00:00Z');")));
        WorkQueries work(db);
        QCOMPARE(column(work.fetchWorkContexts(QStringLiteral("cx"), 10), &WorkContextRow::id),
                 (QStringList { "c:new", "c:old", "c:text", "c:blank" }));
        QCOMPARE(work.latestWorkContextId(QStringLiteral("cx")), std::optional(QStringLiteral("c:new")));
        QCOMPARE(column(work.fetchWorkEvidence(QStringLiteral("cx"), std::nullopt, 10), &WorkEvidenceRecord::id),
                 (QStringList { "e:new", "e:text" }));
        QCOMPARE(column(work.fetchWorkAgents(QStringLiteral("cx"), std::nullopt, 10), &WorkAgentRecord::id),
                 (QStringList { "a:new", "a:text" }));
        QCOMPARE(column(work.fetchWorkDecisions(QStringLiteral("cx"), std::nullopt, 10), &WorkDecisionRecord::id),
                 (QStringList { "d:new", "d:text" }));
    }

    void decidingAProposedDecision_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("shown"); // the status the caller's row showed
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("storedStatus"); // of d:high afterwards
        QTest::addColumn<QString>("doneStatus"); // of d:done, approved before

        QTest::newRow("approve") << "d:high"
                                 << "proposed"
                                 << "approved"
                                 << "changed"
                                 << "approved"
                                 << "approved";
        QTest::newRow("padded id and status") << " d:high\n"
                                              << "proposed"
                                              << "\trejected "
                                              << "changed"
                                              << "rejected"
                                              << "approved";
        QTest::newRow("blank id") << " \n"
                                  << "proposed"
                                  << "approved"
                                  << "gone"
                                  << "proposed"
                                  << "approved";
        QTest::newRow("blank status") << "d:high"
                                      << "proposed"
                                      << "  "
                                      << "failed"
                                      << "proposed"
                                      << "approved";
        QTest::newRow("unknown id") << "d:none"
                                    << "proposed"
                                    << "approved"
                                    << "gone"
                                    << "proposed"
                                    << "approved";
        // A decision is a status record: it can be decided again, or sent back to proposed, from what was shown.
        QTest::newRow("decided again") << "d:done"
                                       << "approved"
                                       << "rejected"
                                       << "changed"
                                       << "proposed"
                                       << "rejected";
        QTest::newRow("back to proposed") << "d:done"
                                          << "approved"
                                          << "proposed"
                                          << "changed"
                                          << "proposed"
                                          << "proposed";
        // A row shown before another writer decided it acts on nothing: no second write, no overturned verdict.
        QTest::newRow("stale row decided elsewhere") << "d:done"
                                                     << "proposed"
                                                     << "rejected"
                                                     << "moved"
                                                     << "proposed"
                                                     << "approved";
        QTest::newRow("shown status compared as stored") << "d:high"
                                                         << "PROPOSED"
                                                         << "approved"
                                                         << "moved"
                                                         << "proposed"
                                                         << "approved";
    }

    void decidingAProposedDecision()
    {
        QFETCH(QString, id);
        QFETCH(QString, shown);
        QFETCH(QString, status);
        QFETCH(QString, outcome);
        QFETCH(QString, storedStatus);
        QFETCH(QString, doneStatus);

        TempDatabase t;
        LocalDB& db = t.db();
        seedWork(t);
        reseedDecisions(t);
        db.setClock([] { return qint64(1738314300000); }); // 2025-01-31T09:05:00Z
        const Result<WorkStatusChange> change
            = WorkQueries(db).updateWorkDecisionStatus(id, shown, status, QStringLiteral("Remy"));
        const QString got = !change.ok()           ? QStringLiteral("failed")
            : *change == WorkStatusChange::Changed ? QStringLiteral("changed")
            : *change == WorkStatusChange::Moved   ? QStringLiteral("moved")
                                                   : QStringLiteral("gone");
        QCOMPARE(got, outcome);
        QCOMPARE(db.scalar(QStringLiteral("SELECT status FROM work_decision WHERE id='d:high';")), storedStatus);
        QCOMPARE(db.scalar(QStringLiteral("SELECT status FROM work_decision WHERE id='d:done';")), doneStatus);
        if (outcome == QLatin1String("changed")) {
            const QString decidedId = id.trimmed();
            QCOMPARE(db.scalar(QStringLiteral("SELECT decided_by || ' ' || updated_at FROM work_decision "
                                              "WHERE id=?;"),
                               { decidedId }),
                     QStringLiteral("Remy 2025-01-31T09:05:00Z"));
            // The decision's context moves to the top of its module's list.
            QCOMPARE(WorkQueries(db).fetchWorkContexts(QStringLiteral("ops"), 10).value(0).id,
                     decidedId == QLatin1String("d:high") ? QStringLiteral("cx:1") : QStringLiteral("cx:2"));
        } else {
            QCOMPARE(WorkQueries(db).fetchWorkContexts(QStringLiteral("ops"), 10).value(0).id, QStringLiteral("cx:2"));
        }
    }

    // Another connection holding the write lock makes a status change fail with the database's reason, not look
    // like a row that is gone.
    void busyDatabaseFailsAStatusChange()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        seedWork(t);
        reseedDecisions(t);
        db.setBusyTimeout(50);
        QVERIFY(t.engineExec(QStringLiteral("BEGIN IMMEDIATE;")));
        const Result<WorkStatusChange> change = WorkQueries(db).updateWorkDecisionStatus(
            QStringLiteral("d:high"), QStringLiteral("proposed"), QStringLiteral("approved"), QStringLiteral("Remy"));
        QVERIFY(t.engineExec(QStringLiteral("ROLLBACK;")));
        QVERIFY(!change.ok());
        QVERIFY2(change.error().startsWith(QStringLiteral("Deciding the decision failed: database is locked")),
                 qPrintable(change.error()));
    }

    // The work tables come from the ops schema file and other processes; without them every reader is empty.
    void missingWorkTablesGiveEmptyResults()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        seedWork(t);
        reseedDecisions(t);
        // Only the context table left: its counting subqueries cannot run.
        t.engineExec(QStringLiteral("DROP TABLE work_item;"));
        QVERIFY(WorkQueries(db).fetchWorkContexts(QStringLiteral("ops"), 10).isEmpty());
        for (const char* table : { "work_context", "work_session", "work_agent", "work_evidence", "work_decision" })
            t.engineExec(QStringLiteral("DROP TABLE %1;").arg(QLatin1String(table)));

        QVERIFY(WorkQueries(db).fetchWorkItems(QStringLiteral("ops"), std::nullopt, 10).isEmpty());
        QVERIFY(WorkQueries(db).fetchWorkAgents(QStringLiteral("ops"), std::nullopt, 10).isEmpty());
        QVERIFY(WorkQueries(db).fetchWorkEvidence(QStringLiteral("ops"), std::nullopt, 10).isEmpty());
        QVERIFY(WorkQueries(db).fetchRosterAgents(10).isEmpty());
        QVERIFY(WorkQueries(db).fetchPendingWorkDecisions(10).isEmpty());
        QVERIFY(WorkQueries(db)
                    .updateWorkDecisionStatus(QStringLiteral("d:high"), QStringLiteral("proposed"),
                                              QStringLiteral("approved"), QStringLiteral("Remy"))
                    .error()
                    .endsWith(QStringLiteral("the work_decision table is missing")));
    }

    void shortApprovalPrefix_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("two prefixes and a uuid") << "dec:ui:3f2504e0-4f89-11d3-9a0c-0305e82c3301"
                                                 << "dec:ui:3f2504";
        QTest::newRow("no colon") << "3f2504e0-4f89-11d3-9a0c"
                                  << "3f2504e0-4f89-";
        QTest::newRow("short last piece") << "a:b:short"
                                          << "a:b:short";
        QTest::newRow("seven characters") << "x:abcdefg"
                                          << "x:abcdef";
        QTest::newRow("empty pieces kept") << "::abcdefgh"
                                           << "::abcdef";
        QTest::newRow("short id") << "abc"
                                  << "abc";
    }

    void shortApprovalPrefix()
    {
        QFETCH(QString, id);
        QFETCH(QString, prefix);
        WorkDecisionRecord decision;
        decision.id = id;
        QCOMPARE(decision.shortApprovalPrefix(), prefix);
    }

    void syncHealthInSourceOrder()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        t.engineExec(QStringLiteral(
            "INSERT INTO sync_health(source, status, last_started_at, last_finished_at, cursor, counts_json, "
            "last_error, updated_at) VALUES"
            "('zeta', 'ok', 1, 2, 3, '{\"n\":1}', 'boom', 1),"
            "('pavonet_ingest', 'ok', 1, 2, 3, '{}', NULL, 1),"
            "('inbox', 'running', 5, 6, 7, '{}', NULL, 1),"
            "('bootstrap', 'ok', 1, 2, 3, '{}', NULL, 1);"));
        t.engineExec(QStringLiteral("INSERT INTO sync_health(source, status, updated_at) VALUES('crm', 'idle', 1);"));
        const QList<SyncHealthRow> rows = WorkQueries(db).fetchSyncHealthRows();
        QCOMPARE(column(rows, &SyncHealthRow::source),
                 (QStringList { "bootstrap", "inbox", "crm", "pavonet_ingest", "zeta" }));
        QCOMPARE(rows[1], (SyncHealthRow { "inbox", "running", 5, 6, 7, "{}", "" }));
        QCOMPARE(rows[2], (SyncHealthRow { "crm", "idle", 0, 0, 0, "{}", "" }));
        QCOMPARE(rows[4].lastError, QStringLiteral("boom"));
    }

    void readersMatchTheModuleInLowerCaseAndTheContext()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        t.engineExec(
            QStringLiteral("INSERT INTO work_session(id, context_id, module, purpose, owner, tool, status, "
                           "heartbeat_at, updated_at) VALUES"
                           "('s:old', 'cx:1', 'ops', 'p', 'o', 'codex', 'live', NULL, '2026-01-01T00:00:00Z'),"
                           "('s:new', 'cx:2', 'ops', 'p', 'o', 'codex', 'live', 'h', '2026-01-03T00:00:00Z'),"
                           "('s:none', NULL, 'ops', 'p', 'o', 'codex', 'live', 'h', '2026-01-02T00:00:00Z'),"
                           "('s:dev', 'cx:1', 'dev', 'p', 'o', 'codex', 'live', 'h', '2026-01-09T00:00:00Z');"));

        QCOMPARE(ids(WorkQueries(db).fetchWorkSessions(QStringLiteral("Ops"), std::nullopt, 10)),
                 (QStringList { "s:new", "s:none", "s:old" }));
        QCOMPARE(ids(WorkQueries(db).fetchWorkSessions(QStringLiteral("ops"), std::nullopt, 2)),
                 (QStringList { "s:new", "s:none" }));
        const QList<WorkSessionRecord> one
            = WorkQueries(db).fetchWorkSessions(QStringLiteral("OPS"), QStringLiteral("cx:1"), 10);
        QCOMPARE(one, (QList<WorkSessionRecord> { { "s:old", "cx:1", "ops", "p", "o", "codex", "live", "" } }));
        QCOMPARE(WorkQueries(db).fetchWorkSessions(QStringLiteral("ops"), std::nullopt, 10).at(1).contextId, QString());
    }

    void decisionsComeRiskiestFirstThenNewest()
    {
        TempDatabase t;
        t.engineExec(
            QStringLiteral("INSERT INTO work_decision(id, context_id, module, title, status, risk, updated_at) VALUES"
                           "('d:high', 'cx:1', 'ops', 't', 'proposed', 'high', '2026-01-09T00:00:00Z'),"
                           "('d:other', 'cx:1', 'ops', 't', 'approved', 'odd', '2026-01-10T00:00:00Z'),"
                           "('d:money-old', NULL, 'ops', 't', 'proposed', 'money', '2026-01-01T00:00:00Z'),"
                           "('d:cred', 'cx:1', 'ops', 't', 'rejected', 'credential', '2026-01-02T00:00:00Z'),"
                           "('d:money-new', 'cx:2', 'ops', 't', 'proposed', 'money', '2026-01-05T00:00:00Z'),"
                           "('d:ext', 'cx:2', 'ops', 't', 'proposed', 'external', '2026-01-03T00:00:00Z');"));

        QCOMPARE(ids(WorkQueries(t.db()).fetchWorkDecisions(QStringLiteral("ops"), std::nullopt, 10)),
                 (QStringList { "d:money-new", "d:money-old", "d:cred", "d:ext", "d:high", "d:other" }));
        QCOMPARE(ids(WorkQueries(t.db()).fetchWorkDecisions(QStringLiteral("ops"), QStringLiteral("cx:1"), 10)),
                 (QStringList { "d:cred", "d:high", "d:other" }));
    }

    void waitingRowsAreNeverLeftOutForSettledOnes_data()
    {
        QTest::addColumn<QString>("context"); // empty: the whole module
        QTest::addColumn<QStringList>("decisions");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("a context") << "cx:1" << QStringList { "d:a8", "d:a7", "d:p3", "d:p2", "d:p1" }
                                   << QStringList { "i:c", "i:d8", "i:d7", "i:o2", "i:o1" };
        // Here a proposed decision and an open item of another context take the places of settled ones.
        QTest::newRow("the whole module") << "" << QStringList { "d:a8", "d:p3", "d:p2", "d:p1", "d:elsewhere" }
                                          << QStringList { "i:c", "i:d8", "i:o2", "i:o1", "i:elsewhere" };
    }

    // A queue stops at its limit: a row still waiting (a proposed decision, an open item) is never left out for a
    // settled one of higher rank, settled rows fill what is left, and the rows kept come in the list's order.
    void waitingRowsAreNeverLeftOutForSettledOnes()
    {
        QFETCH(QString, context);
        QFETCH(QStringList, decisions);
        QFETCH(QStringList, items);
        TempDatabase t;
        t.engineExec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 8)\n"
            "INSERT INTO work_decision(id, context_id, module, title, status, risk, updated_at)\n"
            "SELECT 'd:a' || i, 'cx:1', 'ops', 't', 'approved', 'money', '2026-01-0' || i || 'T00:00:00Z' FROM n;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 8)\n"
            "INSERT INTO work_item(id, context_id, module, kind, title, status, priority, updated_at)\n"
            "SELECT 'i:d' || i, 'cx:1', 'ops', 'task', 't', 'done', 'high', '2026-01-0' || i || 'T00:00:00Z' FROM n;"
            "INSERT INTO work_decision(id, context_id, module, title, status, risk, updated_at) VALUES"
            "('d:p1', 'cx:1', 'ops', 't', 'proposed', 'odd', '2025-01-01T00:00:00Z'),"
            "('d:p2', 'cx:1', 'ops', 't', 'proposed', 'odd', '2025-01-02T00:00:00Z'),"
            "('d:p3', 'cx:1', 'ops', 't', 'Proposed', 'high', '2025-01-01T00:00:00Z'),"
            "('d:elsewhere', 'cx:2', 'ops', 't', 'proposed', 'low', '2024-01-01T00:00:00Z'),"
            "('d:dev', 'cx:1', 'dev', 't', 'proposed', 'money', '2025-01-01T00:00:00Z');"
            "INSERT INTO work_item(id, context_id, module, kind, title, status, priority, updated_at) VALUES"
            "('i:o1', 'cx:1', 'ops', 'task', 't', 'open', 'normal', '2025-01-01T00:00:00Z'),"
            "('i:o2', 'cx:1', 'ops', 'task', 't', 'Review', 'normal', '2025-01-02T00:00:00Z'),"
            "('i:c', 'cx:1', 'ops', 'task', 't', 'Closed', 'high', '2027-01-01T00:00:00Z'),"
            "('i:elsewhere', 'cx:2', 'ops', 'task', 't', 'open', 'low', '2025-01-01T00:00:00Z'),"
            "('i:dev', 'cx:1', 'dev', 'task', 't', 'open', 'high', '2025-01-01T00:00:00Z');"));
        WorkQueries work(t.db());
        const std::optional<QString> scope = context.isEmpty() ? std::nullopt : std::optional(context);
        const QStringList closed { "done", "closed", "rejected" };
        QCOMPARE(ids(work.fetchWorkDecisionQueue(QStringLiteral("ops"), scope, 5)), decisions);
        QCOMPARE(ids(work.fetchWorkItemQueue(QStringLiteral("ops"), scope, closed, 5)), items);
        // Waiting rows enough for the limit: no settled one.
        QCOMPARE(ids(work.fetchWorkDecisionQueue(QStringLiteral("ops"), scope, 1)), QStringList { "d:p3" });
        QCOMPARE(ids(work.fetchWorkItemQueue(QStringLiteral("ops"), scope, closed, 1)), QStringList { "i:o2" });
        // Without a limit in the way, the queues hold every row, as the plain lists do.
        QCOMPARE(ids(work.fetchWorkDecisionQueue(QStringLiteral("ops"), scope, 50)),
                 ids(work.fetchWorkDecisions(QStringLiteral("ops"), scope, 50)));
        QCOMPARE(ids(work.fetchWorkItemQueue(QStringLiteral("ops"), scope, closed, 50)),
                 ids(work.fetchWorkItems(QStringLiteral("ops"), scope, 50)));

        // The module's rows that its counts count, however many settled rows rank above them.
        QCOMPARE(ids(work.fetchWorkDecisionsOfStatus(QStringLiteral("ops"), QStringLiteral("proposed"), 3)),
                 (QStringList { "d:p2", "d:p1", "d:elsewhere" }));
        QCOMPARE(work.countWorkDecisions(QStringLiteral("ops"), QStringLiteral("proposed")), 3);
        QCOMPARE(ids(work.fetchWorkItemsExcept(QStringLiteral("OPS"), closed, 3)),
                 (QStringList { "i:o2", "i:o1", "i:elsewhere" }));
        QCOMPARE(work.countWorkItemsExcept(QStringLiteral("OPS"), closed), 3);
    }

    void memoryComesProposedThenApprovedThenTheRest()
    {
        TempDatabase t;
        t.engineExec(QStringLiteral(
            "INSERT INTO work_memory(id, context_id, module, kind, body, status, confidence, updated_at) VALUES"
            "('m:rejected', 'cx:1', 'ops', 'fact', 'b', 'rejected', '0.9', '2026-01-09T00:00:00Z'),"
            "('m:approved', 'cx:1', 'ops', 'fact', 'b', 'approved', '0.9', '2026-01-08T00:00:00Z'),"
            "('m:proposed-old', 'cx:1', 'ops', 'fact', 'b', 'proposed', '0.9', '2026-01-01T00:00:00Z'),"
            "('m:proposed-new', 'cx:1', 'ops', 'fact', 'b', 'proposed', 0.5, '2026-01-02T00:00:00Z');"));

        const QList<WorkMemoryRecord> memory
            = WorkQueries(t.db()).fetchWorkMemory(QStringLiteral("ops"), std::nullopt, 10);
        QCOMPARE(ids(memory), (QStringList { "m:proposed-new", "m:proposed-old", "m:approved", "m:rejected" }));
        QCOMPARE(memory.first().confidence, QStringLiteral("0.5"));
    }

    // A chat shows its latest messages, so a long one must not be cut to its oldest.
    void messagesAreTheNewestShownOldestFirst()
    {
        TempDatabase t;
        t.engineExec(QStringLiteral(
            "INSERT INTO work_message(id, context_id, module, speaker, role, kind, body, status, created_at) VALUES"
            "('w:1', 'cx:1', 'ops', 's', 'user', 'message', 'one', 'posted', '2026-01-01T00:00:00Z'),"
            "('w:2', 'cx:1', 'ops', 's', 'user', 'message', 'two', 'posted', '2026-01-02T00:00:00Z'),"
            "('w:3a', 'cx:1', 'ops', 's', 'user', 'message', 'three', 'posted', '2026-01-03T00:00:00Z'),"
            "('w:3b', NULL, 'ops', 's', 'user', 'message', 'same second', 'posted', '2026-01-03T00:00:00Z'),"
            "('w:dev', 'cx:1', 'dev', 's', 'user', 'message', 'dev', 'posted', '2026-01-09T00:00:00Z');"));

        QCOMPARE(ids(WorkQueries(t.db()).fetchWorkMessages(QStringLiteral("Ops"), std::nullopt, 3)),
                 (QStringList { "w:2", "w:3a", "w:3b" }));
        QCOMPARE(ids(WorkQueries(t.db()).fetchWorkMessages(QStringLiteral("ops"), QStringLiteral("cx:1"), 10)),
                 (QStringList { "w:1", "w:2", "w:3a" }));
    }

    void insertedMessageIsStoredPostedAndReadBack()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        setNow(db, nowIso);

        const Result<WorkMessageRecord> message = WorkQueries(db).insertWorkMessage(
            QStringLiteral("Ops"), std::nullopt, QStringLiteral(" Pavonet "), QStringLiteral("system"),
            QStringLiteral("message"), QStringLiteral("\n Hello \t"));
        QVERIFY(message.ok());
        QVERIFY(QRegularExpression(QStringLiteral("^msg:swift:[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}$"))
                    .match(message->id)
                    .hasMatch());
        QCOMPARE(*message,
                 (WorkMessageRecord { message->id, "", "ops", " Pavonet ", "system", "message", "Hello", "posted",
                                      nowIso }));
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT (context_id IS NULL) || (session_id IS NULL) || "
                                               "(agent_id IS NULL) || metadata_json FROM work_message;")),
                 QStringLiteral("111{}"));
        QCOMPARE(ids(WorkQueries(db).fetchWorkMessages(QStringLiteral("ops"), std::nullopt, 10)),
                 QStringList { message->id });

        // An empty context is a value of its own, stored as given.
        QVERIFY(
            WorkQueries(db).insertWorkMessage(QStringLiteral("ops"), QString(), {}, {}, {}, QStringLiteral("x")).ok());
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT COUNT(*) FROM work_message WHERE context_id='';")),
                 QStringLiteral("1"));

        QCOMPARE(WorkQueries(db)
                     .insertWorkMessage(QStringLiteral("ops"), std::nullopt, {}, {}, {}, QStringLiteral(" \n\t "))
                     .error(),
                 QStringLiteral("Posting the message failed: the message is blank"));
        QCOMPARE(count(db, QStringLiteral("work_message")), 2);
    }

    void insertedMessageComesBackInALongChat()
    {
        TempDatabase t;
        QString values;
        for (int i = 0; i < 200; ++i)
            values += QStringLiteral("%1('old:%2', 'cx:1', 'ops', 'b', '2025-01-01T00:00:00Z')")
                          .arg(i ? QStringLiteral(",") : QString())
                          .arg(i);
        t.engineExec(QStringLiteral("INSERT INTO work_message(id, context_id, module, body, created_at) VALUES ")
                     + values + QStringLiteral(";"));
        const Result<WorkMessageRecord> message = WorkQueries(t.db()).insertWorkMessage(
            QStringLiteral("ops"), QStringLiteral("cx:1"), {}, {}, {}, QStringLiteral("latest"));
        QVERIFY(message.ok());
        QCOMPARE(message->body, QStringLiteral("latest"));
    }

    void itemStatusIsTrimmedAndMovesItsContext()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        addContexts(t);
        t.engineExec(QStringLiteral("INSERT INTO work_item(id, context_id, module, status, updated_at) VALUES"
                                    "('it:1', 'cx:1', 'ops', 'open', '2025-01-01T00:00:00Z');"));
        setNow(db, nowIso);

        QVERIFY(WorkQueries(db).updateWorkItemStatus(QStringLiteral(" it:1\n"), QStringLiteral("open"),
                                                     QStringLiteral("\tdone "))
                == WorkStatusChange::Changed);
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT status || '|' || updated_at FROM work_item;")),
                 QString(QStringLiteral("done|") + nowIso));
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT group_concat(id || '=' || updated_at, ' ') FROM work_context "
                                               "ORDER BY id;")),
                 QStringLiteral("cx:1=2026-01-31T09:05:00Z cx:2=2025-01-01T00:00:00Z"));

        // Nothing to change is not a success.
        const QString open = QStringLiteral("open");
        QVERIFY(WorkQueries(db).updateWorkItemStatus(QStringLiteral("it:none"), open, QStringLiteral("done"))
                == WorkStatusChange::Gone);
        QVERIFY(WorkQueries(db).updateWorkItemStatus(QStringLiteral(" "), open, QStringLiteral("done"))
                == WorkStatusChange::Gone);
        QVERIFY(!WorkQueries(db).updateWorkItemStatus(QStringLiteral("it:1"), open, QStringLiteral("\n")).ok());
        // A second press on the row that still shows "open" writes nothing.
        QVERIFY(WorkQueries(db).updateWorkItemStatus(QStringLiteral("it:1"), open, QStringLiteral("done"))
                == WorkStatusChange::Moved);
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT status FROM work_item;")), QStringLiteral("done"));
    }

    void memoryIsVerifiedExactlyWhileApproved_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("verifiedAt");
        QTest::newRow("approved") << " approved\n"
                                  << "approved" << nowIso;
        QTest::newRow("rejected clears it") << "rejected"
                                            << "rejected"
                                            << "";
        QTest::newRow("case matters") << "Approved"
                                      << "Approved"
                                      << "";
    }

    void memoryIsVerifiedExactlyWhileApproved()
    {
        QFETCH(QString, status);
        QFETCH(QString, stored);
        QFETCH(QString, verifiedAt);
        TempDatabase t;
        LocalDB& db = t.db();
        addContexts(t);
        t.engineExec(QStringLiteral("INSERT INTO work_memory(id, context_id, module, status, owner, verified_at, "
                                    "updated_at) VALUES('m:1', 'cx:2', 'ops', 'approved', 'a', "
                                    "'2025-01-01T00:00:00Z', '2025-01-01T00:00:00Z');"));
        setNow(db, nowIso);

        QVERIFY(WorkQueries(db).updateWorkMemoryStatus(QStringLiteral("m:1 "), QStringLiteral("approved"), status,
                                                       QStringLiteral(" Kim "))
                == WorkStatusChange::Changed);
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT status || '|' || owner || '|' || verified_at || '|' || "
                                               "updated_at FROM work_memory;")),
                 QStringList({ stored, " Kim ", verifiedAt, nowIso }).join(QLatin1Char('|')));
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT updated_at FROM work_context WHERE id='cx:2';")), nowIso);
        QVERIFY(WorkQueries(db).updateWorkMemoryStatus(QStringLiteral("m:none"), QStringLiteral("approved"), status,
                                                       QString())
                == WorkStatusChange::Gone);
    }

    void touchingAContextStampsOnlyThatContext()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        addContexts(t);
        QVERIFY(WorkQueries(db).touchWorkContext(QStringLiteral("cx:2"), nowIso).ok());
        QVERIFY(WorkQueries(db).touchWorkContext(std::nullopt, QStringLiteral("2027-01-01T00:00:00Z")).ok());
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT group_concat(id || '=' || updated_at, ' ') FROM work_context "
                                               "ORDER BY id;")),
                 QStringLiteral("cx:1=2025-01-01T00:00:00Z cx:2=2026-01-31T09:05:00Z"));
    }

    // The work tables belong to other processes' schema: without them nothing fails loudly.
    void missingTablesGiveEmptyResultsWithoutALogLine_data()
    {
        QTest::addColumn<QStringList>("dropped");
        QTest::newRow("every work table") << workTables;
        QTest::newRow("contexts only") << QStringList { "work_context" };
    }

    void missingTablesGiveEmptyResultsWithoutALogLine()
    {
        QFETCH(QStringList, dropped);
        TempDatabase t;
        LocalDB& db = t.db();
        t.engineExec(QStringLiteral("INSERT INTO work_item(id, context_id, module, status) VALUES('it:1', 'cx:1', "
                                    "'ops', 'open');"
                                    "INSERT INTO work_memory(id, context_id, module, status) VALUES('m:1', 'cx:1', "
                                    "'ops', 'proposed');"));
        for (const QString& table : dropped)
            t.engineExec(QStringLiteral("DROP TABLE ") + table + QStringLiteral(";"));
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));

        const bool all = dropped.size() > 1;
        const std::optional<QString> context = QStringLiteral("cx:1");
        QCOMPARE(WorkQueries(db).fetchWorkSessions(QStringLiteral("ops"), context, 10).isEmpty(), true);
        QCOMPARE(WorkQueries(db).fetchWorkDecisions(QStringLiteral("ops"), context, 10).isEmpty(), true);
        QCOMPARE(WorkQueries(db).fetchWorkMemory(QStringLiteral("ops"), context, 10).isEmpty(), all);
        QCOMPARE(WorkQueries(db).fetchWorkMessages(QStringLiteral("ops"), context, 10).isEmpty(), true);
        QCOMPARE(WorkQueries(db).fetchWorkAgents(QStringLiteral("ops"), context, 10).isEmpty(), true);
        QCOMPARE(WorkQueries(db).fetchWorkEvidence(QStringLiteral("ops"), context, 10).isEmpty(), true);
        QVERIFY(WorkQueries(db).touchWorkContext(context, nowIso).ok());
        QCOMPARE(
            WorkQueries(db).insertWorkMessage(QStringLiteral("ops"), context, {}, {}, {}, QStringLiteral("hi")).ok(),
            !all);
        // Without contexts an item or memory status still changes; the context stamp is skipped quietly.
        QCOMPARE(WorkQueries(db)
                     .updateWorkItemStatus(QStringLiteral("it:1"), QStringLiteral("open"), QStringLiteral("done"))
                     .ok(),
                 !all);
        QCOMPARE(WorkQueries(db)
                     .updateWorkMemoryStatus(QStringLiteral("m:1"), QStringLiteral("proposed"),
                                             QStringLiteral("approved"), QString())
                     .ok(),
                 !all);
        const Result<QString> agent = WorkQueries(db).upsertWorkAgent(
            { context, QStringLiteral("ops"), QStringLiteral("a"), QStringLiteral("codex"), QString(),
              QStringLiteral("ready"), QString(), std::nullopt });
        QCOMPARE(agent.ok(), !all);
    }

    void agentRegisteredTwiceWithoutContextKeepsOneRow()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        setNow(db, QStringLiteral("2026-01-01T00:00:00Z"));
        WorkAgentRegistration codex { std::nullopt,
                                      QStringLiteral("Jex"),
                                      QStringLiteral("Jex Codex"),
                                      QStringLiteral("codex"),
                                      QStringLiteral("local automation engineer"),
                                      QStringLiteral("busy"),
                                      QStringLiteral("first"),
                                      QStringLiteral("sess:1") };
        const Result<QString> first = WorkQueries(db).upsertWorkAgent(codex);
        QVERIFY(first.ok());
        QVERIFY(first->startsWith(QStringLiteral("agent:swift:")));

        setNow(db, nowIso);
        codex.status = QStringLiteral("ready");
        codex.currentTask = QStringLiteral("second");
        codex.sessionId = std::nullopt;
        QVERIFY(WorkQueries(db).upsertWorkAgent(codex) == *first);
        QCOMPARE(count(db, QStringLiteral("work_agent")), 1);
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT module || '|' || status || '|' || current_task || '|' || "
                                               "(session_id IS NULL) || '|' || created_at || '|' || heartbeat_at || "
                                               "'|' || updated_at || '|' || (context_id IS NULL) FROM work_agent;")),
                 QStringLiteral("jex|ready|second|1|2026-01-01T00:00:00Z|2026-01-31T09:05:00Z|"
                                "2026-01-31T09:05:00Z|1"));

        // A context, or another tool, is another agent.
        codex.contextId = QStringLiteral("cx:1");
        const Result<QString> inContext = WorkQueries(db).upsertWorkAgent(codex);
        QVERIFY(inContext.ok() && *inContext != *first);
        QVERIFY(WorkQueries(db).upsertWorkAgent(codex) == *inContext);
        codex.tool = QStringLiteral("claude");
        QVERIFY(!(WorkQueries(db).upsertWorkAgent(codex) == *inContext));
        QCOMPARE(count(db, QStringLiteral("work_agent")), 3);
        QCOMPARE(WorkQueries(db).fetchWorkAgents(QStringLiteral("jex"), std::nullopt, 10).size(), 3);
    }
};

PAVONET_TEST_CLASS(TestWorkQueries)
} // namespace TestWorkQueriesFile
#include "TestWorkQueries.moc"
