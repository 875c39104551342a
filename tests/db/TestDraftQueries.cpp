#include "TestRegistry.h"

#include "EngineWriter.h"
#include "db/DraftQueries.h"
#include "db/DraftRows.h"
#include "doubles/TempDatabase.h"

#include <QRegularExpression>
#include <QSettings>
#include <QtTest>

#include <memory>

namespace TestDraftQueriesFile {
namespace {

constexpr qint64 baseTime = 1700000000000;

// A conversation as an engine's ingestion writes it.
void addConversation(TempDatabase& t, const QString& id, const QString& title = QStringLiteral("'Ann'"),
                     const QString& deletedAt = QStringLiteral("NULL"))
{
    t.engineExec(QStringLiteral("INSERT INTO unified_conversation(id, workspace_id, channel, account_id, external_id, "
                                "title, last_ts, deleted_at) VALUES('%1', 'local', 'WHATSAPP', 'acme', 'chat-%1', %2, "
                                "1, %3);")
                     .arg(id, title, deletedAt));
}

// A draft in a given status, as another process inserts it.
void addDraft(TempDatabase& t, const QString& id, const QString& status, qint64 createdAt = 1,
              const QString& workspace = QStringLiteral("local"))
{
    t.engineExec(QStringLiteral("INSERT INTO outbound_draft(id, workspace_id, conversation_id, channel, account_id, "
                                "external_id, body, status, created_at, updated_at) VALUES('%1', '%2', 'wa:acme:1', "
                                "'WHATSAPP', 'acme', '1', 'hello', '%3', %4, %4);")
                     .arg(id, workspace, status)
                     .arg(createdAt));
}

QString draftColumn(TempDatabase& t, const QString& id, const QString& column)
{
    return t.engineScalar(QStringLiteral("SELECT %1 FROM outbound_draft WHERE id='%2';").arg(column, id))
        .value_or(QStringLiteral("<null>"));
}

// Rejects every insert into a table, standing in for a write that fails (a full disk, a broken file).
void refuseInserts(TempDatabase& t, const QString& table)
{
    t.engineExec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); "
                                "END;")
                     .arg(table));
}

const QStringList allStatuses = { "pending", "approved", "rejected", "sending", "sent", "placed", "failed" };

} // namespace

class TestDraftQueries final : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDatabase> m_machine;

