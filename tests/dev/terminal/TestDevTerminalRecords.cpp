#include "dev/terminal/DevTerminalRecords.h"

#include "TestRegistry.h"
#include "dev/DevWorkspaceFixture.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "doubles/TempDatabase.h"
#include "terminal/JexTerminalSession.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace TestDevTerminalRecordsFixtures {
// A workspace over a real database with one project whose dev context is "ctx:dev:app", and one shell whose
// transcript the test writes.
struct RecordsWorkspace
{
    TempDatabase t;
    DevWorkspaceController controller { WorkConsoleContext::dev(), { &t.db(), QString() } };
    JexTerminalSession* session = nullptr;

    explicit RecordsWorkspace(const std::optional<QString>& contextId = u"ctx:dev:app"_s, bool withProject = true)
    {
        DevWorkspaceSnapshot snapshot;
        if (withProject) {
            OpsProjectRow project;
            project.id = u"p1"_s;
            project.slug = u"app"_s;
            project.name = u"App"_s;
            snapshot.projects << project;
            snapshot.devProjectId = project.id;
            snapshot.devRows.workContextId = contextId;
        }
        controller.applySnapshot(snapshot, false);
        if (contextId)
            t.engineExec(u"INSERT INTO work_context(id, module, kind, slug, title, updated_at) VALUES('%1', 'dev', "
                         "'project', 'app', 'App', '2020-01-01T00:00:00Z');"_s.arg(*contextId));
        else
            t.engineExec(u"DROP TABLE work_context;"_s);
        session = controller.createLocalSession(u"Shell"_s, std::nullopt);
    }
    QString scalar(const QString& sql) { return t.engineScalar(sql).value_or(u"<none>"_s); }
};
} // namespace TestDevTerminalRecordsFixtures

using namespace TestDevTerminalRecordsFixtures;

class TestDevTerminalRecords final : public QObject
{
    Q_OBJECT

private slots:
    void issueTitleTakesTheLastFailingLine_data()
    {
        QTest::addColumn<QString>("transcript");
        QTest::addColumn<QString>("expected");
        QTest::newRow("last match wins") << u"build ok\nERROR: disk full\nretrying\nPermission denied"_s
                                         << u"Terminal issue: Permission denied"_s;
        QTest::newRow("earlier match over a later plain line")
            << u"fatal: not a git repository\n  \nnext"_s << u"Terminal issue: fatal: not a git repository"_s;
        QTest::newRow("no match takes the last line") << u"all good\ndone"_s << u"Terminal issue: done"_s;
        QTest::newRow("blank lines take the fallback") << u"\n   \n"_s << u"Terminal issue: shell-1"_s;
        QTest::newRow("cut at 96") << QString(u"x"_s.repeated(200))
                                   << u"Terminal issue: "_s + u"x"_s.repeated(80) + u"..."_s;
        // An emoji is one character and is never split.
        QTest::newRow("cut counts what the user sees")
            << u"😀"_s.repeated(100) << u"Terminal issue: "_s + u"😀"_s.repeated(80) + u"..."_s;
    }

    void issueTitleTakesTheLastFailingLine()
    {
        QFETCH(QString, transcript);
        QFETCH(QString, expected);
        QCOMPARE(DevTerminalRecords::terminalIssueTitle(transcript, u"shell-1"_s), expected);
    }

    void bugIsFiledWithMaskedEvidence()
    {
        RecordsWorkspace w;
        w.session->transcript().append(
            u"$ git status\nexport OPENAI_API_KEY=abcdef12345\nfatal: not a git repository\n"_s);
        QVERIFY(DevTerminalRecords(w.controller).createTerminalBug().ok());

        QCOMPARE(
            w.scalar(u"SELECT context_id || '|' || module || '|' || kind || '|' || title || '|' || status || '|' "
                     "|| priority || '|' || owner || '|' || (session_id IS NULL) || '|' || source || '|' || "
                     "due_at || '|' || metadata_json || '|' || (id LIKE 'item:swift:%') FROM work_item;"_s),
            u"ctx:dev:app|dev|bug|Terminal issue: fatal: not a git repository|open|high|unassigned|1|terminal||{}|1"_s);
        const QString summary = w.scalar(u"SELECT summary FROM work_item;"_s);
        QCOMPARE(summary,
                 u"Area: DEV\nSession: app-shell-1\nDirectory: "_s + w.session->currentDirectory()
                     + u"\n\nRecent terminal transcript:\n$ git status\nexport OPENAI_API_KEY=[redacted]\nfatal: not "
                       "a git repository"_s);
        // The evidence points at the item just written, whatever the item's rank among others.
        QCOMPARE(w.scalar(u"SELECT (e.item_id = i.id) || '|' || e.kind || '|' || e.title || '|' || e.source || '|' || "
                          "e.uri || '|' || e.context_id || '|' || (e.id LIKE 'ev:swift:%') FROM work_evidence e, "
                          "work_item i;"_s),
                 u"1|terminal-transcript|Terminal evidence from app-shell-1|DEV Terminal||ctx:dev:app|1"_s);
        QVERIFY(!w.scalar(u"SELECT summary FROM work_evidence;"_s).contains(u"abcdef12345"_s));
        QVERIFY(w.scalar(u"SELECT updated_at FROM work_context;"_s) != u"2020-01-01T00:00:00Z"_s);
        QCOMPARE(w.controller.state().workspaceTab, DevWorkspaceTab::Tasks);
    }

