#pragma once

#include "base/Result.h"
#include "dev/kit/DevCardRules.h"

#include <QList>
#include <QString>

#include <optional>

class DevWorkspaceController;

// A workspace member as its presence card shows it.
struct DevMemberCard
{
    QString name;
    QString role;
    QString status;
    bool live = false;

    bool operator==(const DevMemberCard&) const = default;
};

// A running terminal (a local shell or a synced ops tab) as its presence card shows it.
struct DevPresenceCard
{
    QString title;
    QString subtitle;
    QString status;
    bool live = false;

    bool operator==(const DevPresenceCard&) const = default;
};

// The Team tab: the signed-in member of the active web workspace, the project's running terminals, its registered
// agents and the role buttons that register them. GUI thread only.
class DevTeamTab final
{
public:
    // The first this many local shells and this many ops tabs are shown.
    static constexpr int runningCardLimit = 4;

    explicit DevTeamTab(DevWorkspaceController& controller);

    // Members, Terminals and Agents.
    QList<DevSignal> tiles() const;
    // "You" in the active workspace (or locally), and the text that stands for the teammates no sync brings.
    DevMemberCard member() const;
    QString memberNote() const;
    // The project's first local shells, then its first ops tabs; `nowMs` ages the shells.
    QList<DevPresenceCard> runningWork(qint64 nowMs) const;
    static DevDefinition noAgentsHelp();

    // Asks the web workspace for its directory again; its progress shows through the web sync's own changes.
    void syncMembers();
    // Registers (or refreshes) the selected project's agent of that name and tool as ready, bound to the selected
    // shell by its title, then refreshes; nothing without a project, only the refresh without the work_agent table.
    Result<void> registerAgent(const QString& name, const QString& tool);

private:
    DevWorkspaceController& m_controller;
};
