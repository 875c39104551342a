#include "dev/tabs/DevServerAgents.h"

#include "dev/workspace/DevWorkspaceController.h"
#include "terminal/ShellQuote.h"

#include <QDir>
#include <QSettings>

DevServerAgents::DevServerAgents(DevWorkspaceController& controller)
    : m_controller(controller)
{
}

QString DevServerAgents::repositoryFolder()
{
    const QString stored = QSettings().value(QLatin1String(repositoryKey)).toString().trimmed();
    return stored.isEmpty() ? QDir::homePath() + QStringLiteral("/qorv/apps/pavonet-local") : stored;
}

QString DevServerAgents::serverLogin()
{
    const QString stored = QSettings().value(QLatin1String(serverLoginKey)).toString().trimmed();
    return stored.isEmpty() ? QStringLiteral("agent@server") : stored;
}

QString DevServerAgents::inRepository(const QString& command) const
{
    return QStringLiteral("cd ") + ShellQuote::quote(repositoryFolder()) + QStringLiteral(" && ") + command;
}

QString DevServerAgents::relayCommand() const
{
    return inRepository(QStringLiteral("node scripts/pavonet-agent-relay.mjs"));
}

QString DevServerAgents::tunnelCommand() const
{
    return inRepository(QStringLiteral("scripts/pavonet-agent-tunnel.sh"));
}

QString DevServerAgents::serverAgentCommand(bool dryRun) const
{
    const DevWorkspaceState& state = m_controller.state();
    const QString area = workConsoleAreaLabel(m_controller.context().area);
    const OpsProjectRow* project = m_controller.selectedProject();
    const auto orDefault = [](const QString& value, const QString& fallback) {
        const QString trimmed = value.trimmed();
        return trimmed.isEmpty() ? fallback : trimmed;
    };
    const QString slug = project ? project->slug : area.toLower();
    const QString name = orDefault(state.serverAgentName, QStringLiteral("worker-01"));
    const QString role = orDefault(state.serverAgentRole, QStringLiteral("implementer"));
    const QString task = orDefault(state.serverAgentTask,
                                   QStringLiteral("Work one bounded ") + area + QStringLiteral(" task for ")
                                       + (project ? project->name : area.toLower())
                                       + QStringLiteral(", report evidence, then stop or ask."));
    return inRepository((dryRun ? QStringLiteral("PAVONET_AGENT_DRY_RUN=1 ") : QString())
                        + QStringLiteral("scripts/pavonet-server-agent.sh ") + ShellQuote::quote(slug)
                        + QLatin1Char(' ') + ShellQuote::quote(name) + QLatin1Char(' ') + ShellQuote::quote(role)
                        + QLatin1Char(' ') + ShellQuote::quote(task, ShellQuote::LineFeeds::Keep));
}

void DevServerAgents::run(const QString& title, const QString& command)
{
    m_controller.createLocalSession(QStringLiteral("Server ") + title, command);
}
