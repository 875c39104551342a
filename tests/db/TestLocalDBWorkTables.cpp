#include "TestRegistry.h"

#include "db/WorkRows.h"
#include "doubles/TempDatabase.h"

#include <QRegularExpression>
#include <QtTest>

namespace {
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

class TestLocalDBWorkTables final : public QObject
{
    Q_OBJECT

private slots:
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

        QCOMPARE(ids(db.fetchWorkSessions(QStringLiteral("Ops"), std::nullopt, 10)),
                 (QStringList { "s:new", "s:none", "s:old" }));
        QCOMPARE(ids(db.fetchWorkSessions(QStringLiteral("ops"), std::nullopt, 2)),
                 (QStringList { "s:new", "s:none" }));
        const QList<WorkSessionRecord> one = db.fetchWorkSessions(QStringLiteral("OPS"), QStringLiteral("cx:1"), 10);
        QCOMPARE(one, (QList<WorkSessionRecord> { { "s:old", "cx:1", "ops", "p", "o", "codex", "live", "" } }));
        QCOMPARE(db.fetchWorkSessions(QStringLiteral("ops"), std::nullopt, 10).at(1).contextId, QString());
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

        QCOMPARE(ids(t.db().fetchWorkDecisions(QStringLiteral("ops"), std::nullopt, 10)),
                 (QStringList { "d:money-new", "d:money-old", "d:cred", "d:ext", "d:high", "d:other" }));
        QCOMPARE(ids(t.db().fetchWorkDecisions(QStringLiteral("ops"), QStringLiteral("cx:1"), 10)),
                 (QStringList { "d:cred", "d:high", "d:other" }));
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

        const QList<WorkMemoryRecord> memory = t.db().fetchWorkMemory(QStringLiteral("ops"), std::nullopt, 10);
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

        QCOMPARE(ids(t.db().fetchWorkMessages(QStringLiteral("Ops"), std::nullopt, 3)),
                 (QStringList { "w:2", "w:3a", "w:3b" }));
        QCOMPARE(ids(t.db().fetchWorkMessages(QStringLiteral("ops"), QStringLiteral("cx:1"), 10)),
                 (QStringList { "w:1", "w:2", "w:3a" }));
    }

    void insertedMessageIsStoredPostedAndReadBack()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        setNow(db, nowIso);

