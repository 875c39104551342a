#include "dev/tabs/DevTeamTab.h"

#include "base/OutsideText.h"
#include "db/LocalDB.h"
#include "db/WorkQueries.h"
#include "dev/kit/DevText.h"
#include "dev/workspace/DevSelections.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "terminal/JexTerminalSession.h"
#include "web/SessionStore.h"
#include "web/WebSync.h"

namespace {
const QString middleDot = QStringLiteral(" \u00B7 ");
} // namespace

DevTeamTab::DevTeamTab(DevWorkspaceController& controller)
    : m_controller(controller)
{
}

QList<DevSignal> DevTeamTab::tiles() const
{
    const WebSync* sync = m_controller.dependencies().webSync;
    const bool synced = sync && sync->lastSyncedAt().has_value();
    const qsizetype sessions = m_controller.projectLocalSessions().size();
    const qsizetype tabs = DevSelections::selectedTabs(m_controller.state()).size();
    const qsizetype agents = m_controller.state().devAgents.size();
    return {
        { QStringLiteral("Members"), QStringLiteral("1"),
          synced ? QStringLiteral("workspace synced") : QStringLiteral("local only"),
          synced ? DevTone::Good : DevTone::Neutral },
        { QStringLiteral("Terminals"), QString::number(sessions + tabs), QStringLiteral("project sessions"),
          sessions + tabs > 0 ? DevTone::Good : DevTone::Neutral },
        { QStringLiteral("Agents"), QString::number(agents), QStringLiteral("tracked roles"),
          agents > 0 ? DevTone::Good : DevTone::Neutral },
    };
}

DevMemberCard DevTeamTab::member() const
{
    const std::optional<WorkspaceRow> row = m_controller.selectedWorkspaceRow();
    if (!row)
        return { QStringLiteral("You"), QStringLiteral("local workspace"), QStringLiteral("local"), true };
    const WebSync* sync = m_controller.dependencies().webSync;
    const bool synced = sync && sync->lastSyncedAt().has_value();
    return { QStringLiteral("You"), row->displayName(), synced ? QStringLiteral("synced") : QStringLiteral("local"),
             true };
}

QString DevTeamTab::memberNote() const
{
    return m_controller.selectedWorkspaceRow()
        ? QStringLiteral("No teammate rows synced for this workspace yet.")
        : QStringLiteral("No workspace members yet. They appear after Qorv workspace sync.");
}

QList<DevPresenceCard> DevTeamTab::runningWork(qint64 nowMs) const
{
    QList<DevPresenceCard> cards;
    for (JexTerminalSession* session : m_controller.projectLocalSessions().mid(0, runningCardLimit)) {
        cards << DevPresenceCard { OutsideText::line(session->title()),
                                   DevText::compactPathLabel(session->currentDirectory()),
                                   QStringLiteral("local") + middleDot
                                       + DevCardRules::relativeTime(session->startedAt().toMSecsSinceEpoch(), nowMs),
                                   true };
    }
    for (const OpsTabRow& tab : DevSelections::selectedTabs(m_controller.state()).mid(0, runningCardLimit)) {
        cards << DevPresenceCard { tab.name,
                                   tab.currentTask.isEmpty() ? DevText::compactPathLabel(tab.cwd) : tab.currentTask,
                                   tab.isLive
                                       ? QStringLiteral("agent") + middleDot + DevCardRules::formatStale(tab.staleSec)
                                       : QStringLiteral("stale"),
                                   tab.isLive };
    }
    return cards;
}

DevDefinition DevTeamTab::noAgentsHelp()
{
    return { QStringLiteral("No agents registered"),
             { QStringLiteral("Agent rows appear when Codex, Claude, Browser, or the server launcher registers a "
                              "work_agent."),
               QStringLiteral("Running terminals are shown from live local sessions and synced ops tabs.") } };
}

void DevTeamTab::syncMembers()
{
    if (WebSync* sync = m_controller.dependencies().webSync)
        sync->refresh();
}

Result<void> DevTeamTab::registerAgent(const QString& name, const QString& tool)
{
    LocalDB* db = m_controller.dependencies().db;
    if (!m_controller.selectedProject() || !db)
        return {};
    const Result<void> result = db->press(QStringLiteral("Registering the agent"), [&]() -> Result<void> {
        if (!db->tableExists(QStringLiteral("work_agent")))
            return {};
        JexTerminalSession* session = m_controller.filingLocalSession();
        WorkAgentRegistration agent;
        agent.contextId = m_controller.workContextForFiling();
        agent.module = QStringLiteral("dev");
        agent.name = name;
        agent.tool = tool;
        agent.role = tool == QLatin1String("browser") ? QStringLiteral("qa") : QStringLiteral("worker");
        agent.status = QStringLiteral("ready");
        agent.currentTask = QStringLiteral("Ready for project work. Risky actions require approval.");
        agent.sessionId = session ? std::optional<QString>(session->title()) : std::nullopt;
        if (const Result<QString> registered = WorkQueries(*db).upsertWorkAgent(agent); !registered.ok())
            return Failure { registered.error() };
        return {};
    });
    m_controller.refresh(true);
    return result;
}
