#include "TestRegistry.h"

#include "db/ProposalQueries.h"
#include "db/ProposalRows.h"
#include "doubles/TempDatabase.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QtTest>

namespace TestProposalQueriesFile {
namespace {

constexpr qint64 baseTime = 1700000000000;

void addContact(TempDatabase& t, const QString& id, const QString& name, qint64 updatedAt = baseTime,
                const QString& workspace = QStringLiteral("local"), const QString& deletedAt = QStringLiteral("NULL"))
{
    t.engineExec(QStringLiteral("INSERT INTO contact(id, workspace_id, display_name, updated_at, deleted_at) "
                                "VALUES('%1', '%2', '%3', %4, %5);")
                     .arg(id, workspace, QString(name).replace('\'', QStringLiteral("''")))
                     .arg(updatedAt)
                     .arg(deletedAt));
}

// A recording as the recorder inserts it; no contact is stored as NULL.
void addRecording(TempDatabase& t, const QString& id, const QString& contactId = QString())
{
    t.engineExec(QStringLiteral("INSERT INTO call_recording(id, workspace_id, contact_id, title, started_at, "
                                "processing_status, created_at, updated_at) VALUES('%1', 'local', %2, 'Sync', 1, "
                                "'transcribing', 1, 1);")
                     .arg(id, contactId.isEmpty() ? QStringLiteral("NULL") : QLatin1Char('\'') + contactId + '\''));
}

// A proposal as it stands in the table, for the cases that need a given kind, payload or status.
void addProposal(TempDatabase& t, const QString& id, const QString& kind, const QString& payload,
                 const QString& status = QStringLiteral("pending"), const QString& contactId = QString(),
                 qint64 createdAt = baseTime, const QString& workspace = QStringLiteral("local"))
{
    t.engineExec(QStringLiteral("INSERT INTO crm_update_proposal(id, workspace_id, contact_id, kind, title, "
                                "payload_json, status, created_at, updated_at) VALUES('%1', '%2', %3, '%4', "
                                "'Stored title', '%5', '%6', %7, %7);")
                     .arg(id, workspace,
                          contactId.isEmpty() ? QStringLiteral("NULL") : QLatin1Char('\'') + contactId + '\'', kind,
                          payload, status)
                     .arg(createdAt));
}

QString column(TempDatabase& t, const QString& table, const QString& id, const QString& name)
{
    return t.engineScalar(QStringLiteral("SELECT %1 FROM %2 WHERE id='%3';").arg(name, table, id))
        .value_or(QStringLiteral("<null>"));
}

QString count(TempDatabase& t, const QString& table)
{
    return t.engineScalar(QStringLiteral("SELECT COUNT(*) FROM %1;").arg(table)).value_or(QString());
}

void refuse(TempDatabase& t, const QString& table, const QString& when = QStringLiteral("1"))
{
    t.engineExec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE INSERT ON %1 WHEN %2 BEGIN SELECT RAISE(ABORT, "
                                "'refused'); END;")
                     .arg(table, when));
}

} // namespace

class TestProposalQueries final : public QObject
{
    Q_OBJECT

private slots:
    void init() { QSettings().clear(); }

    void bestContactMatchScoresNameWords_data()
    {
        // Names are listed most recently updated first; "~" marks a deleted contact, "!" one of another workspace.
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected"); // index into names, -1 for no match
        QTest::addColumn<double>("confidence");

        QTest::newRow("every word found, in any order") << QStringList { "Maria Lopez" } << "lopez, maria" << 0 << 1.0;
        QTest::newRow("half the words is no match")
            << QStringList { "Maria Lopez" } << "call with maria about pricing" << -1 << 0.5;
        QTest::newRow("three of five words reach the threshold")
            << QStringList { "Alpha Bravo Charlie Delta Echo" } << "alpha bravo charlie" << 0 << 0.6;
        QTest::newRow("name shorter than three characters") << QStringList { "Al" } << "al al al" << -1 << 0.0;
        QTest::newRow("only words shorter than three characters") << QStringList { "Li Wu" } << "li wu" << -1 << 0.0;
        QTest::newRow("punctuation splits words, short pieces do not count")
            << QStringList { "O'Neil-Smith" } << "smith and neil" << 0 << 1.0;
        QTest::newRow("a tie keeps the more recently updated contact")
            << QStringList { "Anna Berg", "Anna Berg" } << "anna berg" << 0 << 1.0;
        QTest::newRow("a higher score beats recency")
            << QStringList { "Maria Lopez", "Pedro Diaz" } << "pedro diaz and maria" << 1 << 1.0;
        QTest::newRow("a combining accent stays inside its word")
            << QStringList { QString::fromUtf8("Nu\u0301n\u0303ez Li") } << QString::fromUtf8("met nu\u0301n\u0303ez")
            << 0 << 1.0;
        QTest::newRow("deleted contacts and other workspaces are not candidates")
            << QStringList { "~Maria Lopez", "!Maria Lopez" } << "maria lopez" << -1 << 0.0;
        QTest::newRow("no named contact") << QStringList {} << "anything" << -1 << 0.0;
    }

