#include "dev/tabs/DevHealth.h"

#include "AI/CLIChatService.h"
#include "AI/JexAI.h"
#include "base/Channel.h"
#include "dev/browser/DevBrowserTab.h"
#include "dev/tabs/DevProcessCounts.h"
#include "dev/workspace/DevSelections.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "engines/Account.h"
#include "engines/AccountStore.h"
#include "engines/EngineManager.h"
#include "engines/RuntimeState.h"
#include "engines/WAStatus.h"

#include <QFileInfo>
#include <QLocale>
#include <QProcessEnvironment>

namespace DevHealthNeedles {
const QString claude = QStringLiteral("claude");
const QString codex = QStringLiteral("codex");
const QString node = QStringLiteral("node");
// Chrome's processes are "chrome" and Chromium's "chromium" on Linux: both hold "chrom".
const QString chrome = QStringLiteral("chrom");
const QString cursor = QStringLiteral("cursor");
const QString relay = QStringLiteral("pavonet-agent-relay");
} // namespace DevHealthNeedles

using namespace DevHealthNeedles;

DevHealth::DevHealth(DevWorkspaceController& controller)
    : m_controller(controller)
{
}

const QStringList& DevHealth::processNeedles()
{
    static const QStringList needles { claude, codex, node, chrome, cursor, relay };
    return needles;
}

QString DevHealth::meteredKeyStatus(const QProcessEnvironment& environment)
{
    for (const char* name : { "OPENAI_API_KEY", "ANTHROPIC_API_KEY" }) {
        if (!environment.value(QLatin1String(name)).isEmpty())
            return QStringLiteral("present");
    }
    return QStringLiteral("not set");
}

DevAccountHealth DevHealth::accountHealth(const Account& account, const QHash<QUuid, RuntimeState>& runtime)
{
    DevAccountHealth health;
    health.name = account.name;
    const auto state = runtime.constFind(account.id);
    if (state != runtime.cend())
        health.status = waStatusRawValue(state->status);
    else
        health.status = account.paused.value_or(false) ? QStringLiteral("paused") : QStringLiteral("stopped");
    health.connected = health.status == QLatin1String("connected");
    health.detail = channelRawValue(channelOf(account)).toLower() + QStringLiteral(" / ") + account.slug
        + QStringLiteral(" / :") + QString::number(account.mcpPort);
    return health;
}

bool DevHealth::gitDirectoryExists(const QString& folder)
{
    return QFileInfo::exists(folder + QStringLiteral("/.git"));
}

