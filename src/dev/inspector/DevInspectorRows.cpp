#include "dev/inspector/DevInspectorRows.h"

#include "base/OutsideText.h"
#include "db/WorkspaceRow.h"
#include "dev/kit/DevCardRules.h"
#include "dev/kit/DevText.h"
#include "dev/workspace/DevSelections.h"
#include "terminal/JexTerminalSession.h"

namespace DevInspectorRowsRules {
template<class Row, class Make> auto firstRows(const QList<Row>& rows, int limit, Make make)
{
    QList<decltype(make(rows.first()))> made;
    for (qsizetype i = 0; i < rows.size() && i < limit; ++i)
        made << make(rows.at(i));
    return made;
}
} // namespace DevInspectorRowsRules

using namespace DevInspectorRowsRules;

DevMemberRow DevInspectorRows::member(const std::optional<WorkspaceRow>& workspace, bool synced)
{
    if (!workspace)
        return { QStringLiteral("local workspace"), QStringLiteral("local"),
                 QStringLiteral("Sign in and sync Qorv workspace to list teammates from the org/workspace."), false };
    return { workspace->displayName(), synced ? QStringLiteral("synced") : QStringLiteral("local"),
             QStringLiteral("Member sync from Qorv web will show invited teammates, roles, presence, and assigned "
                            "project work here."),
             true };
}

QList<DevPresenceRow> DevInspectorRows::runningTerminals(const DevWorkspaceState& state, qint64 nowMs)
{
    QList<DevPresenceRow> rows;
    for (JexTerminalSession* session : DevSelections::projectLocalSessions(state))
        rows << DevPresenceRow { OutsideText::line(session->title()),
                                 DevText::compactPathLabel(session->currentDirectory()),
                                 DevCardRules::relativeTime(session->startedAt().toMSecsSinceEpoch(), nowMs), true };
    for (const OpsTabRow& tab : DevSelections::selectedTabs(state))
        rows << DevPresenceRow { tab.name,
                                 tab.currentTask.isEmpty() ? DevText::compactPathLabel(tab.cwd) : tab.currentTask,
                                 DevCardRules::formatStale(tab.staleSec), tab.isLive };
    return rows;
}

QList<DevPresenceRow> DevInspectorRows::agents(const DevWorkspaceState& state)
{
    QList<DevPresenceRow> rows;
    for (const WorkAgentRecord& agent : state.devAgents)
        rows << DevPresenceRow { agent.displayName(), agent.currentTask.isEmpty() ? agent.role : agent.currentTask,
                                 agent.status, agent.status != QLatin1String("blocked") };
    return rows;
}

QString DevInspectorRows::workBody(const WorkItemRecord& item)
{
    return DevCardRules::taskSummary(item);
}

QList<DevWorkRow> DevInspectorRows::openWork(const DevWorkspaceState& state)
{
    return firstRows(DevSelections::openDevWorkItems(state), openWorkLimit, [](const WorkItemRecord& item) {
        return DevWorkRow { OutsideText::line(item.title), item.kind + QStringLiteral(" \u00B7 ") + item.priority,
                            workBody(item), DevCardRules::workItemTone(item) };
    });
}

QList<DevWorkRow> DevInspectorRows::bugs(const DevWorkspaceState& state)
{
    // Every bug shows the dot of an open bug, whatever its status or priority.
    return firstRows(DevSelections::bugWorkItems(state), bugLimit, [](const WorkItemRecord& item) {
        return DevWorkRow { OutsideText::line(item.title),
                            item.source.isEmpty() ? QStringLiteral("manual") : item.source, workBody(item),
                            DevTone::Warning };
    });
}

QList<std::pair<QString, QString>> DevInspectorRows::evidenceSources(const DevWorkspaceState& state,
                                                                     bool transcriptAvailable)
{
    return {
        { QStringLiteral("Terminal"), QString::number(state.devCounts.terminal) + QStringLiteral(" items") },
        { QStringLiteral("Browser"), QString::number(state.devCounts.browser) + QStringLiteral(" items") },
        { QStringLiteral("Transcript"), transcriptAvailable ? QStringLiteral("ready") : QStringLiteral("none") },
    };
}

QList<DevAskLine> DevInspectorRows::asks(const DevWorkspaceState& state, qint64 nowMs)
{
    return firstRows(DevSelections::selectedAsks(state), askLimit, [nowMs](const OpsAskRow& ask) {
        const bool open = ask.status.toLower() == QLatin1String("open");
        QString status = QStringLiteral("awaiting answer");
        if (!open)
            status = ask.answer.isEmpty() ? QStringLiteral("answered by ") + ask.answeredBy : ask.answer;
        return DevAskLine { open ? ask.urgency : QStringLiteral("answered"),
                            DevCardRules::relativeTime(ask.answeredAt.isEmpty() ? ask.ts : ask.answeredAt, nowMs),
                            ask.question, status };
    });
}

QList<DevActivityRow> DevInspectorRows::activity(const DevWorkspaceState& state, qint64 nowMs)
{
    return firstRows(DevSelections::selectedUpdates(state), activityLimit, [nowMs](const OpsUpdateRow& update) {
        return DevActivityRow { update.kind, DevCardRules::relativeTime(update.ts, nowMs), update.body,
                                DevCardRules::updateColor(update.kind) };
    });
}

QList<std::pair<QString, QString>> DevInspectorRows::projectRows(const OpsProjectRow& project,
                                                                 const QString& consoleTitle)
{
    return {
        { QStringLiteral("Goal"), project.goal.isEmpty() ? consoleTitle : project.goal },
        { QStringLiteral("Repo"), project.repoPath.isEmpty() ? QStringLiteral("not set") : project.repoPath },
        { QStringLiteral("Open Dir"), DevSelections::shellDirectory(&project) },
        { QStringLiteral("Host"), project.execHost },
    };
}