    void bestContactMatchScoresNameWords()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, text);
        QFETCH(int, expected);
        QFETCH(double, confidence);

        TempDatabase t;
        for (int i = 0; i < names.size(); ++i) {
            QString name = names.at(i);
            const bool deleted = name.startsWith('~');
            const bool elsewhere = name.startsWith('!');
            if (deleted || elsewhere)
                name.remove(0, 1);
            addContact(t, QStringLiteral("ct:%1").arg(i), name, baseTime - i,
                       elsewhere ? QStringLiteral("other") : QStringLiteral("local"),
                       deleted ? QStringLiteral("1") : QStringLiteral("NULL"));
        }
        const ContactMatch match = ProposalQueries(t.db()).bestContactMatch(QStringLiteral("Call"), text);
        QCOMPARE(match.contactId, expected < 0 ? QString() : QStringLiteral("ct:%1").arg(expected));
        QCOMPARE(match.confidence, confidence);
    }

    void callNoteBodyPrefersTheSummary_data()
    {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("transcript");
        QTest::addColumn<QString>("body");

        const QString longSummary = QString(2000, 's');
        QTest::newRow("summary trimmed") << "  Agreed on pricing \n"
                                         << "ignored"
                                         << "Agreed on pricing";
        QTest::newRow("a long summary is used whole") << longSummary << "ignored" << longSummary;
        QTest::newRow("blank summary falls back to the transcript on one line") << " \n\t "
                                                                                << "hello\nworld\n"
                                                                                << "hello world";
        QTest::newRow("transcript of exactly 1200 characters is used whole")
            << "" << QString(1200, 't') << QString(1200, 't');
        QTest::newRow("transcript of 1201 characters is cut") << "" << QString(1201, 't') << QString(1200, 't') + "...";
        QTest::newRow("long transcript is cut to 1200 characters")
            << "" << QString(5000, 't') << QString(1200, 't') + "...";
        QTest::newRow("the cut never splits a character")
            << "" << QString(1199, 't') + QString::fromUtf8("e\u0301") + "tail"
            << QString(1199, 't') + QString::fromUtf8("e\u0301") + "...";
    }

    void callNoteBodyPrefersTheSummary()
    {
        QFETCH(QString, summary);
        QFETCH(QString, transcript);
        QFETCH(QString, body);
        QCOMPARE(ProposalQueries::callNoteBody(QStringLiteral("Weekly sync"), summary, transcript),
                 "Call note: Weekly sync\n\n" + body
                     + "\n\nSource: Pavonet local call recording. Mic-only until system audio capture ships.");
    }

    void followUpTitleTakesTheFirstActionLine_data()
    {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("title");

        QTest::newRow("list marker removed") << "Discussed pricing\n- Next step: send the deck"
                                             << "Next step: send the deck";
        QTest::newRow("inner marker removed") << "Follow-up - send deck"
                                              << "Follow-up send deck";
        QTest::newRow("first qualifying line wins") << "Action: call Bob\nNext: e-mail Ann"
                                                    << "Action: call Bob";
        QTest::newRow("case kept, cue found in any case") << "SEND the contract"
                                                          << "SEND the contract";
        QTest::newRow("blank lines skipped, line trimmed") << "\n   \n  next call Monday  "
                                                           << "next call Monday";
        QTest::newRow("cut to 140 characters before markers are removed")
            << "Next" + QString("x- ").repeated(100) << "Next" + QString(46, 'x');
        QTest::newRow("no cue gives the fallback") << "We talked about the weather"
                                                   << "FALLBACK";
        QTest::newRow("empty summary gives the fallback") << ""
                                                          << "FALLBACK";
    }

    void followUpTitleTakesTheFirstActionLine()
    {
        QFETCH(QString, summary);
        QFETCH(QString, title);
        QCOMPARE(ProposalQueries::followUpTitle(summary, QStringLiteral("FALLBACK")), title);
    }

    void proposalsOfALinkedCallCarryItsContact()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        addContact(t, QStringLiteral("ct:ann"), QStringLiteral("Ann"));
        addRecording(t, QStringLiteral("call-1"), QStringLiteral("ct:ann"));
        db.setClock([] { return baseTime; });
        QVERIFY(ProposalQueries(db)
                    .createCRMProposalsForCall(QStringLiteral("call-1"), QStringLiteral("Sync"),
                                               QStringLiteral("Discussed scope\n- Send the quote"),
                                               QStringLiteral("hello"))
                    .ok());

        const QList<CRMUpdateProposalRow> rows = ProposalQueries(db).fetchCRMUpdateProposals(QString(), 10);
        QCOMPARE(rows.size(), 2);
        for (const CRMUpdateProposalRow& row : rows) {
            QCOMPARE(row.contactId, QStringLiteral("ct:ann"));
            QCOMPARE(row.confidence, 0.98);
            QCOMPARE(row.callId, QStringLiteral("call-1"));
            QCOMPARE(row.status, QStringLiteral("pending"));
            QCOMPARE(row.dealId, QString());
        }
        const std::optional<CRMUpdateProposalRow> note
            = ProposalQueries(db).crmProposal(QStringLiteral("proposal:call-1:note"));
        QVERIFY(note);
        QCOMPARE(note->title, QStringLiteral("Add call note"));
        QCOMPARE(note->payloadJson,
                 QStringLiteral("{\"body\":\"Call note: Sync\\n\\nDiscussed scope\\n- Send the quote\\n\\nSource: "
                                "Pavonet local call recording. Mic-only until system audio capture ships.\","
                                "\"call_id\":\"call-1\",\"call_title\":\"Sync\",\"source\":\"call_intelligence\"}"));
        const std::optional<CRMUpdateProposalRow> task
            = ProposalQueries(db).crmProposal(QStringLiteral("proposal:call-1:task"));
        QVERIFY(task);
        QCOMPARE(task->title, QStringLiteral("Create follow-up task"));
        QCOMPARE(task->payloadJson,
                 QStringLiteral("{\"call_id\":\"call-1\",\"due\":\"\",\"priority\":\"Normal\",\"source\":"
                                "\"call_intelligence\",\"status\":\"To do\",\"title\":\"Send the quote\"}"));
    }

    void processingACallAgainRefreshesOnlyPendingProposals()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        addRecording(t, QStringLiteral("call-1"));
        db.setClock([] { return baseTime; });
        QVERIFY(ProposalQueries(db)
                    .createCRMProposalsForCall(QStringLiteral("call-1"), QStringLiteral("Sync"), QString(),
                                               QStringLiteral("a"))
                    .ok());
        t.engineExec(QStringLiteral("UPDATE crm_update_proposal SET error='old failure';"));
        t.engineExec(QStringLiteral("UPDATE crm_update_proposal SET status='rejected' WHERE kind='task';"));

        db.setClock([] { return baseTime + 5000; });
        QVERIFY(ProposalQueries(db)
                    .createCRMProposalsForCall(QStringLiteral("call-1"), QStringLiteral("Sync"),
                                               QStringLiteral("New summary"), QStringLiteral("a"))
                    .ok());
        QCOMPARE(count(t, QStringLiteral("crm_update_proposal")), QStringLiteral("2"));
        const QString note = QStringLiteral("proposal:call-1:note");
        QCOMPARE(column(t, QStringLiteral("crm_update_proposal"), note, QStringLiteral("created_at")),
                 QString::number(baseTime));
        QCOMPARE(column(t, QStringLiteral("crm_update_proposal"), note, QStringLiteral("updated_at")),
                 QString::number(baseTime + 5000));
        QVERIFY(ProposalQueries(db).crmProposal(note)->payloadJson.contains(QStringLiteral("New summary")));
        QCOMPARE(column(t, QStringLiteral("crm_update_proposal"), note, QStringLiteral("error")),
                 QStringLiteral("<null>"));
        // The rejected task is left as it was.
        const QString task = QStringLiteral("proposal:call-1:task");
        QCOMPARE(column(t, QStringLiteral("crm_update_proposal"), task, QStringLiteral("updated_at")),
                 QString::number(baseTime));
        QCOMPARE(column(t, QStringLiteral("crm_update_proposal"), task, QStringLiteral("error")),
                 QStringLiteral("old failure"));
    }

    void proposalsWithoutContactAreStoredWithNullContact()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        addContact(t, QStringLiteral("ct:maria"), QStringLiteral("Maria Lopez"));
        addRecording(t, QStringLiteral("call-1"));
        QVERIFY(ProposalQueries(db)
                    .createCRMProposalsForCall(QStringLiteral("call-1"), QStringLiteral("Sync"), QString(),
                                               QStringLiteral("maria said hi"))
                    .ok());

        QCOMPARE(count(t, QStringLiteral("crm_update_proposal")), QStringLiteral("2"));
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT group_concat(DISTINCT typeof(contact_id)) || '/' || "
                                               "group_concat(DISTINCT typeof(deal_id)) FROM crm_update_proposal;")),
                 QStringLiteral("null/null"));
        const std::optional<CRMUpdateProposalRow> note
            = ProposalQueries(db).crmProposal(QStringLiteral("proposal:call-1:note"));
        QVERIFY(note);
        QCOMPARE(note->contactId, QString());
        QCOMPARE(note->confidence, 0.5);
        QCOMPARE(note->title, QStringLiteral("Link contact, then add call note"));

        // A refresh without a contact keeps the one linked meanwhile.
        QVERIFY(ProposalQueries(db).linkCRMUpdateProposal(note->id, QStringLiteral("ct:maria")) == true);
        QVERIFY(ProposalQueries(db)
                    .createCRMProposalsForCall(QStringLiteral("call-1"), QStringLiteral("Sync"), QString(),
                                               QStringLiteral("someone said hi"))
                    .ok());
        QCOMPARE(ProposalQueries(db).crmProposal(note->id)->contactId, QStringLiteral("ct:maria"));
    }

    void applyingANoteNeedsALinkedContact()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        addContact(t, QStringLiteral("ct:ann"), QStringLiteral("Ann"));
        addRecording(t, QStringLiteral("call-1"));
        QVERIFY(ProposalQueries(db)
                    .createCRMProposalsForCall(QStringLiteral("call-1"), QStringLiteral("Sync"),
                                               QStringLiteral("Summary"), QString())
                    .ok());
        const QString note = QStringLiteral("proposal:call-1:note");

        QVERIFY(ProposalQueries(db).applyCRMUpdateProposal(note) == false);
        QCOMPARE(ProposalQueries(db).crmProposal(note)->error,
                 QStringLiteral("No contact linked. Open CRM and link this call first."));
        QCOMPARE(ProposalQueries(db).crmProposal(note)->status, QStringLiteral("pending"));

        QVERIFY(ProposalQueries(db).linkCRMUpdateProposal(note, QStringLiteral("  \n")) == false);
        QVERIFY(ProposalQueries(db).linkCRMUpdateProposal(note, QStringLiteral("ct:nobody")) == false);
        QVERIFY(ProposalQueries(db).linkCRMUpdateProposal(note, QStringLiteral(" ct:ann ")) == true);
        const CRMUpdateProposalRow linked = *ProposalQueries(db).crmProposal(note);
        QCOMPARE(linked.contactId, QStringLiteral("ct:ann"));
        QCOMPARE(linked.title, QStringLiteral("Add call note"));
        QCOMPARE(linked.error, QString());
        QCOMPARE(linked.confidence, 0.98);
        // The recording and the call's other proposal are linked with it.
        QCOMPARE(column(t, QStringLiteral("call_recording"), QStringLiteral("call-1"), QStringLiteral("contact_id")),
                 QStringLiteral("ct:ann"));
        QCOMPARE(ProposalQueries(db).crmProposal(QStringLiteral("proposal:call-1:task"))->contactId,
                 QStringLiteral("ct:ann"));

        QVERIFY(ProposalQueries(db).applyCRMUpdateProposal(note) == true);
        QCOMPARE(ProposalQueries(db).crmProposal(note)->status, QStringLiteral("applied"));
        QVERIFY(column(t, QStringLiteral("crm_update_proposal"), note, QStringLiteral("applied_at")).toLongLong() > 0);
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT contact_id || '|' || body FROM contact_note;")),
                 QStringLiteral("ct:ann|Call note: Sync\n\nSummary\n\nSource: Pavonet local call recording. "
                                "Mic-only until system audio capture ships."));
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT entity_type || '/' || action FROM crm_mutation_queue;")),
                 QStringLiteral("contact_note/create"));
    }

    void applyingATaskFillsItsDefaults_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("task"); // title|due|priority|status

        QTest::newRow("full payload") << R"({"title":" Send deck ","due":"Friday","priority":"High","status":"Doing"})"
                                      << "Send deck|Friday|High|Doing";
        QTest::newRow("priority and status missing") << R"({"title":"Send deck"})"
                                                     << "Send deck||Normal|To do";
        QTest::newRow("values that are not text") << R"({"title":7,"due":1,"priority":null,"status":false})"
                                                  << "Stored title||Normal|To do";
        QTest::newRow("payload that is not JSON") << "not json"
                                                  << "Stored title||Normal|To do";
    }

    void applyingATaskFillsItsDefaults()
    {
        QFETCH(QString, payload);
        QFETCH(QString, task);
        TempDatabase t;
        addProposal(t, QStringLiteral("p1"), QStringLiteral("task"), payload);
        QVERIFY(ProposalQueries(t.db()).applyCRMUpdateProposal(QStringLiteral("p1")) == true);
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT title || '|' || due || '|' || priority || '|' || status || "
                                               "'|' || typeof(contact_id) FROM crm_task;")),
                 task + QStringLiteral("|null"));
        QCOMPARE(ProposalQueries(t.db()).crmProposal(QStringLiteral("p1"))->status, QStringLiteral("applied"));
    }

    void applyRefusalsKeepTheProposalPending_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("error");

        QTest::newRow("empty note body") << "note"
                                         << R"({"body":"  \n "})"
                                         << "Call note payload is empty.";
        QTest::newRow("note body not text") << "note"
                                            << R"({"body":3})"
                                            << "Call note payload is empty.";
        QTest::newRow("unknown kind") << "deal"
                                      << "{}"
                                      << "Unsupported proposal kind: deal";
    }

    void applyRefusalsKeepTheProposalPending()
    {
        QFETCH(QString, kind);
        QFETCH(QString, payload);
        QFETCH(QString, error);
        TempDatabase t;
        addContact(t, QStringLiteral("ct:ann"), QStringLiteral("Ann"));
        addProposal(t, QStringLiteral("p1"), kind, payload, QStringLiteral("pending"), QStringLiteral("ct:ann"));
        QVERIFY(ProposalQueries(t.db()).applyCRMUpdateProposal(QStringLiteral("p1")) == false);
        const CRMUpdateProposalRow row = *ProposalQueries(t.db()).crmProposal(QStringLiteral("p1"));
        QCOMPARE(row.status, QStringLiteral("pending"));
        QCOMPARE(row.error, error);
        QCOMPARE(count(t, QStringLiteral("contact_note")), QStringLiteral("0"));
        QCOMPARE(count(t, QStringLiteral("crm_mutation_queue")), QStringLiteral("0"));
    }

    void failedWriteLeavesTheProposalPending_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("refusedTable");
        QTest::addColumn<QString>("error");

        QTest::newRow("note insert fails") << "note"
                                           << "contact_note"
                                           << "Adding the call note failed: refused";
        QTest::newRow("task insert fails") << "task"
                                           << "crm_task"
                                           << "Creating the follow-up task failed: refused";
        QTest::newRow("mutation queue fails") << "note"
                                              << "crm_mutation_queue"
                                              << "Adding the call note failed: refused";
    }

    // A statement that fails is a failure, never "nothing to apply": the press around the apply rolls back, so nothing
    // of it stays, and applying again writes the change once.
    void failedWriteLeavesTheProposalPending()
    {
        QFETCH(QString, kind);
        QFETCH(QString, refusedTable);
        QFETCH(QString, error);
        TempDatabase t;
        addContact(t, QStringLiteral("ct:ann"), QStringLiteral("Ann"));
        addProposal(t, QStringLiteral("p1"), kind, R"({"body":"Note","title":"Task"})", QStringLiteral("pending"),
                    QStringLiteral("ct:ann"));
        refuse(t, refusedTable);
        const QString before = column(t, QStringLiteral("crm_update_proposal"), QStringLiteral("p1"),
                                      QStringLiteral("status || '|' || COALESCE(error, '') || '|' || updated_at"));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("LocalDB.run step failed .*refused.*"));
        const Result<bool> applied = t.db().press(QStringLiteral("Applying the proposal"), [&] {
            return ProposalQueries(t.db()).applyCRMUpdateProposal(QStringLiteral("p1"));
        });
        QCOMPARE(applied.error(), error);
        QVERIFY(!t.db().inTransaction());
        QCOMPARE(column(t, QStringLiteral("crm_update_proposal"), QStringLiteral("p1"),
                        QStringLiteral("status || '|' || COALESCE(error, '') || '|' || updated_at")),
                 before);
        QCOMPARE(count(t, QStringLiteral("contact_note")), QStringLiteral("0"));
        QCOMPARE(count(t, QStringLiteral("crm_task")), QStringLiteral("0"));
        QCOMPARE(count(t, QStringLiteral("crm_mutation_queue")), QStringLiteral("0"));

        t.engineExec(QStringLiteral("DROP TRIGGER refuse_%1;").arg(refusedTable));
        QVERIFY(ProposalQueries(t.db()).applyCRMUpdateProposal(QStringLiteral("p1")) == true);
        QCOMPARE(ProposalQueries(t.db()).crmProposal(QStringLiteral("p1"))->status, QStringLiteral("applied"));
        QCOMPARE(count(t, QStringLiteral("crm_mutation_queue")), QStringLiteral("1"));
    }

    void failedStatusWriteUndoesTheNote()
    {
        TempDatabase t;
        addContact(t, QStringLiteral("ct:ann"), QStringLiteral("Ann"));
        addProposal(t, QStringLiteral("p1"), QStringLiteral("note"), R"({"body":"Note"})", QStringLiteral("pending"),
                    QStringLiteral("ct:ann"));
        t.engineExec(QStringLiteral("CREATE TRIGGER refuse_applied BEFORE UPDATE ON crm_update_proposal WHEN "
                                    "NEW.status='applied' BEGIN SELECT RAISE(ABORT, 'refused'); END;"));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("LocalDB.run step failed .*refused.*"));
        QCOMPARE(ProposalQueries(t.db()).applyCRMUpdateProposal(QStringLiteral("p1")).error(),
                 QStringLiteral("Applying the proposal failed: refused"));
        QCOMPARE(ProposalQueries(t.db()).crmProposal(QStringLiteral("p1"))->status, QStringLiteral("pending"));
        QCOMPARE(count(t, QStringLiteral("contact_note")), QStringLiteral("0"));
        // The connection is not left inside the transaction: the engine can write at once.
        QVERIFY(t.engineExec(QStringLiteral("INSERT INTO contact(id) VALUES('ct:engine');")));
    }

    // Linking moves the recording and the call's proposals together: a refused proposal update inside the press
    // leaves the recording unlinked too, and says why.
    void failedLinkLinksNothing()
    {
        TempDatabase t;
        addContact(t, QStringLiteral("ct:ann"), QStringLiteral("Ann"));
        addRecording(t, QStringLiteral("call-1"));
        QVERIFY(ProposalQueries(t.db())
                    .createCRMProposalsForCall(QStringLiteral("call-1"), QStringLiteral("Sync"),
                                               QStringLiteral("Summary"), QString())
                    .ok());
        t.engineExec(QStringLiteral("CREATE TRIGGER refuse_link BEFORE UPDATE OF contact_id ON crm_update_proposal "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("LocalDB.*failed.*refused.*"));
        const Result<bool> linked = t.db().press(QStringLiteral("Linking the proposal"), [&] {
            return ProposalQueries(t.db()).linkCRMUpdateProposal(QStringLiteral("proposal:call-1:note"),
                                                                 QStringLiteral("ct:ann"));
        });
        QCOMPARE(linked.error(), QStringLiteral("Linking the proposal failed: refused"));
        QCOMPARE(column(t, QStringLiteral("call_recording"), QStringLiteral("call-1"), QStringLiteral("contact_id")),
                 QStringLiteral("<null>"));
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT COUNT(*) FROM crm_update_proposal WHERE contact_id IS NULL;")),
                 QStringLiteral("2"));
    }

    // A read that fails is not "nothing pending": every review says it failed and writes nothing.
    void unreadableProposalsFailTheReviews()
    {
        TempDatabase t;
        addContact(t, QStringLiteral("ct:ann"), QStringLiteral("Ann"));
        t.engineExec(QStringLiteral("DROP TABLE crm_update_proposal;"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("LocalDB.*"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("LocalDB.*"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("LocalDB.*"));
        QVERIFY(ProposalQueries(t.db())
                    .applyCRMUpdateProposal(QStringLiteral("p1"))
                    .error()
                    .startsWith(QStringLiteral("Applying the proposal failed: no such table")));
        QVERIFY(ProposalQueries(t.db())
                    .linkCRMUpdateProposal(QStringLiteral("p1"), QStringLiteral("ct:ann"))
                    .error()
                    .startsWith(QStringLiteral("Linking the proposal failed: no such table")));
        QVERIFY(ProposalQueries(t.db())
                    .rejectCRMUpdateProposal(QStringLiteral("p1"))
                    .error()
                    .startsWith(QStringLiteral("Rejecting the proposal failed: no such table")));
    }

    void appliedAndRejectedProposalsAreNeverAppliedAgain_data()
    {
        QTest::addColumn<QString>("status");
        QTest::newRow("applied") << "applied";
        QTest::newRow("rejected") << "rejected";
    }

    // Applying or linking again would write the note twice; rejecting only records the user's word, from any
    // status, and leaves what an earlier apply wrote.
    void appliedAndRejectedProposalsAreNeverAppliedAgain()
    {
        QFETCH(QString, status);
        TempDatabase t;
        addContact(t, QStringLiteral("ct:ann"), QStringLiteral("Ann"));
        addProposal(t, QStringLiteral("p1"), QStringLiteral("note"), R"({"body":"Note"})", status,
                    QStringLiteral("ct:ann"));
        t.engineExec(QStringLiteral("UPDATE crm_update_proposal SET applied_at=5 WHERE status='applied';"));
        LocalDB& db = t.db();
        db.setClock([] { return baseTime + 9; });
        QVERIFY(ProposalQueries(db).applyCRMUpdateProposal(QStringLiteral("p1")) == false);
        QVERIFY(ProposalQueries(db).linkCRMUpdateProposal(QStringLiteral("p1"), QStringLiteral("ct:ann")) == false);
        QCOMPARE(ProposalQueries(db).crmProposal(QStringLiteral("p1"))->status, status);
        QCOMPARE(column(t, QStringLiteral("crm_update_proposal"), QStringLiteral("p1"), QStringLiteral("updated_at")),
                 QString::number(baseTime));
        QCOMPARE(count(t, QStringLiteral("contact_note")), QStringLiteral("0"));

        QVERIFY(ProposalQueries(db).rejectCRMUpdateProposal(QStringLiteral("p1")) == true);
        QCOMPARE(ProposalQueries(db).crmProposal(QStringLiteral("p1"))->status, QStringLiteral("rejected"));
        QCOMPARE(column(t, QStringLiteral("crm_update_proposal"), QStringLiteral("p1"),
                        QStringLiteral("rejected_at || '|' || COALESCE(applied_at, 'none')")),
                 QStringLiteral("%1|%2").arg(baseTime + 9).arg(status == QLatin1String("applied") ? "5" : "none"));
        QVERIFY(ProposalQueries(db).applyCRMUpdateProposal(QStringLiteral("p1")) == false);
        QCOMPARE(count(t, QStringLiteral("contact_note")), QStringLiteral("0"));
    }

    void rejectingAPendingProposal()
    {
        TempDatabase t;
        addProposal(t, QStringLiteral("p1"), QStringLiteral("task"), QStringLiteral("{}"));
        t.db().setClock([] { return baseTime + 7; });
        QVERIFY(ProposalQueries(t.db()).rejectCRMUpdateProposal(QStringLiteral("unknown")) == false);
        QVERIFY(ProposalQueries(t.db()).rejectCRMUpdateProposal(QStringLiteral("p1")) == true);
        QCOMPARE(ProposalQueries(t.db()).crmProposal(QStringLiteral("p1"))->status, QStringLiteral("rejected"));
        QCOMPARE(column(t, QStringLiteral("crm_update_proposal"), QStringLiteral("p1"), QStringLiteral("rejected_at")),
                 QString::number(baseTime + 7));
        QCOMPARE(column(t, QStringLiteral("crm_update_proposal"), QStringLiteral("p1"), QStringLiteral("applied_at")),
                 QStringLiteral("<null>"));
    }

    void proposalsListByStatusNewestFirst()
    {
        TempDatabase t;
        addProposal(t, QStringLiteral("old"), QStringLiteral("note"), QStringLiteral("{}"), QStringLiteral("pending"),
                    QString(), baseTime);
        addProposal(t, QStringLiteral("new"), QStringLiteral("note"), QStringLiteral("{}"), QStringLiteral("pending"),
                    QString(), baseTime + 2);
        addProposal(t, QStringLiteral("done"), QStringLiteral("task"), QStringLiteral("{}"), QStringLiteral("applied"),
                    QString(), baseTime + 1);
        addProposal(t, QStringLiteral("elsewhere"), QStringLiteral("task"), QStringLiteral("{}"),
                    QStringLiteral("pending"), QString(), baseTime + 3, QStringLiteral("other"));
        const auto ids = [&t](const QString& status, int limit) {
            QStringList result;
            for (const CRMUpdateProposalRow& row : ProposalQueries(t.db()).fetchCRMUpdateProposals(status, limit))
                result << row.id;
            return result;
        };
        QCOMPARE(ids(QString(), 10), (QStringList { "new", "done", "old" }));
        QCOMPARE(ids(QStringLiteral("pending"), 10), (QStringList { "new", "old" }));
        QCOMPARE(ids(QStringLiteral("pending"), 1), (QStringList { "new" }));
        QVERIFY(!ProposalQueries(t.db()).crmProposal(QStringLiteral("elsewhere")));
    }

    void contactSearchForLinking()
    {
        TempDatabase t;
        addContact(t, QStringLiteral("ct:ann"), QStringLiteral("Ann"), baseTime + 2);
        addContact(t, QStringLiteral("ct:bob"), QString(), baseTime + 1);
        addContact(t, QStringLiteral("ct:gone"), QStringLiteral("Gone"), baseTime + 3, QStringLiteral("local"),
                   QStringLiteral("1"));
        addContact(t, QStringLiteral("ct:far"), QStringLiteral("Far"), baseTime + 4, QStringLiteral("other"));
        t.engineExec(QStringLiteral(
            "INSERT INTO contact_identity(id, workspace_id, contact_id, channel, handle, email, phone) VALUES "
            "('i1', 'local', 'ct:ann', 'GMAIL', 'ann@acme.com', 'ann@acme.com', NULL),"
            "('i2', 'local', 'ct:ann', 'WHATSAPP', '4912@s.whatsapp.net', NULL, '4912'),"
            "('i3', 'local', 'ct:bob', 'TELEGRAM', 'bob_t', NULL, NULL),"
            "('i4', 'other', 'ct:ann', 'SLACK', 'ann-other', NULL, NULL);"));
        LocalDB& db = t.db();

        const QList<ContactLinkRow> all = ProposalQueries(db).searchContactLinks(QStringLiteral("  "), 30);
        QCOMPARE(all.size(), 2);
        QCOMPARE(all.at(0).id, QStringLiteral("ct:ann"));
        const QStringList platforms = all.at(0).platforms.split(',');
        QCOMPARE(QSet<QString>(platforms.begin(), platforms.end()), (QSet<QString> { "GMAIL", "WHATSAPP" }));
        // No name: the id, made readable.
        QCOMPARE(all.at(1), (ContactLinkRow { "ct:bob", "ct:bob", "TELEGRAM", "bob_t" }));

        const QList<ContactLinkRow> byEmail = ProposalQueries(db).searchContactLinks(QStringLiteral("acme"), 30);
        QCOMPARE(byEmail, (QList<ContactLinkRow> { { "ct:ann", "Ann", "GMAIL", "ann@acme.com" } }));
        // LIKE wildcards in the query act as wildcards.
        QCOMPARE(ProposalQueries(db).searchContactLinks(QStringLiteral("b_b"), 30).size(), 1);
        QCOMPARE(ProposalQueries(db).searchContactLinks(QStringLiteral("zzz"), 30).size(), 0);
    }

    void bodyPreview_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("preview");
        QTest::newRow("note body") << R"({"body":"Hello","title":"T"})"
                                   << "Hello";
        QTest::newRow("task title") << R"({"due":"","title":"Send deck"})"
                                    << "Send deck";
        QTest::newRow("empty body falls through to summary") << R"({"body":"","summary":"S"})"
                                                             << "S";
        QTest::newRow("body that is not text") << R"({"body":5,"title":"T"})"
                                               << "T";
        QTest::newRow("untrimmed") << R"({"body":"  x "})"
                                   << "  x ";
        QTest::newRow("empty object") << "{}"
                                      << "";
        QTest::newRow("array") << R"(["body"])"
                               << "";
        QTest::newRow("not JSON") << "body"
                                  << "";
    }

    void bodyPreview()
    {
        QFETCH(QString, payload);
        QFETCH(QString, preview);
        CRMUpdateProposalRow row;
        row.payloadJson = payload;
        QCOMPARE(row.bodyPreview(), preview);
    }
};

PAVONET_TEST_CLASS(TestProposalQueries)
} // namespace TestProposalQueriesFile
#include "TestProposalQueries.moc"