        const std::optional<WorkMessageRecord> message
            = db.insertWorkMessage(QStringLiteral("Ops"), std::nullopt, QStringLiteral(" Pavonet "),
                                   QStringLiteral("system"), QStringLiteral("message"), QStringLiteral("\n Hello \t"));
        QVERIFY(message);
        QVERIFY(QRegularExpression(QStringLiteral("^msg:swift:[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}$"))
                    .match(message->id)
                    .hasMatch());
        QCOMPARE(*message,
                 (WorkMessageRecord { message->id, "", "ops", " Pavonet ", "system", "message", "Hello", "posted",
                                      nowIso }));
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT (context_id IS NULL) || (session_id IS NULL) || "
                                               "(agent_id IS NULL) || metadata_json FROM work_message;")),
                 QStringLiteral("111{}"));
        QCOMPARE(ids(db.fetchWorkMessages(QStringLiteral("ops"), std::nullopt, 10)), QStringList { message->id });

        // An empty context is a value of its own, stored as given.
        QVERIFY(db.insertWorkMessage(QStringLiteral("ops"), QString(), {}, {}, {}, QStringLiteral("x")));
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT COUNT(*) FROM work_message WHERE context_id='';")),
                 QStringLiteral("1"));

        QVERIFY(!db.insertWorkMessage(QStringLiteral("ops"), std::nullopt, {}, {}, {}, QStringLiteral(" \n\t ")));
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
        const std::optional<WorkMessageRecord> message = t.db().insertWorkMessage(
            QStringLiteral("ops"), QStringLiteral("cx:1"), {}, {}, {}, QStringLiteral("latest"));
        QVERIFY(message);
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

        QVERIFY(db.updateWorkItemStatus(QStringLiteral(" it:1\n"), QStringLiteral("\tdone ")));
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT status || '|' || updated_at FROM work_item;")),
                 QString(QStringLiteral("done|") + nowIso));
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT group_concat(id || '=' || updated_at, ' ') FROM work_context "
                                               "ORDER BY id;")),
                 QStringLiteral("cx:1=2026-01-31T09:05:00Z cx:2=2025-01-01T00:00:00Z"));

        // Nothing to change is not a success.
        QVERIFY(!db.updateWorkItemStatus(QStringLiteral("it:none"), QStringLiteral("done")));
        QVERIFY(!db.updateWorkItemStatus(QStringLiteral(" "), QStringLiteral("done")));
        QVERIFY(!db.updateWorkItemStatus(QStringLiteral("it:1"), QStringLiteral("\n")));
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

        QVERIFY(db.updateWorkMemoryStatus(QStringLiteral("m:1 "), status, QStringLiteral(" Kim ")));
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT status || '|' || owner || '|' || verified_at || '|' || "
                                               "updated_at FROM work_memory;")),
                 QStringList({ stored, " Kim ", verifiedAt, nowIso }).join(QLatin1Char('|')));
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT updated_at FROM work_context WHERE id='cx:2';")), nowIso);
        QVERIFY(!db.updateWorkMemoryStatus(QStringLiteral("m:none"), status, QString()));
    }

    void touchingAContextStampsOnlyThatContext()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        addContexts(t);
        db.touchWorkContext(QStringLiteral("cx:2"), nowIso);
        db.touchWorkContext(std::nullopt, QStringLiteral("2027-01-01T00:00:00Z"));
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
        QCOMPARE(db.fetchWorkSessions(QStringLiteral("ops"), context, 10).isEmpty(), true);
        QCOMPARE(db.fetchWorkDecisions(QStringLiteral("ops"), context, 10).isEmpty(), true);
        QCOMPARE(db.fetchWorkMemory(QStringLiteral("ops"), context, 10).isEmpty(), all);
        QCOMPARE(db.fetchWorkMessages(QStringLiteral("ops"), context, 10).isEmpty(), true);
        QCOMPARE(db.fetchWorkAgents(QStringLiteral("ops"), context, 10).isEmpty(), true);
        QCOMPARE(db.fetchWorkEvidence(QStringLiteral("ops"), context, 10).isEmpty(), true);
        db.touchWorkContext(context, nowIso);
        QCOMPARE(db.insertWorkMessage(QStringLiteral("ops"), context, {}, {}, {}, QStringLiteral("hi")).has_value(),
                 !all);
        // Without contexts an item or memory status still changes; the context stamp is skipped quietly.
        QCOMPARE(db.updateWorkItemStatus(QStringLiteral("it:1"), QStringLiteral("done")), !all);
        QCOMPARE(db.updateWorkMemoryStatus(QStringLiteral("m:1"), QStringLiteral("approved"), QString()), !all);
        const std::optional<QString> agent
            = db.upsertWorkAgent({ context, QStringLiteral("ops"), QStringLiteral("a"), QStringLiteral("codex"),
                                   QString(), QStringLiteral("ready"), QString(), std::nullopt });
        QCOMPARE(agent.has_value(), !all);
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
        const std::optional<QString> first = db.upsertWorkAgent(codex);
        QVERIFY(first);
        QVERIFY(first->startsWith(QStringLiteral("agent:swift:")));

        setNow(db, nowIso);
        codex.status = QStringLiteral("ready");
        codex.currentTask = QStringLiteral("second");
        codex.sessionId = std::nullopt;
        QCOMPARE(db.upsertWorkAgent(codex), first);
        QCOMPARE(count(db, QStringLiteral("work_agent")), 1);
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT module || '|' || status || '|' || current_task || '|' || "
                                               "(session_id IS NULL) || '|' || created_at || '|' || heartbeat_at || "
                                               "'|' || updated_at || '|' || (context_id IS NULL) FROM work_agent;")),
                 QStringLiteral("jex|ready|second|1|2026-01-01T00:00:00Z|2026-01-31T09:05:00Z|"
                                "2026-01-31T09:05:00Z|1"));

        // A context, or another tool, is another agent.
        codex.contextId = QStringLiteral("cx:1");
        const std::optional<QString> inContext = db.upsertWorkAgent(codex);
        QVERIFY(inContext && inContext != first);
        QCOMPARE(db.upsertWorkAgent(codex), inContext);
        codex.tool = QStringLiteral("claude");
        QVERIFY(db.upsertWorkAgent(codex) != inContext);
        QCOMPARE(count(db, QStringLiteral("work_agent")), 3);
        QCOMPARE(db.fetchWorkAgents(QStringLiteral("jex"), std::nullopt, 10).size(), 3);
    }
};

PAVONET_TEST_CLASS(TestLocalDBWorkTables)
#include "TestLocalDBWorkTables.moc"
