#pragma once

#include "AI/LocalAIAvailability.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <utility>

class DevProcessCounts;
class DevWorkspaceController;
class QProcessEnvironment;
struct Account;
struct RuntimeState;

// One account line of the Health tab: its name, its engine state as a word, and channel, slug and MCP port.
struct DevAccountHealth
{
    QString name;
    QString status;
    QString detail;
    bool connected = false;

    bool operator==(const DevAccountHealth&) const = default;
};

using DevHealthRows = QList<std::pair<QString, QString>>;

// What the Health And Usage tab shows, read afresh at each drawing: process counts (from DevProcessCounts, which
// reads the process table on a worker), shells, relay and MCP state, whether metered API keys are set (never their
// values), the accounts' engine states, the assistant back-ends and the machine's readiness, the project folder's
// repository facts and the standing rules. GUI thread only; reads nothing from the database.
class DevHealth final
{
public:
    explicit DevHealth(DevWorkspaceController& controller);

    // The words DevProcessCounts must count for signalTiles().
    static const QStringList& processNeedles();
    // "present" when OPENAI_API_KEY or ANTHROPIC_API_KEY holds text, else "not set".
    static QString meteredKeyStatus(const QProcessEnvironment& environment);
    // The engine state's word ("connected", "needs_qr", ...); without an engine, "paused" or "stopped".
    static DevAccountHealth accountHealth(const Account& account, const QHash<QUuid, RuntimeState>& runtime);
    // A ".git" file (a linked work tree) counts like a folder.
    static bool gitDirectoryExists(const QString& folder);
    // The free space in the file manager's style; "unknown" when it could not be read.
    static QString diskFreeText(qint64 bytes);
    static QString powerText(LocalAIPowerSource source);
    static QString thermalText(LocalAIThermalState state);

    // The folder a shell of the selected project starts in.
    QString projectDirectory() const;
    // Title and value of the nine tiles.
    DevHealthRows signalTiles(const DevProcessCounts& counts, const QProcessEnvironment& environment) const;
    QList<DevAccountHealth> accounts() const;
    DevHealthRows aiBackendRows(const LocalAIAvailabilitySnapshot& readiness) const;
    DevHealthRows repositoryRows() const;
    static DevHealthRows serverAgentRows();
    static DevHealthRows safetyRows();

private:
    DevWorkspaceController& m_controller;
};
