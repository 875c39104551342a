#include "work/sessions/WorkAgentLaunch.h"

#include "db/LocalDB.h"
#include "db/WorkQueries.h"
#include "terminal/ShellQuote.h"

#include <QFileInfo>
#include <QStringList>

namespace {
using namespace Qt::StringLiterals;

// A value shown on a banner line stays on that line.
QString oneLine(const QString& value)
{
    return ShellQuote::safeText(value);
}
} // namespace

QString WorkAgentLaunch::defaultAgentName(const QString& module)
{
    const QString key = module.toLower();
    if (key == u"gtm"_s)
        return u"Researcher"_s;
    if (key == u"cx"_s)
        return u"QA Agent"_s;
    if (key == u"ops"_s)
        return u"Ops Agent"_s;
    return u"Work Agent"_s;
}

QString WorkAgentLaunch::role(const QString& module, const QString& contextKey)
{
    const QString key = module.toLower();
    if (key == u"gtm"_s)
        return u"research"_s;
    if (key == u"cx"_s)
        return u"qa"_s;
    if (key == u"ops"_s)
        return contextKey.contains(u"invoice"_s) ? u"finance"_s : u"ops"_s;
    return u"worker"_s;
}

WorkAgentPlan WorkAgentLaunch::plan(const QString& module, const std::optional<WorkAgentSeed>& agent,
                                    const QString& contextKey, const QString& contextTitle)
{
    WorkAgentPlan plan;
    plan.name = agent ? agent->name : defaultAgentName(module);
    plan.role = role(module, contextKey);
    plan.task = agent && !agent->task.isEmpty() ? agent->task
                                                : u"Do one bounded work unit for "_s + contextTitle
            + u", attach evidence, post Terminal Chat update, then stop or ask."_s;
    return plan;
}

QString WorkAgentLaunch::command(const QString& module, const QString& contextKey, const WorkAgentPlan& plan)
{
    const QString slugName = plan.name.toLower().replace(u' ', u'-');
    return QStringList { QString::fromLatin1(script),   ShellQuote::quote(module.toLower()),
                         ShellQuote::quote(contextKey), ShellQuote::quote(slugName),
                         ShellQuote::quote(plan.role),  ShellQuote::quote(plan.task) }
        .join(u' ');
}

QString WorkAgentLaunch::banner(const QString& module, const QString& contextKey, const QString& agentName,
                                const QString& command)
{
    return u"\n# Prepared Pavonet work agent\n# Module: "_s + oneLine(module.toLower()) + u"\n# Context: "_s
        + oneLine(contextKey) + u"\n# Agent: "_s + oneLine(agentName)
        + u"\n# Start relay+tunnel first if launching on server.\n# Review, then run:\n"_s + command + u"\n"_s;
}

QString WorkAgentLaunch::newShellBanner(const QString& module, const QString& contextTitle)
{
    return u"\n# "_s + oneLine(module) + u" context: "_s + oneLine(contextTitle)
        + u"\n# Risky actions require approval.\n\n"_s;
}

QString WorkAgentLaunch::launchDirectory(const QString& home)
{
    const QString path = home + u"/qorv/apps/"_s + QString::fromLatin1(repositoryFolder);
    return QFileInfo::exists(path) ? path : home;
}

QString WorkAgentLaunch::shellDirectory(const QString& home)
{
    const QString path = home + u"/qorv"_s;
    return QFileInfo::exists(path) ? path : home;
}

Result<std::optional<QString>> WorkAgentLaunch::record(LocalDB& db, const QString& module,
                                                       const std::optional<QString>& contextId,
                                                       const QString& contextTitle, const WorkAgentPlan& plan)
{
    const QString key = module.toLower();
    // One press, all or nothing: a refused row, or another program's write lock, leaves none written, so that
    // preparing again makes one session, not a second.
    LocalDB::Press press(db, u"Preparing the agent"_s);
    if (!press.isActive())
        return press.failure();
    WorkQueries work(db);
    QStringList refused;
    // Other processes own these tables: a missing one is skipped, a refused write is reported.
    const auto note = [&](const auto& written, const QString& table) {
        if (!written.ok() && db.tableExists(table))
            refused << written.error();
    };
    const Result<QString> session = work.insertReadyWorkSession(
        { contextId, key, plan.task, plan.name, QString::fromLatin1(tool), u"prepared in Pavonet"_s });
    note(session, u"work_session"_s);
    const std::optional<QString> sessionId = session.ok() ? std::optional<QString>(*session) : std::nullopt;
    note(work.upsertWorkAgent(
             { contextId, key, plan.name, QString::fromLatin1(tool), plan.role, u"ready"_s, plan.task, sessionId }),
         u"work_agent"_s);
    note(work.insertWorkMessage(key, contextId, u"Pavonet"_s, u"system"_s, u"message"_s,
                                u"Prepared "_s + plan.name + u" for "_s + contextTitle
                                    + u". Opened a launch shell with the server-agent command."_s),
         u"work_message"_s);
    if (!refused.isEmpty())
        return Failure { refused.join(u"; "_s) };
    if (const Result<void> committed = press.commit(); !committed.ok())
        return Failure { committed.error() };
    return sessionId;
}
