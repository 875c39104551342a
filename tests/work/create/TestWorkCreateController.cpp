#include "TestRegistry.h"

#include "doubles/TempDatabase.h"
#include "work/create/WorkCreateController.h"

#include <QSignalSpy>
#include <QtTest>

namespace TestWorkCreateControllerFile {
namespace {
using namespace Qt::StringLiterals;

// A create flow over a real file, with the selection the test sets.
struct Fixture
{
    TempDatabase t;
    std::optional<WorkContextRow> stored;
    WorkContextSeed shown { u"empty-ops"_s, u"Empty"_s, u"No processes yet"_s, QString(), QString(), QString() };
    WorkCreateController create { t.db(), u"Ops"_s, [this] {
                                     return WorkCreateController::Selection { stored, shown };
                                 } };

    void selectStoredContext()
    {
        t.engineExec(u"INSERT INTO work_context(id, module, kind, slug, title, status, created_at, updated_at) "
                     "VALUES('ctx:ops:payroll', 'ops', 'payroll', 'payroll', 'Payroll', 'active', "
                     "'2020-01-01T00:00:00Z', '2020-01-01T00:00:00Z');"_s);
        WorkContextRow row;
        row.id = u"ctx:ops:payroll"_s;
        row.module = u"ops"_s;
        row.kind = u"payroll"_s;
        row.slug = u"payroll"_s;
        row.title = u"Payroll"_s;
        stored = row;
        shown = { row.id, u"Payroll"_s, row.title, row.slug, u"0 open"_s, u"active"_s };
    }

    QString scalar(const QString& sql) { return t.engineScalar(sql).value_or(u"<none>"_s); }
};
} // namespace

class TestWorkCreateController final : public QObject
{
    Q_OBJECT

private slots:
    void openingAFlowSetsItsDefaults()
    {
        Fixture f;
        f.create.setTitle(u"left over"_s);
        f.create.setAskTarget(u"Human/agent"_s);
        f.create.beginCreate(WorkCreateFlow::Note);
        QCOMPARE(f.create.flow(), WorkCreateFlow::Note);
        QCOMPARE(f.create.form().kind, u"note"_s);
        QCOMPARE(f.create.form().title, QString());
        QCOMPARE(f.create.form().priority, u"normal"_s);
        QCOMPARE(f.create.form().owner, u"Remy"_s);
        QCOMPARE(f.create.form().askTarget, u"JexAI"_s);
        f.create.beginCreate(WorkCreateFlow::Context);
        QCOMPARE(f.create.form().kind, u"task"_s);
        QVERIFY(!f.create.canSave());
        f.create.setTitle(u" \n "_s);
        QVERIFY(!f.create.canSave());
        f.create.setTitle(u" x"_s);
        QVERIFY(f.create.canSave());
    }

    void contextIsSavedUnderItsSlugAndSelected()
    {
        Fixture f;
        QSignalSpy saved(&f.create, &WorkCreateController::contextSaved);
        f.create.beginCreate(WorkCreateFlow::Context);
        f.create.setTitle(u"Hiring Pipeline!!"_s);
        f.create.setKind(QString());
        f.create.setSummary(u"  the summary "_s);
        f.create.saveCreateDraft(WorkCreateFlow::Context);
        QCOMPARE(f.create.error(), std::nullopt);
        QCOMPARE(f.create.flow(), std::nullopt);
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.first().first().toString(), u"ctx:ops:hiring-pipeline"_s);
        QCOMPARE(f.scalar(u"SELECT kind || '|' || subtitle || '|' || status || '|' || owner FROM work_context "
                          "WHERE id='ctx:ops:hiring-pipeline';"_s),
                 u"workspace|the summary|active|Remy"_s);