QString DevHealth::diskFreeText(qint64 bytes)
{
    if (bytes < 0)
        return QStringLiteral("unknown");
    return QLocale::system().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

QString DevHealth::powerText(LocalAIPowerSource source)
{
    switch (source) {
    case LocalAIPowerSource::AcPower:
        return QStringLiteral("acPower");
    case LocalAIPowerSource::Battery:
        return QStringLiteral("battery");
    case LocalAIPowerSource::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

QString DevHealth::thermalText(LocalAIThermalState state)
{
    switch (state) {
    case LocalAIThermalState::Nominal:
        return QStringLiteral("nominal");
    case LocalAIThermalState::Fair:
        return QStringLiteral("fair");
    case LocalAIThermalState::Serious:
        return QStringLiteral("serious");
    case LocalAIThermalState::Critical:
        break;
    }
    return QStringLiteral("critical");
}

QString DevHealth::projectDirectory() const
{
    return DevSelections::shellDirectory(m_controller.selectedProject());
}

DevHealthRows DevHealth::signalTiles(const DevProcessCounts& counts, const QProcessEnvironment& environment) const
{
    const DevWorkspaceState& state = m_controller.state();
    const qsizetype sessions
        = DevSelections::projectLocalSessions(state).size() + DevSelections::selectedTabs(state).size();
    const EngineManager* engine = m_controller.dependencies().engine;
    const bool mcpUp = engine && engine->mcpRunning();
    return {
        { QStringLiteral("Local Claude"), QString::number(counts.count(claude)) },
        { QStringLiteral("Codex"), QString::number(counts.count(codex)) },
        { QStringLiteral("Node/dev"), QString::number(counts.count(node)) },
        { QStringLiteral("Chrome"), QString::number(counts.count(chrome)) },
        { QStringLiteral("Cursor"), QString::number(counts.count(cursor)) },
        { QStringLiteral("Sessions"), QString::number(sessions) },
        { QStringLiteral("Relay"), counts.count(relay) > 0 ? QStringLiteral("running") : QStringLiteral("stopped") },
        { QStringLiteral("MCP"),
          mcpUp ? QStringLiteral(":") + QString::number(engine->mcpPort()) : QStringLiteral("off") },
        { QStringLiteral("Metered keys"), meteredKeyStatus(environment) },
    };
}

QList<DevAccountHealth> DevHealth::accounts() const
{
    const AccountStore* store = m_controller.dependencies().accounts;
    const EngineManager* engine = m_controller.dependencies().engine;
    if (!store)
        return {};
    const QHash<QUuid, RuntimeState> none;
    QList<DevAccountHealth> rows;
    for (const Account& account : store->accounts())
        rows << accountHealth(account, engine ? engine->runtimeStates() : none);
    return rows;
}

DevHealthRows DevHealth::aiBackendRows(const LocalAIAvailabilitySnapshot& readiness) const
{
    const JexAI* assistant = m_controller.dependencies().assistant;
    const std::optional<QString> answering = assistant ? assistant->availableName() : std::nullopt;
    return {
        { QStringLiteral("JexAI"), answering.value_or(QStringLiteral("unavailable")) },
        { QStringLiteral("On-device model"),
          assistant && assistant->onDeviceReady() ? QStringLiteral("available") : QStringLiteral("unavailable") },
        { QStringLiteral("Codex CLI"),
          CLIChatService::codexPath() ? QStringLiteral("available") : QStringLiteral("not found") },
        { QStringLiteral("Power"), powerText(readiness.powerSource) },
        { QStringLiteral("Thermal"), thermalText(readiness.thermalState) },
        { QStringLiteral("Disk free"), diskFreeText(readiness.freeDiskBytes) },
        { QStringLiteral("Order"), QStringLiteral("On-device model then Codex CLI") },
    };
}

DevHealthRows DevHealth::repositoryRows() const
{
    const QString folder = projectDirectory();
    return {
        { QStringLiteral("Directory"), folder },
        { QStringLiteral("Git"),
          gitDirectoryExists(folder) ? QStringLiteral("present") : QStringLiteral("not detected") },
        { QStringLiteral("GitHub"), QStringLiteral("next: PRs, checks, issues") },
        { QStringLiteral("Dev server"), DevBrowserTab::devServerCommand(folder) },
    };
}

DevHealthRows DevHealth::serverAgentRows()
{
    return {
        { QStringLiteral("Relay"), QStringLiteral("scripts/pavonet-agent-relay.mjs") },
        { QStringLiteral("Tunnel"), QStringLiteral("scripts/pavonet-agent-tunnel.sh") },
        { QStringLiteral("Launcher"), QStringLiteral("scripts/pavonet-server-agent.sh") },
        { QStringLiteral("Policy"), QStringLiteral("ops_* and dev_* only") },
    };
}

DevHealthRows DevHealth::safetyRows()
{
    return {
        { QStringLiteral("Billing"), QStringLiteral("No API keys, no paid overflow, halt on quota risk.") },
        { QStringLiteral("Local Claude"), QStringLiteral("Max 2 local processes.") },
        { QStringLiteral("Risky actions"),
          QStringLiteral("Deploy, server mutation, credential access, billing, and destructive commands need "
                         "approval.") },
    };
}
