#pragma once

#include "base/Result.h"
#include "work/console/WorkSeeds.h"

#include <QString>

#include <optional>

class LocalDB;

// Who is launched and for what: the agent's name, its role and its one task.
struct WorkAgentPlan
{
    QString name;
    QString role;
    QString task;

    bool operator==(const WorkAgentPlan&) const = default;
};

// Preparing a work agent without starting it: the ready session and agent rows, the message in the context's chat,
// and the banner a new local shell prints, which ends in the command line that would launch the agent. The command
// is printed for the user to review and run; nothing here runs it. Also the banner of a plain new shell.
class WorkAgentLaunch final
{
public:
    WorkAgentLaunch() = delete;

    static constexpr const char* tool = "codex-server";
    static constexpr const char* script = "scripts/pavonet-work-agent.sh";
    // The local-app repository's folder inside ~/qorv/apps, where the launch shell starts when it exists.
    static constexpr const char* repositoryFolder = "pavonet-local";

    // By lower-cased module: "Researcher" (gtm), "QA Agent" (cx), "Ops Agent" (ops), else "Work Agent".
    static QString defaultAgentName(const QString& module);
    // By lower-cased module; for ops "finance" when the context key holds "invoice" (letter case as given).
    static QString role(const QString& module, const QString& contextKey);
    // The agent's name and task when one is given (its task unless empty), else the module's default name and a
    // bounded task for the context.
    static WorkAgentPlan plan(const QString& module, const std::optional<WorkAgentSeed>& agent,
                              const QString& contextKey, const QString& contextTitle);
    // The script and its five quoted arguments: module, context key, the name lower-cased with blanks as "-", role
    // and task.
    static QString command(const QString& module, const QString& contextKey, const WorkAgentPlan& plan);
    // The text the launch shell prints: what was prepared, a reminder, and the command.
    static QString banner(const QString& module, const QString& contextKey, const QString& agentName,
                          const QString& command);
    // The text a plain new shell prints: the context and that risky actions need approval.
    static QString newShellBanner(const QString& module, const QString& contextTitle);
    // ~/qorv/apps/<repository> when it exists, else `home`.
    static QString launchDirectory(const QString& home);
    // ~/qorv when it exists, else `home`.
    static QString shellDirectory(const QString& home);

    // Writes the ready session (when its table exists), registers the agent with that session (when its table
    // exists) and posts the system message, as one press: a refused write leaves none of them written. Gives the
    // session id (none without its table), or the reasons of the writes that were refused.
    static Result<std::optional<QString>> record(LocalDB& db, const QString& module,
                                                 const std::optional<QString>& contextId, const QString& contextTitle,
                                                 const WorkAgentPlan& plan);
};