        // Another title of the same slug is another context, here one that another program changed: the sheet names
        // it and leaves it as it is, closed, with its owner, reference and metadata.
        f.t.engineExec(
            u"UPDATE work_context SET id='ctx:custom', title='Hiring', status='closed', external_ref='crm:7', "
            "metadata_json='{\"k\":1}';"_s);
        f.create.beginCreate(WorkCreateFlow::Context);
        f.create.setTitle(u"hiring pipeline"_s);
        f.create.setKind(u"hiring"_s);
        f.create.setOwner(u"Ana"_s);
        f.create.saveCreateDraft(WorkCreateFlow::Context);
        QCOMPARE(f.create.error(),
                 u"Saving the context failed: the slug \"hiring-pipeline\" belongs to the context \"Hiring\""_s);
        QCOMPARE(f.create.flow(), WorkCreateFlow::Context);
        QCOMPARE(saved.size(), 1);
        QCOMPARE(f.scalar(u"SELECT COUNT(*) || '|' || kind || '|' || subtitle || '|' || status || '|' || owner || '|' "
                          "|| external_ref || '|' || metadata_json FROM work_context;"_s),
                 u"1|workspace|the summary|closed|Remy|crm:7|{\"k\":1}"_s);
    }

    void failuresKeepTheSheetOpenWithTheirMessage_data()
    {
        QTest::addColumn<int>("flow");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("dropTable");
        QTest::addColumn<QString>("error");

        QTest::newRow("context, blank title")
            << int(WorkCreateFlow::Context) << u" \n"_s << QString() << u"Title is required."_s;
        QTest::newRow("context, no table")
            << int(WorkCreateFlow::Context) << u"A"_s << u"work_context"_s << u"Could not save work_context."_s;
        QTest::newRow("item, blank title")
            << int(WorkCreateFlow::Item) << QString() << QString() << u"Title is required."_s;
        QTest::newRow("item, no table") << int(WorkCreateFlow::Item) << u"A"_s << u"work_item"_s
                                        << u"Could not save work_item."_s;
        QTest::newRow("note, no table") << int(WorkCreateFlow::Note) << u"A"_s << u"work_evidence"_s
                                        << u"Could not save work_evidence note."_s;
        QTest::newRow("ask, blank question")
            << int(WorkCreateFlow::Ask) << u"  "_s << QString() << u"Question is required."_s;
        QTest::newRow("ask, no table") << int(WorkCreateFlow::Ask) << u"Why?"_s << u"ask"_s
                                       << u"Could not save ops ask."_s;
    }

    void failuresKeepTheSheetOpenWithTheirMessage()
    {
        QFETCH(int, flow);
        QFETCH(QString, title);
        QFETCH(QString, dropTable);
        QFETCH(QString, error);
        Fixture f;
        if (!dropTable.isEmpty())
            f.t.engineExec(u"DROP TABLE %1;"_s.arg(dropTable));
        QSignalSpy written(&f.create, &WorkCreateController::rowsWritten);
        f.create.beginCreate(WorkCreateFlow(flow));
        f.create.setTitle(title);
        f.create.saveCreateDraft(WorkCreateFlow(flow));
        QCOMPARE(f.create.error(), error);
        QCOMPARE(f.create.flow(), WorkCreateFlow(flow));
        QCOMPARE(f.create.form().title, title);
        QCOMPARE(written.size(), 0);
    }

