#include "TestRegistry.h"

#include "doubles/ShellTyping.h"
#include "doubles/TempDatabase.h"
#include "terminal/ShellQuote.h"
#include "work/sessions/WorkAgentLaunch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace TestWorkAgentLaunchFile {
namespace {
using namespace Qt::StringLiterals;

QString scalar(TempDatabase& t, const QString& sql)
{
    return t.engineScalar(sql).value_or(u"<null>"_s);
}
} // namespace

class TestWorkAgentLaunch final : public QObject
{
    Q_OBJECT

private slots:
    void thePlanFollowsTheAgentAndTheModule_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<std::optional<WorkAgentSeed>>("agent");
        QTest::addColumn<QString>("contextKey");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("defaultTask");

        const std::optional<WorkAgentSeed> none;
        QTest::newRow("ops without agent") << u"Ops"_s << none << u"payroll"_s << u"Ops Agent"_s << u"ops"_s << true;
        QTest::newRow("ops invoice context")
            << u"ops"_s << none << u"q3-invoice"_s << u"Ops Agent"_s << u"finance"_s << true;
        QTest::newRow("Invoice with a capital")
            << u"ops"_s << none << u"Invoice-run"_s << u"Ops Agent"_s << u"ops"_s << true;
        QTest::newRow("gtm") << u"GTM"_s << none << u"x"_s << u"Researcher"_s << u"research"_s << true;
        QTest::newRow("cx") << u"cx"_s << none << u"x"_s << u"QA Agent"_s << u"qa"_s << true;
        QTest::newRow("other module") << u"hr"_s << none << u"x"_s << u"Work Agent"_s << u"worker"_s << true;
        QTest::newRow("agent with a task")
            << u"ops"_s << std::optional(WorkAgentSeed { u"a"_s, u"QA Lead"_s, u"t"_s, u"  "_s }) << u"x"_s
            << u"QA Lead"_s << u"ops"_s << false;
        QTest::newRow("agent with empty task and name")
            << u"ops"_s << std::optional(WorkAgentSeed { u"a"_s, QString(), u"t"_s, QString() }) << u"x"_s << QString()
            << u"ops"_s << true;
    }

    void thePlanFollowsTheAgentAndTheModule()
    {
        QFETCH(QString, module);
        QFETCH(std::optional<WorkAgentSeed>, agent);
        QFETCH(QString, contextKey);
        QFETCH(QString, name);
        QFETCH(QString, role);
        QFETCH(bool, defaultTask);
        const WorkAgentPlan plan = WorkAgentLaunch::plan(module, agent, contextKey, u"Payroll run"_s);
        QCOMPARE(plan.name, name);
        QCOMPARE(plan.role, role);
        QCOMPARE(plan.task,
                 defaultTask ? u"Do one bounded work unit for Payroll run, attach evidence, post Terminal Chat update, "
                               "then stop or ask."_s
                             : agent->task);
    }

    void theCommandQuotesEachArgument()
    {
        const WorkAgentPlan plan { u"QA Lead"_s, u"ops"_s, u"Check Kim's pay"_s };
        QCOMPARE(WorkAgentLaunch::command(u"Ops"_s, u"o'brien"_s, plan),
                 u"scripts/pavonet-work-agent.sh 'ops' 'o'\"'\"'brien' 'qa-lead' 'ops' 'Check Kim'\"'\"'s pay'"_s);
    }

    // The banner, with a context and agent name from the shared tables in it, typed into real shells: each prints it
    // exactly, runs nothing, and a value stays on its own banner line.
    void bannersPrintExactlyInRealShells_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("launch");
        for (const auto& [program, arguments] : interactiveShells()) {
            QTest::addRow("%s, launch", qPrintable(program)) << program << arguments << true;
            QTest::addRow("%s, new shell", qPrintable(program)) << program << arguments << false;
        }
    }

    void bannersPrintExactlyInRealShells()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(bool, launch);
        QTemporaryDir home;
        const QString title = u"it's 50% \\c \"done\" $HOME `id`\x03touch pwned\x15\x1b[A\t\ntouch pwned2\r\n"_s;
        const QString shown = u"it's 50% \\c \"done\" $HOME `id` touch pwned  [A  touch pwned2  "_s;
        QString banner;
        QString expected;
        if (launch) {
            const WorkAgentPlan plan { u"QA Lead's 50%"_s, u"ops"_s, u"Task \\n 100%"_s };
            const QString command = WorkAgentLaunch::command(u"Ops"_s, title, plan);
            banner = WorkAgentLaunch::banner(u"Ops"_s, title, plan.name, command);
            expected = u"\n# Prepared Pavonet work agent\n# Module: ops\n# Context: "_s + shown
                + u"\n# Agent: QA Lead's 50%\n# Start relay+tunnel first if launching on server.\n# Review, then run:\n"
                  u"scripts/pavonet-work-agent.sh 'ops' '"_s
                + QString(shown).replace(u"'"_s, u"'\"'\"'"_s) + u"' 'qa-lead'\"'\"'s-50%' 'ops' 'Task \\n 100%'\n"_s;
        } else {
            banner = WorkAgentLaunch::newShellBanner(u"Ops"_s, title);
            expected = u"\n# Ops context: "_s + shown + u"\n# Risky actions require approval.\n\n"_s;
        }
        const QByteArray printed = typedIntoShell(program, arguments, ShellQuote::printCommand(banner), home.path());
        QCOMPARE(QString::fromUtf8(printed), expected);
        QVERIFY(!QFile::exists(home.filePath(u"pwned"_s)));
        QVERIFY(!QFile::exists(home.filePath(u"pwned2"_s)));
    }

    void recordingTwiceKeepsOneAgentInAStoredContext()
    {
        TempDatabase t;
        t.db().setClock([] { return qint64(1738314300000); }); // 2025-01-31T09:05:00Z
        const WorkAgentPlan plan { u"QA Lead"_s, u"ops"_s, u"Check pay"_s };
        const std::optional<QString> first
            = WorkAgentLaunch::record(t.db(), u"Ops"_s, u"ctx:ops:pay"_s, u"Payroll"_s, plan).valueOr(std::nullopt);
        const std::optional<QString> second
            = WorkAgentLaunch::record(t.db(), u"Ops"_s, u"ctx:ops:pay"_s, u"Payroll"_s, plan).valueOr(std::nullopt);
        QVERIFY(first && second && *first != *second);
        QVERIFY(first->startsWith(u"sess:swift:"_s));
        QCOMPARE(scalar(t,
                        u"SELECT group_concat(context_id || '|' || module || '|' || purpose || '|' || owner || '|' "
                        "|| tool || '|' || status || '|' || COALESCE(pid,'<null>') || '|' || cwd || '|' || "
                        "endpoint || '|' || heartbeat_at || '|' || metadata_json, ';') FROM work_session"_s),
                 u"ctx:ops:pay|ops|Check pay|QA Lead|codex-server|ready|<null>||prepared in Pavonet|"
                 "2025-01-31T09:05:00Z|{};ctx:ops:pay|ops|Check pay|QA Lead|codex-server|ready|<null>||prepared in "
                 "Pavonet|2025-01-31T09:05:00Z|{}"_s);
        QCOMPARE(scalar(t,
                        u"SELECT count(*) || '|' || name || '|' || role || '|' || status || '|' || current_task || "
                        "'|' || session_id FROM work_agent"_s),
                 u"1|QA Lead|ops|ready|Check pay|"_s + *second);
        QCOMPARE(scalar(t, u"SELECT group_concat(context_id || '|' || kind || '|' || body, ';') FROM work_message"_s),
                 u"ctx:ops:pay|message|Prepared QA Lead for Payroll. Opened a launch shell with the server-agent "
                 "command.;ctx:ops:pay|message|Prepared QA Lead for Payroll. Opened a launch shell with the "
                 "server-agent command."_s);
    }

    // Under another program's write lock none of the three rows is written and the launch says the database is busy.
    void recordingUnderAHeldLockWritesNothing()
    {
        TempDatabase t;
        t.db().setBusyTimeout(100);
        QVERIFY(t.engineExec(u"BEGIN IMMEDIATE;"_s));
        const Result<std::optional<QString>> recorded
            = WorkAgentLaunch::record(t.db(), u"ops"_s, std::nullopt, u"Ops"_s, { u"A"_s, u"ops"_s, u"T"_s });
        QVERIFY(t.engineExec(u"COMMIT;"_s));
        QCOMPARE(recorded.error(), u"Preparing the agent failed: the database is busy (another program is writing)"_s);
        QCOMPARE(scalar(t,
                        u"SELECT (SELECT count(*) FROM work_session) + (SELECT count(*) FROM work_agent) + "
                        "(SELECT count(*) FROM work_message)"_s),
                 u"0"_s);
    }

    // A refused row fails the whole launch record: nothing is written, and preparing again once the cause is gone
    // makes one session, one agent and one message.
    void aRefusedRowWritesNothingAndARetryRecordsOnce_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("agent refused") << u"work_agent"_s;
        QTest::newRow("message refused") << u"work_message"_s;
    }

    void aRefusedRowWritesNothingAndARetryRecordsOnce()
    {
        QFETCH(QString, table);
        TempDatabase t;
        t.engineExec(
            u"CREATE TRIGGER refuse BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END;"_s.arg(table));
        const WorkAgentPlan plan { u"A"_s, u"ops"_s, u"T"_s };
        const Result<std::optional<QString>> refused
            = WorkAgentLaunch::record(t.db(), u"ops"_s, std::nullopt, u"Ops"_s, plan);
        QVERIFY2(refused.error().contains(u"refused"_s), qPrintable(refused.error()));
        const QString rows = u"SELECT (SELECT count(*) FROM work_session) || '|' || (SELECT count(*) FROM work_agent) "
                             "|| '|' || (SELECT count(*) FROM work_message)"_s;
        QCOMPARE(scalar(t, rows), u"0|0|0"_s);

        t.engineExec(u"DROP TRIGGER refuse;"_s);
        QVERIFY(WorkAgentLaunch::record(t.db(), u"ops"_s, std::nullopt, u"Ops"_s, plan).ok());
        QCOMPARE(scalar(t, rows), u"1|1|1"_s);
    }

    void withoutASessionTableTheAgentHasNoSession()
    {
        TempDatabase t;
        t.engineExec(u"DROP TABLE work_session;"_s);
        const Result<std::optional<QString>> recorded
            = WorkAgentLaunch::record(t.db(), u"ops"_s, std::nullopt, u"Ops"_s, { u"A"_s, u"ops"_s, u"T"_s });
        QVERIFY(recorded.ok());
        QCOMPARE(*recorded, std::nullopt);
        QCOMPARE(scalar(t,
                        u"SELECT COALESCE(context_id,'<null>') || '|' || COALESCE(session_id,'<null>') FROM "
                        "work_agent"_s),
                 u"<null>|<null>"_s);
        QCOMPARE(scalar(t, u"SELECT count(*) FROM work_message WHERE context_id IS NULL"_s), u"1"_s);
    }

    void launchShellsStartInTheRepositoryWhenItExists()
    {
        QTemporaryDir home;
        QCOMPARE(WorkAgentLaunch::launchDirectory(home.path()), home.path());
        QCOMPARE(WorkAgentLaunch::shellDirectory(home.path()), home.path());
        const QString repository = home.filePath(u"qorv/apps/"_s + QLatin1String(WorkAgentLaunch::repositoryFolder));
        QVERIFY(QDir().mkpath(repository));
        QCOMPARE(WorkAgentLaunch::launchDirectory(home.path()), repository);
        QCOMPARE(WorkAgentLaunch::shellDirectory(home.path()), home.filePath(u"qorv"_s));
    }
};

PAVONET_TEST_CLASS(TestWorkAgentLaunch)
} // namespace TestWorkAgentLaunchFile
#include "TestWorkAgentLaunch.moc"