private slots:
    void init() { QSettings().clear(); }

    void queueDraftCopiesTheConversation()
    {
        TempDatabase t;
        addConversation(t, QStringLiteral("wa:acme:1"), QStringLiteral("NULL"));
        t.db().setClock([] { return baseTime; });
        QVERIFY(
            DraftQueries(t.db()).queueDraft(QStringLiteral("wa:acme:1"), QString(), QStringLiteral("compose")).ok());

        const QString id = t.engineScalar(QStringLiteral("SELECT id FROM outbound_draft;")).value_or(QString());
        QVERIFY2(QRegularExpression(QStringLiteral("^od:1700000000000:[1-9][0-9]{3}$")).match(id).hasMatch(),
                 qPrintable(id));
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT workspace_id||'|'||conversation_id||'|'||channel||'|'||"
                                               "account_id||'|'||external_id||'|'||title||'|'||body||'|'||status||'|'||"
                                               "source||'|'||created_at||'|'||updated_at FROM outbound_draft;")),
                 QStringLiteral("local|wa:acme:1|WHATSAPP|acme|chat-wa:acme:1|chat-wa:acme:1||pending|compose|"
                                "1700000000000|1700000000000"));
    }

    void queueDraftRefusesMissingOrDeletedConversations()
    {
        TempDatabase t;
        addConversation(t, QStringLiteral("wa:acme:gone"), QStringLiteral("'Gone'"), QStringLiteral("5"));
        QVERIFY(!DraftQueries(t.db())
                     .queueDraft(QStringLiteral("wa:acme:gone"), QStringLiteral("hi"), QStringLiteral("compose"))
                     .ok());
        QVERIFY(!DraftQueries(t.db())
                     .queueDraft(QStringLiteral("wa:acme:none"), QStringLiteral("hi"), QStringLiteral("compose"))
                     .ok());
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT COUNT(*) FROM outbound_draft;")), QStringLiteral("0"));
    }

    void failedWritesAreReported()
    {
        TempDatabase t;
        addConversation(t, QStringLiteral("wa:acme:1"));
        refuseInserts(t, QStringLiteral("outbound_draft"));
        refuseInserts(t, QStringLiteral("sync_command"));
        refuseInserts(t, QStringLiteral("draft_metadata"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("LocalDB.run step failed .*refused.*")));
        QVERIFY(!DraftQueries(t.db())
                     .queueDraft(QStringLiteral("wa:acme:1"), QStringLiteral("hi"), QStringLiteral("compose"))
                     .ok());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("LocalDB.run step failed .*refused.*")));
        QVERIFY(!DraftQueries(t.db()).queueWebPullSync(QStringLiteral("settings")).ok());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("LocalDB.run step failed .*refused.*")));
        QVERIFY(
            !DraftQueries(t.db()).storeDraftMetadata(QStringLiteral("ct:x"), std::nullopt, DraftProvenance {}).ok());
    }

    void idsTakenInTheSameMillisecondAreDrawnAgain()
    {
        TempDatabase t;
        addConversation(t, QStringLiteral("wa:acme:1"));
        t.db().setClock([] { return baseTime; });
        QList<int> draws = { 1234, 1234, 5678, 1234, 1234, 4321 };
        t.db().setRandomSuffix([&draws] { return draws.takeFirst(); });

        QVERIFY(DraftQueries(t.db())
                    .queueDraft(QStringLiteral("wa:acme:1"), QStringLiteral("one"), QStringLiteral("compose"))
                    .ok());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("LocalDB.run step failed .*")));
        QVERIFY(DraftQueries(t.db())
                    .queueDraft(QStringLiteral("wa:acme:1"), QStringLiteral("two"), QStringLiteral("compose"))
                    .ok());
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT group_concat(id||'='||body) FROM (SELECT * FROM "
                                               "outbound_draft ORDER BY id);")),
                 QStringLiteral("od:1700000000000:1234=one,od:1700000000000:5678=two"));

        QCOMPARE(DraftQueries(t.db()).queueWebPullSync(QStringLiteral("settings")).valueOr(QString()),
                 QStringLiteral("sync:1700000000000:1234"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("LocalDB.run step failed .*")));
        QCOMPARE(DraftQueries(t.db()).queueWebPullSync(QStringLiteral("inbox:linkedin:retry")).valueOr(QString()),
                 QStringLiteral("sync:1700000000000:4321"));
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT group_concat(workspace_id||'|'||kind||'|'||status||'|'||source||"
                                               "'|'||requested_at, ';') FROM (SELECT * FROM sync_command ORDER BY "
                                               "id);")),
                 QStringLiteral("local|web_pull|pending|settings|1700000000000;"
                                "local|web_pull|pending|inbox:linkedin:retry|1700000000000"));
    }

    // Every move of the draft status machine, from every status: a sent, placed or rejected draft never moves
    // again, and a draft being sent is not pulled back by a late approval.
    void statusMachine_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("move");
        QTest::addColumn<bool>("moves");
        QTest::addColumn<QString>("to");

        struct Move
        {
            QString name;
            QString to;
            QStringList allowedFrom;
        };
        const QList<Move> moves = {
            { "approve", "approved", { "pending", "failed" } },
            { "reject", "rejected", { "pending", "failed" } },
            { "start sending", "sending", { "approved" } },
            { "requeue", "approved", { "sending" } },
            { "complete as sent", "sent", { "sending", "failed" } },
            { "complete as placed", "placed", { "sending", "failed" } },
            { "fail", "failed", { "pending", "sending", "failed" } },
            { "edit body", "", { "pending", "failed" } },
            { "mark sent directly", "sent", {} },
            { "mark pending directly", "pending", {} },
        };
        for (const Move& move : moves) {
            for (const QString& from : allStatuses) {
                const bool allowed = move.allowedFrom.contains(from);
                const QString to = allowed && !move.to.isEmpty() ? move.to : from;
                QTest::addRow("%s from %s", qPrintable(move.name), qPrintable(from))
                    << from << move.name << allowed << to;
            }
        }
    }

    void statusMachine()
    {
        QFETCH(QString, from);
        QFETCH(QString, move);
        QFETCH(bool, moves);
        QFETCH(QString, to);

        // One file for every row: each row moves a draft of its own.
        if (!m_machine)
            m_machine = std::make_unique<TempDatabase>();
        TempDatabase& t = *m_machine;
        const QString id = QString::fromUtf8(QTest::currentDataTag());
        addDraft(t, id, from);
        t.db().setClock([] { return baseTime; });
        LocalDB& db = t.db();
        Result<bool> moved = false;
        if (move == QLatin1String("approve")) {
            moved = DraftQueries(db).markDraft(id, QStringLiteral("approved"));
        } else if (move == QLatin1String("reject")) {
            moved = DraftQueries(db).markDraft(id, QStringLiteral("rejected"));
        } else if (move == QLatin1String("start sending")) {
            moved = DraftQueries(db).markDraft(id, QStringLiteral("sending"));
        } else if (move == QLatin1String("requeue")) {
            moved = DraftQueries(db).requeueDraft(id);
        } else if (move == QLatin1String("complete as sent")) {
            moved = DraftQueries(db).markDraftCompleted(id, QStringLiteral("sent"), QStringLiteral("p-1"));
        } else if (move == QLatin1String("complete as placed")) {
            moved = DraftQueries(db).markDraftCompleted(id, QStringLiteral("placed"), QStringLiteral("p-1"));
        } else if (move == QLatin1String("fail")) {
            moved = DraftQueries(db).markDraftFailed(id, QStringLiteral("Send failed"));
        } else if (move == QLatin1String("edit body")) {
            moved = DraftQueries(db).updateDraftBody(id, QStringLiteral("edited"));
        } else {
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("DraftQueries.markDraft: no move .*")));
            moved = DraftQueries(db).markDraft(id, move.section(QLatin1Char(' '), 1, 1));
        }

        QVERIFY(moved.ok());
        QCOMPARE(*moved, moves);
        QCOMPARE(draftColumn(t, id, QStringLiteral("status")), to);
        QCOMPARE(draftColumn(t, id, QStringLiteral("updated_at")), moves ? QString::number(baseTime) : "1");
        QCOMPARE(draftColumn(t, id, QStringLiteral("body")),
                 moves && move == QLatin1String("edit body") ? "edited" : "hello");
    }

    void completionStoresProviderIdAndClearsTheError()
    {
        TempDatabase t;
        addDraft(t, QStringLiteral("a"), QStringLiteral("sending"));
        addDraft(t, QStringLiteral("b"), QStringLiteral("sending"));
        t.db().setClock([] { return baseTime; });
        QVERIFY(DraftQueries(t.db()).markDraftFailed(QStringLiteral("a"), QStringLiteral("Send failed")) == true);
        QCOMPARE(draftColumn(t, QStringLiteral("a"), QStringLiteral("error")), QStringLiteral("Send failed"));
        // The acknowledgement arrives after the draft was failed: it was delivered after all.
        QVERIFY(DraftQueries(t.db()).markDraftCompleted(QStringLiteral("a"), QStringLiteral("sent"), std::nullopt)
                == true);
        QCOMPARE(draftColumn(t, QStringLiteral("a"), QStringLiteral("status||typeof(provider_msg_id)||typeof(error)")),
                 QStringLiteral("sentnullnull"));
        QVERIFY(DraftQueries(t.db()).markDraftCompleted(QStringLiteral("b"), QStringLiteral("placed"),
                                                        QStringLiteral("li-7"))
                == true);
        QCOMPARE(draftColumn(t, QStringLiteral("b"), QStringLiteral("status||'|'||provider_msg_id")),
                 QStringLiteral("placed|li-7"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("DraftQueries.markDraftCompleted: .*")));
        QVERIFY(DraftQueries(t.db()).markDraftCompleted(QStringLiteral("b"), QStringLiteral("failed"), std::nullopt)
                == false);
    }

    void staleSendingDraftsFail_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<QString>("expected");

        const QString stale = QStringLiteral("failed|Engine never acknowledged the send \u2014 Retry to requeue.");
        QTest::newRow("sending 121 s") << "sending" << qint64(121000) << stale;
        QTest::newRow("sending 119 s") << "sending" << qint64(119000) << "sending|";
        QTest::newRow("sending exactly 120 s") << "sending" << qint64(120000) << "sending|";
        QTest::newRow("approved a day") << "approved" << qint64(86400000) << "approved|";
        QTest::newRow("pending a day") << "pending" << qint64(86400000) << "pending|";
        QTest::newRow("placed a day") << "placed" << qint64(86400000) << "placed|";
    }

    void staleSendingDraftsFail()
    {
        QFETCH(QString, status);
        QFETCH(qint64, ageMs);
        QFETCH(QString, expected);

        TempDatabase t;
        // Another workspace's draft goes stale all the same.
        addDraft(t, QStringLiteral("d"), status, baseTime - ageMs, QStringLiteral("other"));
        t.db().setClock([] { return baseTime; });
        QVERIFY(DraftQueries(t.db()).failStaleSendingDrafts(120000).ok());
        QCOMPARE(draftColumn(t, QStringLiteral("d"), QStringLiteral("status||'|'||COALESCE(error,'')")), expected);
    }

    void statusLabel_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("webAck");
        QTest::addColumn<QString>("label");

        QTest::newRow("failed") << "failed"
                                << ""
                                << "failed";
        QTest::newRow("sending") << "sending"
                                 << ""
                                 << "sending";
        QTest::newRow("rejected") << "Rejected"
                                  << ""
                                  << "rejected";
        QTest::newRow("placed") << "placed"
                                << ""
                                << "Placed \u2014 awaiting LinkedIn confirmation";
        QTest::newRow("sent without ack") << "SENT"
                                          << ""
                                          << "sent";
        QTest::newRow("sent with ack") << "SENT"
                                       << "delivered"
                                       << "sent - delivered";
        QTest::newRow("pending") << "Pending"
                                 << ""
                                 << "waiting approval";
        QTest::newRow("approved") << "approved"
                                  << ""
                                  << "waiting approval";
        QTest::newRow("unknown") << "queued"
                                 << ""
                                 << "waiting approval";
    }

    void statusLabel()
    {
        QFETCH(QString, status);
        QFETCH(QString, webAck);
        QFETCH(QString, label);
        PendingDraft draft;
        draft.status = status;
        draft.webAckStatus = webAck;
        QCOMPARE(draft.statusLabel(), label);
    }

    void fetchDraftsOrdersByStatusThenAge()
    {
        TempDatabase t;
        addConversation(t, QStringLiteral("wa:acme:1"));
        addDraft(t, QStringLiteral("d1"), QStringLiteral("pending"), 1);
        addDraft(t, QStringLiteral("d2"), QStringLiteral("failed"), 5);
        addDraft(t, QStringLiteral("d3"), QStringLiteral("placed"), 2);
        addDraft(t, QStringLiteral("d4"), QStringLiteral("sending"), 3);
        addDraft(t, QStringLiteral("d5"), QStringLiteral("approved"), 0);
        addDraft(t, QStringLiteral("elsewhere"), QStringLiteral("pending"), 0, QStringLiteral("other"));
        const auto ids = [&](const QStringList& statuses, int limit) {
            QStringList result;
            for (const PendingDraft& draft : DraftQueries(t.db()).fetchDrafts(statuses, limit))
                result << draft.id;
            return result;
        };
        const QStringList shown = { "failed", "pending", "sending", "placed" };
        QCOMPARE(ids(shown, 50), (QStringList { "d2", "d1", "d4", "d3" }));
        QCOMPARE(ids(shown, 2), (QStringList { "d2", "d1" }));
        QCOMPARE(ids({ "approved" }, 50), QStringList { "d5" });
        QVERIFY(ids({}, 50).isEmpty());

        const QList<PendingDraft> drafts = DraftQueries(t.db()).fetchDrafts({ "pending" }, 1);
        QCOMPARE(drafts.size(), 1);
        const PendingDraft expected { "d1",    "wa:acme:1", "WHATSAPP", "acme", "1", "",
                                      "hello", "pending",   "mcp",      "",     "",  "" };
        QCOMPARE(drafts.first(), expected);
    }

    void staleAssistantRequests()
    {
        TempDatabase t;
        const qint64 threeMinutesAgo = baseTime - 180000;
        const qint64 aMinuteAgo = baseTime - 60000;
        t.engineExec(
            QStringLiteral("INSERT INTO ai_requests(id, prompt, status, created_at, claimed_at, claimed_by) VALUES"
                           "('old-pending', 'p', 'pending', %1, NULL, NULL),"
                           "('new-pending', 'p', 'pending', %2, NULL, NULL),"
                           "('old-claim', 'p', 'processing', %1, %1, 'Pavonet:1:ENDED-RUN'),"
                           "('unstamped-claim', 'p', 'processing', %1, NULL, NULL),"
                           "('fresh-claim', 'p', 'processing', %1, %2, 'Pavonet:1:ENDED-RUN'),"
                           "('own-slow-claim', 'p', 'processing', %1, %1, '%3'),"
                           "('done', 'p', 'done', %1, %1, 'Pavonet:1:ENDED-RUN');")
                .arg(threeMinutesAgo)
                .arg(aMinuteAgo)
                .arg(DraftQueries::aiRequestClaimOwner()));
        t.db().setClock([] { return baseTime; });
        QVERIFY(DraftQueries(t.db()).failStaleAIRequests(120000).ok());

        const auto state = [&](const QString& id) {
            return t
                .engineScalar(
                    QStringLiteral("SELECT status||'|'||COALESCE(claimed_by,'-')||'|'||COALESCE(error,'-')||'|'"
                                   "||COALESCE(completed_at,'-') FROM ai_requests WHERE id='%1';")
                        .arg(id))
                .value_or(QString());
        };
        QCOMPARE(state("old-pending"),
                 QStringLiteral("error|-|JexAI request expired before the app could complete it. Retry the "
                                "request.|%1")
                     .arg(baseTime));
        QCOMPARE(state("new-pending"), QStringLiteral("pending|-|-|-"));
        // Released claims are not failed by the same pass.
        QCOMPARE(state("old-claim"), QStringLiteral("pending|-|-|-"));
        QCOMPARE(state("unstamped-claim"), QStringLiteral("pending|-|-|-"));
        QCOMPARE(state("fresh-claim"), QStringLiteral("processing|Pavonet:1:ENDED-RUN|-|-"));
        // This process is still answering: releasing it would have the request answered twice.
        QCOMPARE(state("own-slow-claim"), QStringLiteral("processing|%1|-|-").arg(DraftQueries::aiRequestClaimOwner()));
        QCOMPARE(state("done"), QStringLiteral("done|Pavonet:1:ENDED-RUN|-|-"));
        QVERIFY(DraftQueries::aiRequestClaimOwner().startsWith(
            QStringLiteral("Pavonet:%1:").arg(QCoreApplication::applicationPid())));
    }

    void pendingAssistantRequestsOldestFirst()
    {
        TempDatabase t;
        for (int i = 0; i < 7; ++i) {
            t.engineExec(QStringLiteral("INSERT INTO ai_requests(id, instructions, prompt, status, created_at) "
                                        "VALUES('r%1', 'do %1', 'prompt %1', '%2', %3);")
                             .arg(i)
                             .arg(i == 2 ? QStringLiteral("done") : QStringLiteral("pending"))
                             .arg(100 - i));
        }
        QStringList ids;
        for (const AIRequest& request : DraftQueries(t.db()).fetchPendingAIRequests(5))
            ids << request.id;
        QCOMPARE(ids, (QStringList { "r6", "r5", "r4", "r3", "r1" }));
        QCOMPARE(DraftQueries(t.db()).fetchPendingAIRequests(1).value(0), (AIRequest { "r6", "do 6", "prompt 6" }));
    }

    void draftMetadataRecordsProvenance()
    {
        TempDatabase t;
        t.db().setClock([] { return baseTime; });
        DraftProvenance bare;
        bare.resultId = QUuid(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
        bare.intent = QStringLiteral("reply");
        bare.model = QStringLiteral("On-device model");
        bare.promptFingerprint = QStringLiteral("fp-1");
        QVERIFY(DraftQueries(t.db()).storeDraftMetadata(QStringLiteral("ct:WHATSAPP:1"), std::nullopt, bare).ok());

        DraftProvenance cited = bare;
        cited.citationIds = { "wa:msg:1", "wa:msg:2" };
        cited.warnings = { "No pricing in thread" };
        t.db().setClock([] { return baseTime + 1; });
        QVERIFY(DraftQueries(t.db())
                    .storeDraftMetadata(QStringLiteral("ct:WHATSAPP:1"), QStringLiteral("wa:acme:1"), cited)
                    .ok());

        QCOMPARE(t.engineScalar(QStringLiteral(
                     "SELECT group_concat(substr(id,1,16)||'|'||workspace_id||'|'||contact_id||'|'||"
                     "COALESCE(conversation_id,'NULL')||'|'||intent||'|'||model||'|'||prompt_ref||'|'||result_ref||"
                     "'|'||used_message_ids||'|'||warnings||'|'||created_at, ';') FROM (SELECT * FROM draft_metadata "
                     "ORDER BY created_at);")),
                 QStringLiteral("dm:1700000000000|local|ct:WHATSAPP:1|NULL|reply|On-device model|fp-1|"
                                "0F8FAD5B-D9CB-469F-A165-70867728950E|[]|[]|1700000000000;"
                                "dm:1700000000001|local|ct:WHATSAPP:1|wa:acme:1|reply|On-device model|fp-1|"
                                "0F8FAD5B-D9CB-469F-A165-70867728950E|[\"wa:msg:1\",\"wa:msg:2\"]|"
                                "[\"No pricing in thread\"]|1700000000001"));
    }

    // Engines insert drafts of their own while the application queues, moves and lists drafts: every row lands.
    void engineAndApplicationWriteDraftsTogether()
    {
        TempDatabase t;
        addConversation(t, QStringLiteral("wa:acme:1"));
        constexpr int engineDrafts = 300;
        constexpr int appDrafts = 60;
        QStringList statements;
        for (int i = 0; i < engineDrafts; ++i) {
            statements << QStringLiteral("INSERT INTO outbound_draft(id, conversation_id, channel, account_id, "
                                         "external_id, body, created_at, updated_at) VALUES('mcp:%1', 'wa:acme:1', "
                                         "'WHATSAPP', 'acme', '1', 'from the engine', %1, %1);")
                              .arg(i);
        }
        EngineWriter engine(t.path(), statements);
        for (int i = 0; i < appDrafts; ++i) {
            QVERIFY(DraftQueries(t.db())
                        .queueDraft(QStringLiteral("wa:acme:1"), QStringLiteral("from the app %1").arg(i),
                                    QStringLiteral("compose"))
                        .ok());
            const QList<PendingDraft> mine = DraftQueries(t.db()).fetchDrafts({ "pending" }, 1000);
            QVERIFY(!mine.isEmpty());
            for (const PendingDraft& draft : mine) {
                if (draft.source == QLatin1String("compose"))
                    QVERIFY(DraftQueries(t.db()).markDraft(draft.id, QStringLiteral("approved")) == true);
            }
        }
        QCOMPARE(engine.finish(), QStringList());
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT COUNT(*) FROM outbound_draft WHERE source='mcp' AND "
                                               "status='pending';")),
                 QString::number(engineDrafts));
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT COUNT(*) FROM outbound_draft WHERE source='compose' AND "
                                               "status='approved';")),
                 QString::number(appDrafts));
    }
};

PAVONET_TEST_CLASS(TestDraftQueries)
} // namespace TestDraftQueriesFile
#include "TestDraftQueries.moc"
