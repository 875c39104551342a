#include "TestRegistry.h"

#include "db/WorkRows.h"
#include "doubles/TempDatabase.h"

#include <QtTest>

namespace {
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
} // namespace

class TestLocalDBWork final : public QObject
{
    Q_OBJECT

private slots:
    void readersOrderAndFilterTheWorkTables()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        seedWork(t);

        // The module is asked in lower case; rows stored with capitals are not found.
        const QList<WorkItemRecord> items = db.fetchWorkItems(QStringLiteral("OPS"), std::nullopt, 50);
        QCOMPARE(column(items, &WorkItemRecord::id),
                 (QStringList { "it:high", "it:normal", "it:urgent", "it:low", "it:null", "it:loose" }));
        QCOMPARE(items.last().contextId, QString());
        QCOMPARE(column(db.fetchWorkItems(QStringLiteral("ops"), QStringLiteral("cx:2"), 50), &WorkItemRecord::id),
                 (QStringList { "it:normal" }));
        QCOMPARE(db.fetchWorkItems(QStringLiteral("ops"), std::nullopt, 2).size(), 2);

        const QList<WorkContextRow> contexts = db.fetchWorkContexts(QStringLiteral("Ops"), 10);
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

        QCOMPARE(column(db.fetchWorkAgents(QStringLiteral("ops"), std::nullopt, 10), &WorkAgentRecord::id),
                 (QStringList { "ag:silent", "ag:live", "ag:idle" }));
        QCOMPARE(column(db.fetchWorkAgents(QStringLiteral("ops"), QStringLiteral("cx:1"), 10), &WorkAgentRecord::id),
                 (QStringList { "ag:live", "ag:idle" }));
        // Live agents of every module first, each group by latest heartbeat, no heartbeat last.
        const QList<WorkAgentRecord> roster = db.fetchRosterAgents(10);
        QCOMPARE(column(roster, &WorkAgentRecord::id), (QStringList { "ag:run", "ag:live", "ag:idle", "ag:silent" }));
        QCOMPARE(roster.last().currentTask, QString());
        QCOMPARE(roster.last().heartbeatAt, QString());

        t.engineExec(QStringLiteral(
            "INSERT INTO work_evidence(id, context_id, module, kind, title, source, uri, summary, created_at) VALUES"
            "('ev:1', 'cx:1', 'ops', 'log', 'a', 's', 'u', 'x', '2025-01-01T00:00:00Z'),"
            "('ev:2', 'cx:2', 'ops', 'log', 'b', 's', 'u', 'x', '2025-01-02T00:00:00Z');"));
        QCOMPARE(column(db.fetchWorkEvidence(QStringLiteral("ops"), std::nullopt, 10), &WorkEvidenceRecord::id),
                 (QStringList { "ev:2", "ev:1" }));

        const QStringList pending = reseedDecisions(t);
        QCOMPARE(column(db.fetchPendingWorkDecisions(10), &WorkDecisionRecord::id), pending);
        QCOMPARE(db.fetchPendingWorkDecisions(10).value(0).decidedBy, QString());
    }

    void decidingAProposedDecision_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("decided");
        QTest::addColumn<QString>("storedStatus"); // of d:high afterwards

        QTest::newRow("approve") << "d:high"
                                 << "approved" << true << "approved";
        QTest::newRow("padded id and status") << " d:high\n"
                                              << "\trejected " << true << "rejected";
        QTest::newRow("blank id") << " \n"
                                  << "approved" << false << "proposed";
        QTest::newRow("blank status") << "d:high"
                                      << "  " << false << "proposed";
        QTest::newRow("unknown id") << "d:none"
                                    << "approved" << false << "proposed";
        QTest::newRow("already decided") << "d:done"
                                         << "rejected" << false << "proposed";
    }

    void decidingAProposedDecision()
    {
        QFETCH(QString, id);
        QFETCH(QString, status);
        QFETCH(bool, decided);
        QFETCH(QString, storedStatus);

        TempDatabase t;
        LocalDB& db = t.db();
        seedWork(t);
        reseedDecisions(t);
        db.setClock([] { return qint64(1738314300000); }); // 2025-01-31T09:05:00Z
        QCOMPARE(db.updateWorkDecisionStatus(id, status, QStringLiteral("Remy")), decided);
        QCOMPARE(db.scalar(QStringLiteral("SELECT status FROM work_decision WHERE id='d:high';")), storedStatus);
        QCOMPARE(db.scalar(QStringLiteral("SELECT status FROM work_decision WHERE id='d:done';")),
                 QStringLiteral("approved"));
        if (decided) {
            QCOMPARE(db.scalar(QStringLiteral("SELECT decided_by || ' ' || updated_at FROM work_decision "
                                              "WHERE id='d:high';")),
                     QStringLiteral("Remy 2025-01-31T09:05:00Z"));
            // The decision's context moves to the top of its module's list.
            QCOMPARE(db.fetchWorkContexts(QStringLiteral("ops"), 10).value(0).id, QStringLiteral("cx:1"));
        } else {
            QCOMPARE(db.fetchWorkContexts(QStringLiteral("ops"), 10).value(0).id, QStringLiteral("cx:2"));
        }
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
        QVERIFY(db.fetchWorkContexts(QStringLiteral("ops"), 10).isEmpty());
        for (const char* table : { "work_context", "work_session", "work_agent", "work_evidence", "work_decision" })
            t.engineExec(QStringLiteral("DROP TABLE %1;").arg(QLatin1String(table)));

        QVERIFY(db.fetchWorkItems(QStringLiteral("ops"), std::nullopt, 10).isEmpty());
        QVERIFY(db.fetchWorkAgents(QStringLiteral("ops"), std::nullopt, 10).isEmpty());
        QVERIFY(db.fetchWorkEvidence(QStringLiteral("ops"), std::nullopt, 10).isEmpty());
        QVERIFY(db.fetchRosterAgents(10).isEmpty());
        QVERIFY(db.fetchPendingWorkDecisions(10).isEmpty());
        QVERIFY(
            !db.updateWorkDecisionStatus(QStringLiteral("d:high"), QStringLiteral("approved"), QStringLiteral("Remy")));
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
        const QList<SyncHealthRow> rows = db.fetchSyncHealthRows();
        QCOMPARE(column(rows, &SyncHealthRow::source),
                 (QStringList { "bootstrap", "inbox", "crm", "pavonet_ingest", "zeta" }));
        QCOMPARE(rows[1], (SyncHealthRow { "inbox", "running", 5, 6, 7, "{}", "" }));
        QCOMPARE(rows[2], (SyncHealthRow { "crm", "idle", 0, 0, 0, "{}", "" }));
        QCOMPARE(rows[4].lastError, QStringLiteral("boom"));
    }
};

PAVONET_TEST_CLASS(TestLocalDBWork)
#include "TestLocalDBWork.moc"
