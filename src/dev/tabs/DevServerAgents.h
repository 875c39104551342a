#pragma once

#include <QString>

class DevWorkspaceController;

// The Server Agents tab's command lines: the agent relay, the tunnel and the launcher of one bounded server agent,
// all run from the local app's repository, typed into new shell tabs. Nothing here starts a process.
class DevServerAgents final
{
public:
    // Settings naming the repository folder the scripts live in and the server account shown in the tab.
    static constexpr const char* repositoryKey = "Pavonet.dev.agentRepository";
    static constexpr const char* serverLoginKey = "Pavonet.dev.serverLogin";

    explicit DevServerAgents(DevWorkspaceController& controller);

    // The setting, else ~/qorv/apps/pavonet-local; not checked: a missing folder is the shell's to report.
    static QString repositoryFolder();
    static QString serverLogin();

    QString relayCommand() const;
    QString tunnelCommand() const;
    // The launcher with four quoted words: the selected project's slug (the area label lower-cased without
    // projects), the agent's name and role (their defaults when blank) and its task (a bounded default when blank);
    // with `dryRun` the launcher only rehearses.
    QString serverAgentCommand(bool dryRun) const;
    // Opens the shell tab "Server <title>" typing `command`.
    void run(const QString& title, const QString& command);

private:
    QString inRepository(const QString& command) const;

    DevWorkspaceController& m_controller;
};