    // A write the database refuses is shown with its reason, not as a missing table: the save itself keeps the
    // sheet open; a refused status message after a saved item is told once the sheet has closed. Under another
    // program's write lock the save writes neither the item nor its message and says the database is busy.
    void refusedWritesAreToldWithTheirReason()
    {
        Fixture f;
        f.t.db().setBusyTimeout(50);
        f.create.beginCreate(WorkCreateFlow::Item);
        f.create.setTitle(u"Check totals"_s);
        QVERIFY(f.t.engineExec(u"BEGIN IMMEDIATE;"_s));
        f.create.saveCreateDraft(WorkCreateFlow::Item);
        QVERIFY(f.t.engineExec(u"ROLLBACK;"_s));
        QCOMPARE(f.create.error(),
                 u"Creating the work item failed: the database is busy (another program is writing)"_s);
        QCOMPARE(f.create.flow(), WorkCreateFlow::Item);
        QCOMPARE(f.scalar(u"SELECT (SELECT count(*) FROM work_item) + (SELECT count(*) FROM work_message)"_s), u"0"_s);

        f.t.engineExec(u"CREATE TRIGGER quiet BEFORE INSERT ON work_message BEGIN SELECT RAISE(ABORT, 'chat is "
                       "read-only'); END;"_s);
        QSignalSpy told(&f.create, &WorkCreateController::sideWriteFailed);
        f.create.saveCreateDraft(WorkCreateFlow::Item);
        QCOMPARE(f.create.error(), std::nullopt);
        QCOMPARE(f.create.flow(), std::nullopt);
        QCOMPARE(f.scalar(u"SELECT count(*) FROM work_item"_s), u"1"_s);
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().first().toString(), u"Posting the message failed: chat is read-only"_s);
    }

    void riskyItemGetsAProposedDecisionInTheSelectedContext()
    {
        Fixture f;
        f.selectStoredContext();
        QSignalSpy saved(&f.create, &WorkCreateController::workSaved);
        f.create.beginCreate(WorkCreateFlow::Item);
        f.create.setTitle(u"Chase client"_s);
        f.create.setKind(u"reply"_s);
        f.create.setPriority(u"high"_s);
        f.create.saveCreateDraft(WorkCreateFlow::Item);
        QCOMPARE(f.create.error(), std::nullopt);
        QCOMPARE(f.create.flow(), std::nullopt);
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.first().first().value<WorkInspectorTab>(), WorkInspectorTab::Tasks);
        QCOMPARE(f.scalar(u"SELECT context_id || '|' || kind || '|' || status || '|' || priority || '|' || source "
                          "FROM work_item;"_s),
                 u"ctx:ops:payroll|reply|open|high|pavonet-ui"_s);
        const QString itemId = f.scalar(u"SELECT id FROM work_item;"_s);
        QVERIFY(itemId.startsWith(u"item:swift:"_s));
        QCOMPARE(f.scalar(u"SELECT body FROM work_message WHERE kind='status';"_s),
                 u"Created work_item "_s + itemId + u": Chase client."_s);
        QCOMPARE(f.scalar(u"SELECT title || '|' || status || '|' || risk || '|' || context_id FROM work_decision;"_s),
                 u"Review Chase client|proposed|external|ctx:ops:payroll"_s);
        QVERIFY(f.scalar(u"SELECT updated_at FROM work_context;"_s) != u"2020-01-01T00:00:00Z"_s);
    }

    void itemWithoutAContextBelongsToTheModuleAndSurvivesAMissingDecisionTable()
    {
        Fixture f;
        f.t.engineExec(u"DROP TABLE work_decision;"_s);
        f.create.beginCreate(WorkCreateFlow::Item);
        f.create.setTitle(u"Pay vendor"_s);
        f.create.setKind(u"  "_s);
        f.create.saveCreateDraft(WorkCreateFlow::Item);
        QCOMPARE(f.create.error(), std::nullopt);
        QCOMPARE(f.scalar(u"SELECT COALESCE(context_id, 'NULL') || '|' || kind FROM work_item;"_s), u"NULL|task"_s);
        QCOMPARE(f.scalar(u"SELECT COALESCE(context_id, 'NULL') FROM work_message;"_s), u"NULL"_s);
    }

    void noteIsKeptAsEvidence()
    {
        Fixture f;
        f.selectStoredContext();
        QSignalSpy saved(&f.create, &WorkCreateController::workSaved);
        f.create.beginCreate(WorkCreateFlow::Note);
        f.create.setTitle(u"Runbook for Payroll"_s);
        f.create.setKind(QString());
        f.create.setSummary(u"steps"_s);
        f.create.saveCreateDraft(WorkCreateFlow::Note);
        QCOMPARE(f.create.error(), std::nullopt);
        QCOMPARE(saved.first().first().value<WorkInspectorTab>(), WorkInspectorTab::Evidence);
        const QString id = f.scalar(u"SELECT id FROM work_evidence;"_s);
        QVERIFY(id.startsWith(u"ev:swift:"_s));
        QCOMPARE(f.scalar(u"SELECT kind || '|' || source || '|' || summary || '|' || uri FROM work_evidence;"_s),
                 u"note|pavonet-ui|steps|"_s);
        QCOMPARE(f.scalar(u"SELECT body FROM work_message;"_s),
                 u"Created work_evidence "_s + id + u": Runbook for Payroll."_s);
    }

    void askForAPersonClosesAndAskForTheAssistantWaits()
    {
        Fixture f;
        QSignalSpy answer(&f.create, &WorkCreateController::answerRequested);
        f.create.beginCreate(WorkCreateFlow::Ask);
        f.create.setTitle(u"Who signs?"_s);
        f.create.setAskTarget(u"Human/agent"_s);
        f.create.setAskUrgency(u"high"_s);
        f.create.saveCreateDraft(WorkCreateFlow::Ask);
        QCOMPARE(f.create.flow(), std::nullopt);
        QCOMPARE(answer.size(), 0);
        // Without a stored context the ask is filed under the placeholder's id.
        QCOMPARE(f.scalar(u"SELECT COALESCE(project_id, 'NULL') || '|' || urgency || '|' || status FROM ask;"_s),
                 u"NULL|high|open"_s);
        const QString askId = f.scalar(u"SELECT id FROM ask;"_s);
        QCOMPARE(f.scalar(u"SELECT body || '|' || kind FROM work_message;"_s),
                 u"Created ops_ask "_s + askId + u": Who signs?|ask"_s);

        f.create.beginCreate(WorkCreateFlow::Ask);
        f.create.setTitle(u"And who pays?"_s);
        f.create.saveCreateDraft(WorkCreateFlow::Ask);
        QCOMPARE(f.create.flow(), WorkCreateFlow::Ask);
        QVERIFY(f.create.busy());
        QVERIFY(!f.create.canSave());
        QCOMPARE(answer.size(), 1);
        QCOMPARE(answer.first().first().value<OpsAskRow>().question, u"And who pays?"_s);

        // While the answer is awaited a save changes nothing, not even the error.
        f.create.setTitle(QString());
        f.create.saveCreateDraft(WorkCreateFlow::Ask);
        QCOMPARE(f.create.error(), std::nullopt);
        QCOMPARE(f.scalar(u"SELECT COUNT(*) FROM ask;"_s), u"2"_s);

        f.create.finishAnswer(u"Ask saved; JexAI could not answer: x"_s);
        QVERIFY(!f.create.busy());
        QCOMPARE(f.create.flow(), WorkCreateFlow::Ask);
        QCOMPARE(f.create.error(), u"Ask saved; JexAI could not answer: x"_s);
        f.create.finishAnswer(std::nullopt);
        QCOMPARE(f.create.flow(), std::nullopt);

        // An answer never closes a sheet opened after its ask was saved, nor puts its error there.
        f.create.beginCreate(WorkCreateFlow::Ask);
        f.create.setTitle(u"Who ships?"_s);
        f.create.saveCreateDraft(WorkCreateFlow::Ask);
        QVERIFY(f.create.busy());
        f.create.cancel();
        f.create.beginCreate(WorkCreateFlow::Item);
        f.create.setTitle(u"Typed meanwhile"_s);
        f.create.finishAnswer(u"Ask saved; JexAI could not answer: x"_s);
        f.create.finishAnswer(std::nullopt);
        QCOMPARE(f.create.flow(), WorkCreateFlow::Item);
        QCOMPARE(f.create.form().title, u"Typed meanwhile"_s);
        QCOMPARE(f.create.error(), std::nullopt);
    }

    void quickActionsChooseTheirFlowByKeyword_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<int>("flow");
        QTest::addColumn<QStringList>("form"); // kind, title, summary, priority, owner, target, urgency

        const QString ctx = u" for Payroll"_s;
        QTest::newRow("invoice check") << u"Invoice Check"_s << u"status + evidence"_s << int(WorkCreateFlow::Item)
                                       << QStringList { u"finance"_s,
                                                        u"Invoice Check"_s + ctx,
                                                        u"status + evidence"_s,
                                                        u"high"_s,
                                                        u"Remy"_s,
                                                        u"keep"_s,
                                                        u"keep"_s };
        QTest::newRow("approval ask") << u"Approval Ask"_s << u"risk labeled ask"_s << int(WorkCreateFlow::Ask)
                                      << QStringList { u"keep"_s, u"Approval Ask"_s, u"risk labeled ask"_s,
                                                       u"keep"_s, u"keep"_s,         u"Human/agent"_s,
                                                       u"high"_s };
        QTest::newRow("runbook") << u"Runbook"_s << u"process memory"_s << int(WorkCreateFlow::Note)
                                 << QStringList { u"runbook"_s, u"Runbook"_s + ctx, u"process memory"_s,
                                                  u"keep"_s,    u"keep"_s,          u"keep"_s,
                                                  u"keep"_s };
        QTest::newRow("candidate screen")
            << u"Candidate Screen"_s << u"local work record"_s << int(WorkCreateFlow::Item)
            << QStringList {
                   u"screen"_s, u"Candidate Screen"_s + ctx, u"local work record"_s, u"normal"_s, u"Remy"_s, u"keep"_s,
                   u"keep"_s
               };
        QTest::newRow("task holds ask") << u"Plan task"_s << u"s"_s << int(WorkCreateFlow::Ask)
                                        << QStringList { u"keep"_s, u"Plan task"_s,   u"s"_s,     u"keep"_s,
                                                         u"keep"_s, u"Human/agent"_s, u"normal"_s };
        QTest::newRow("document") << u"Document"_s << u"s"_s << int(WorkCreateFlow::Note)
                                  << QStringList { u"note"_s, u"Document"_s + ctx, u"s"_s,   u"keep"_s,
                                                   u"keep"_s, u"keep"_s,           u"keep"_s };
        QTest::newRow("debug run") << u"Debug run"_s << u"s"_s << int(WorkCreateFlow::Item)
                                   << QStringList { u"bug"_s,  u"Debug run"_s + ctx,
                                                    u"s"_s,    u"high"_s,
                                                    u"Remy"_s, u"keep"_s,
                                                    u"keep"_s };
        QTest::newRow("approval runbook") << u"Approval runbook"_s << u"s"_s << int(WorkCreateFlow::Ask)
                                          << QStringList { u"keep"_s, u"Approval runbook"_s, u"s"_s,   u"keep"_s,
                                                           u"keep"_s, u"Human/agent"_s,      u"high"_s };
        QTest::newRow("draft reply") << u"Draft Reply"_s << u"approval-gated draft"_s << int(WorkCreateFlow::Item)
                                     << QStringList { u"reply"_s,
                                                      u"Draft Reply"_s + ctx,
                                                      u"approval-gated draft"_s,
                                                      u"high"_s,
                                                      u"Remy"_s,
                                                      u"keep"_s,
                                                      u"keep"_s };
    }

    void quickActionsChooseTheirFlowByKeyword()
    {
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(int, flow);
        QFETCH(QStringList, form);
        Fixture f;
        f.selectStoredContext();
        // Fields a branch does not name keep what they held.
        for (auto set :
             { &WorkCreateController::setKind, &WorkCreateController::setPriority, &WorkCreateController::setOwner,
               &WorkCreateController::setAskTarget, &WorkCreateController::setAskUrgency })
            (f.create.*set)(u"keep"_s);
        f.create.beginQuickAction(title, subtitle);
        QCOMPARE(f.create.flow(), WorkCreateFlow(flow));
        const WorkCreateForm& made = f.create.form();
        QCOMPARE((QStringList { made.kind, made.title, made.summary, made.priority, made.owner, made.askTarget,
                                made.askUrgency }),
                 form);
    }
};

PAVONET_TEST_CLASS(TestWorkCreateController)
} // namespace TestWorkCreateControllerFile
#include "TestWorkCreateController.moc"