    void taskIsAFollowUpOwnedByRemy()
    {
        RecordsWorkspace w;
        w.session->transcript().append(u"npm test\n3 passing"_s);
        QVERIFY(DevTerminalRecords(w.controller).createTerminalTask().ok());
        QCOMPARE(w.scalar(u"SELECT kind || '|' || title || '|' || priority || '|' || owner FROM work_item;"_s),
                 u"task|Follow up terminal output from app-shell-1|normal|Remy"_s);
    }

    void nothingHappensWithoutOutputProjectOrShell()
    {
        RecordsWorkspace blank;
        blank.session->transcript().append(u"  \n \n"_s);
        QVERIFY(DevTerminalRecords(blank.controller).createTerminalBug().ok());
        QVERIFY(DevTerminalRecords(blank.controller).saveTerminalTranscriptMemory().ok());
        QCOMPARE(blank.scalar(u"SELECT COUNT(*) FROM work_item;"_s), u"0"_s);
        QCOMPARE(blank.scalar(u"SELECT COUNT(*) FROM work_memory;"_s), u"0"_s);
        QCOMPARE(blank.controller.state().workspaceTab, DevWorkspaceTab::Terminal);

        RecordsWorkspace noProject(std::nullopt, false);
        noProject.session->transcript().append(u"error"_s);
        QVERIFY(DevTerminalRecords(noProject.controller).createTerminalTask().ok());
        QCOMPARE(noProject.scalar(u"SELECT COUNT(*) FROM work_evidence;"_s), u"0"_s);
    }

    void missingItemTableStillKeepsTheEvidence()
    {
        RecordsWorkspace w(std::nullopt);
        w.t.engineExec(u"DROP TABLE work_item;"_s);
        w.session->transcript().append(u"boom: failed"_s);
        QVERIFY(DevTerminalRecords(w.controller).createTerminalBug().ok());
        // No context selected: NULL context, nothing touched.
        QCOMPARE(w.scalar(u"SELECT (item_id IS NULL) || '|' || (context_id IS NULL) FROM work_evidence;"_s), u"1|1"_s);
        QCOMPARE(w.controller.state().workspaceTab, DevWorkspaceTab::Tasks);
    }

