#include "dev/inspector/DevInspectorRows.h"

#include "TestRegistry.h"
#include "db/WorkspaceRow.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "terminal/JexTerminalSession.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace TestDevInspectorRowsFixtures {
constexpr qint64 rowsNow = 1'800'000'000'000; // 2027-01-15T08:00:00Z

QString rowsIsoBefore(qint64 seconds)
{
    return QDateTime::fromMSecsSinceEpoch(rowsNow - seconds * 1000, Qt::UTC).toString(Qt::ISODate);
}

WorkItemRecord rowsItem(const QString& title, const QString& kind, const QString& status, const QString& priority,
                        const QString& source = QString(), const QString& summary = QString())
{
    WorkItemRecord row;
    row.id = title;
    row.title = title;
    row.kind = kind;
    row.status = status;
    row.priority = priority;
    row.source = source;
    row.summary = summary;
    return row;
}

DevWorkspaceState rowsStateWithProject()
{
    DevWorkspaceState state;
    OpsProjectRow project;
    project.id = u"p1"_s;
    project.slug = u"app"_s;
    state.projects << project;
    return state;
}
} // namespace TestDevInspectorRowsFixtures

using namespace TestDevInspectorRowsFixtures;

class TestDevInspectorRows final : public QObject
{
    Q_OBJECT

private slots:
    void memberNeedsASelectedWorkspaceToSync()
    {
        const DevMemberRow local = DevInspectorRows::member(std::nullopt, true);
        QCOMPARE(local.role, u"local workspace"_s);
        QCOMPARE(local.status, u"local"_s);
        QVERIFY(!local.canSync);
        WorkspaceRow row;
        row.workspaceName = u"Core"_s;
        QCOMPARE(DevInspectorRows::member(row, false).role, u"Core"_s);
        QCOMPARE(DevInspectorRows::member(row, false).status, u"local"_s);
        row.orgName = u"Qorv"_s;
        QCOMPARE(DevInspectorRows::member(row, true).role, u"Qorv \u00B7 Core"_s);
        QCOMPARE(DevInspectorRows::member(row, true).status, u"synced"_s);
    }

    void terminalsAndAgentsOfTheProject()
    {
        DevWorkspaceState state = rowsStateWithProject();
        OpsTabRow tab;
        tab.projectId = u"p1"_s;
        tab.name = u"relay-1"_s;
        tab.cwd = u"/srv/a/b/c/d"_s;
        tab.staleSec = 90;
        state.tabs << tab;
        tab.name = u"other"_s;
        tab.projectId = u"p2"_s;
        state.tabs << tab;
        JexTerminalSession shell(u"app-shell-1"_s, u"p1"_s, u"app"_s, u"/tmp"_s, std::nullopt);
        state.localSessions << &shell;
        const QList<DevPresenceRow> rows
            = DevInspectorRows::runningTerminals(state, shell.startedAt().toMSecsSinceEpoch() + 59'000);
        const QList<DevPresenceRow> expected = {
            { u"app-shell-1"_s, u"/tmp"_s, u"59s"_s, true },
            { u"relay-1"_s, u"srv/.../c/d"_s, u"1m"_s, false },
        };
        QCOMPARE(rows, expected);

        WorkAgentRecord agent;
        agent.name = u"a"_s;
        agent.role = u"implementer"_s;
        agent.status = u"Blocked"_s;
        state.devAgents << agent;
        agent.status = u"blocked"_s;
        agent.currentTask = u"fix"_s;
        state.devAgents << agent;
        const QList<DevPresenceRow> agents = DevInspectorRows::agents(state);
        QCOMPARE(agents.at(0), (DevPresenceRow { u"a"_s, u"implementer"_s, u"Blocked"_s, true }));
        QCOMPARE(agents.at(1), (DevPresenceRow { u"a"_s, u"fix"_s, u"blocked"_s, false }));
    }

    void tasksDigest()
    {
        DevWorkspaceState state = rowsStateWithProject();
        state.devWorkItems = {
            rowsItem(u"b1"_s, u"bug"_s, u"blocked"_s, u"normal"_s, QString(), u"line one\nline two"_s),
            rowsItem(u"t1"_s, u"task"_s, u"Done"_s, u""_s, u"terminal"_s),
            rowsItem(u"t2"_s, u"task"_s, u"done"_s, u"normal"_s, u"terminal"_s),
            rowsItem(u"t3"_s, u"task"_s, u"open"_s, u"normal"_s, u"browser-manual"_s, u"x"_s.repeated(191)),
            rowsItem(u"t4"_s, u"task"_s, u"open"_s, u"normal"_s, QString(), u"y"_s.repeated(190)),
            rowsItem(u"t5"_s, u"task"_s, u"open"_s, u"normal"_s),
            rowsItem(u"t6"_s, u"task"_s, u"open"_s, u"normal"_s),
        };
        const QList<DevWorkRow> open = DevInspectorRows::openWork(state);
        QCOMPARE(open.size(), 5);
        QCOMPARE(open.at(0), (DevWorkRow { u"b1"_s, u"bug \u00B7 normal"_s, u"line one line two"_s, DevTone::Danger }));
        QCOMPARE(open.at(1).meta, u"task \u00B7 "_s);
        QCOMPARE(open.at(1).body, u"No evidence attached yet."_s);
        QCOMPARE(open.at(2).body, u"x"_s.repeated(190) + u"..."_s);
        QCOMPARE(open.at(3).body, u"y"_s.repeated(190));
        state.devBugs = state.devWorkItems.mid(0, 1);
        state.devCounts.terminal = 2;
        state.devCounts.browser = 1;
        const QList<DevWorkRow> bugs = DevInspectorRows::bugs(state);
        QCOMPARE(bugs, (QList<DevWorkRow> { { u"b1"_s, u"manual"_s, u"line one line two"_s, DevTone::Warning } }));
        const QList<std::pair<QString, QString>> sources = DevInspectorRows::evidenceSources(state, false);
        QCOMPARE(sources.at(0).second, u"2 items"_s);
        QCOMPARE(sources.at(1).second, u"1 items"_s);
        QCOMPARE(sources.at(2).second, u"none"_s);

        // A title from the shared tables is one plain line: an override cannot reorder it.
        state.devWorkItems = { rowsItem(u"\u202Eevil-prod\u202C"_s, u"bug"_s, u"open"_s, u"high"_s) };
        state.devBugs = state.devWorkItems;
        QCOMPARE(DevInspectorRows::openWork(state).at(0).title, u"evil-prod"_s);
        QCOMPARE(DevInspectorRows::bugs(state).at(0).title, u"evil-prod"_s);
    }

    void asksOfTheProject()
    {
        DevWorkspaceState state = rowsStateWithProject();
        OpsAskRow ask;
        ask.projectSlug = u"app"_s;
        ask.status = u"Open"_s;
        ask.urgency = u"high"_s;
        ask.answer = u"already"_s;
        ask.ts = rowsIsoBefore(30);
        ask.question = u"Q?"_s;
        state.asks << ask;
        ask.status = u"answered"_s;
        ask.answer.clear();
        ask.answeredBy = u"JexAI"_s;
        ask.answeredAt = rowsIsoBefore(7200);
        state.asks << ask;
        ask.projectSlug = u"other"_s;
        state.asks << ask;
        const QList<DevAskLine> lines = DevInspectorRows::asks(state, rowsNow);
        const QList<DevAskLine> expected = {
            { u"high"_s, u"30s"_s, u"Q?"_s, u"awaiting answer"_s },
            { u"answered"_s, u"2h"_s, u"Q?"_s, u"answered by JexAI"_s },
        };
        QCOMPARE(lines, expected);
    }

    void activityKeepsTheTenNewestOfTheProject()
    {
        DevWorkspaceState state = rowsStateWithProject();
        for (int i = 0; i < 25; ++i) {
            OpsUpdateRow update;
            update.projectSlug = i % 2 ? u"other"_s : u"app"_s;
            update.kind = i == 0 ? u"Blocked"_s : u"needs"_s;
            update.ts = i == 2 ? QString() : rowsIsoBefore(i * 60);
            update.body = QString::number(i);
            state.updates << update;
        }
        const QList<DevActivityRow> rows = DevInspectorRows::activity(state, rowsNow);
        QCOMPARE(rows.size(), 10);
        QCOMPARE(rows.first(), (DevActivityRow { u"Blocked"_s, u"0s"_s, u"0"_s, 0xE08E8Au }));
        QCOMPARE(rows.at(1).age, u"never"_s);
        QCOMPARE(rows.at(1).rgb, 0xE3A082u);
        QCOMPARE(rows.last().body, u"18"_s);
    }

    void projectRowsFallBack()
    {
        QTemporaryDir control;
        OpsProjectRow project;
        project.controlDir = control.path();
        const QList<std::pair<QString, QString>> rows = DevInspectorRows::projectRows(project, u"DEV Work Console"_s);
        const QList<std::pair<QString, QString>> expected = {
            { u"Goal"_s, u"DEV Work Console"_s },
            { u"Repo"_s, u"not set"_s },
            { u"Open Dir"_s, control.path() },
            { u"Host"_s, QString() },
        };
        QCOMPARE(rows, expected);
    }
};

PAVONET_TEST_CLASS(TestDevInspectorRows)
#include "TestDevInspectorRows.moc"