    // A refused row fails the whole record: nothing is written, the user stays where they pressed, and pressing
    // again once the cause is gone files the bug once, its evidence tied to it.
    void aRefusedRowWritesNothingAndARetryFilesOnce_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("item refused") << u"work_item"_s;
        QTest::newRow("evidence refused") << u"work_evidence"_s;
    }

    void aRefusedRowWritesNothingAndARetryFilesOnce()
    {
        QFETCH(QString, table);
        RecordsWorkspace w;
        w.t.engineExec(
            u"CREATE TRIGGER refuse BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END;"_s.arg(table));
        w.session->transcript().append(u"boom: failed"_s);
        const Result<void> outcome = DevTerminalRecords(w.controller).createTerminalBug();
        QVERIFY(!outcome.ok());
        QVERIFY2(outcome.error().contains(u"refused"_s), qPrintable(outcome.error()));
        const QString rows = u"SELECT (SELECT count(*) FROM work_item) || '|' || (SELECT count(*) FROM work_evidence) "
                             "|| '|' || (SELECT count(*) FROM work_evidence e JOIN work_item i ON e.item_id = i.id);"_s;
        QCOMPARE(w.scalar(rows), u"0|0|0"_s);
        QCOMPARE(w.scalar(u"SELECT updated_at FROM work_context;"_s), u"2020-01-01T00:00:00Z"_s);
        QCOMPARE(w.controller.state().workspaceTab, DevWorkspaceTab::Terminal);

        w.t.engineExec(u"DROP TRIGGER refuse;"_s);
        QVERIFY(DevTerminalRecords(w.controller).createTerminalBug().ok());
        QCOMPARE(w.scalar(rows), u"1|1|1"_s);
    }

    // Under another program's write lock a record writes none of its rows, says the database is busy and leaves the
    // user on the Terminal tab; once the lock is free the same press files them all.
    void recordsUnderAHeldLockWriteNothing_data()
    {
        QTest::addColumn<int>("record");
        QTest::addColumn<QString>("verb");
        QTest::addColumn<int>("rows");
        QTest::newRow("bug") << 0 << u"Filing the terminal bug"_s << 2;
        QTest::newRow("task") << 1 << u"Filing the terminal task"_s << 2;
        QTest::newRow("memory") << 2 << u"Proposing the memory"_s << 1;
    }

    void recordsUnderAHeldLockWriteNothing()
    {
        QFETCH(int, record);
        QFETCH(QString, verb);
        QFETCH(int, rows);
        RecordsWorkspace w;
        w.t.db().setBusyTimeout(100);
        w.session->transcript().append(u"boom: failed"_s);
        const auto file = [&] {
            DevTerminalRecords records(w.controller);
            return record == 0 ? records.createTerminalBug()
                : record == 1  ? records.createTerminalTask()
                               : records.saveTerminalTranscriptMemory();
        };
        const QString stored = u"SELECT (SELECT count(*) FROM work_item) + (SELECT count(*) FROM work_evidence) + "
                               "(SELECT count(*) FROM work_memory);"_s;
        QVERIFY(w.t.engineExec(u"BEGIN IMMEDIATE;"_s));
        const Result<void> refused = file();
        QVERIFY(w.t.engineExec(u"COMMIT;"_s));
        QCOMPARE(refused.error(), verb + u" failed: the database is busy (another program is writing)"_s);
        QCOMPARE(w.scalar(stored), u"0"_s);
        QCOMPARE(w.controller.state().workspaceTab, DevWorkspaceTab::Terminal);

        QVERIFY(file().ok());
        QCOMPARE(w.scalar(stored), QString::number(rows));
    }

    // Another program deletes a project while its shell runs: the project selected after it has no shell, so none is
    // quoted, and the stray shell, once the user shows it, is refused with its name: its output is not filed under
    // the project that happens to be selected.
    void shellOfADeletedProjectFilesNothingUnderAnother()
    {
        DevWorkspaceFixture w(true);
        w.t.engineExec(
            u"INSERT INTO project(id, slug, name, status, priority) VALUES('p1', 'one', 'One', 'active', 1), "
            "('p2', 'two', 'Two', 'active', 2);"_s);
        w.controller.refresh(false);
        QTRY_VERIFY(!w.controller.refreshRunning());
        JexTerminalSession* shell = w.controller.createLocalSession(u"Shell"_s, std::nullopt);
        shell->transcript().append(u"fatal: one broke\n"_s);
        w.controller.selectProject(u"p2"_s);
        QTRY_VERIFY(!w.controller.refreshRunning());
        QVERIFY(w.t.engineExec(u"DELETE FROM project WHERE id='p1';"_s));
        w.controller.refresh(true);
        QTRY_VERIFY(!w.controller.refreshRunning());
        QCOMPARE(w.controller.state().projects.size(), 1);
        QVERIFY(!w.controller.selectedLocalSession());
        DevTerminalRecords records(w.controller);
        QVERIFY(records.createTerminalBug().ok());

        w.controller.selectLocalSession(shell->id());
        QCOMPARE(w.controller.selectedLocalSession(), shell);
        QCOMPARE(records.createTerminalBug().error(),
                 u"Filing the terminal bug failed: the shell \"one-shell-1\" is of a project that no longer exists, so "
                 "nothing of it is filed under \"Two\"."_s);
        QVERIFY(records.createTerminalTask().error().startsWith(u"Filing the terminal task failed: the shell "_s));
        QVERIFY(
            records.saveTerminalTranscriptMemory().error().startsWith(u"Proposing the memory failed: the shell "_s));
        QCOMPARE(w.scalar(u"SELECT (SELECT count(*) FROM work_item) + (SELECT count(*) FROM work_evidence) + "
                          "(SELECT count(*) FROM work_memory);"_s)
                     .value_or(QString()),
                 u"0"_s);
    }

    void memoryIsProposedFromTheLongerWindow()
    {
        RecordsWorkspace w;
        // More than the 3200 characters a work item quotes, less than the 6000 of a memory entry.
        const QString older = u"first line\n"_s + u"y"_s.repeated(4000);
        w.session->transcript().append(older + u"\nDB_PASSWORD=hunter2222"_s);
        QVERIFY(DevTerminalRecords(w.controller).saveTerminalTranscriptMemory().ok());
        QCOMPARE(w.scalar(u"SELECT context_id || '|' || module || '|' || kind || '|' || source || '|' || confidence "
                          "|| '|' || status || '|' || owner || '|' || verified_at || '|' || (id LIKE 'mem:swift:%') "
                          "FROM work_memory;"_s),
                 u"ctx:dev:app|dev|terminal-transcript|DEV Terminal|medium|proposed|Remy||1"_s);
        const QString body = w.scalar(u"SELECT body FROM work_memory;"_s);
        QVERIFY(body.startsWith(u"Area: DEV\nSession: app-shell-1\nDirectory: "_s));
        QVERIFY(body.contains(u"first line"_s));
        QVERIFY(body.endsWith(u"DB_PASSWORD=[redacted]"_s));
        QCOMPARE(w.controller.state().workspaceTab, DevWorkspaceTab::Memory);
    }
};

PAVONET_TEST_CLASS(TestDevTerminalRecords)
#include "TestDevTerminalRecords.moc"
