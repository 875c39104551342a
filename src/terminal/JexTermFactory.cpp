#include "terminal/JexTermFactory.h"
#include "base/AppPaths.h"

#include "terminal/LocalProcessTerminal.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <clocale>
#include <locale.h>
#include <pwd.h>
#include <unistd.h>

namespace {
bool localeInstalled(const char* name)
{
    const locale_t locale = ::newlocale(LC_ALL_MASK, name, locale_t(0));
    if (!locale)
        return false;
    ::freelocale(locale);
    return true;
}
} // namespace

QString JexTermFactory::resolvedDirectory(const std::optional<QString>& path)
{
    const QString home = QDir::homePath();
    if (path && !path->isEmpty()) {
        const QString expanded = AppPaths::expandHome(*path);
        if (QFileInfo(expanded).isDir())
            return expanded;
    }
    const QString qorv = home + QStringLiteral("/qorv");
    if (QFileInfo::exists(qorv))
        return qorv;
    return home;
}

QString JexTermFactory::shellProgram()
{
    const QString overridden = qEnvironmentVariable(shellVariable);
    if (!overridden.isEmpty())
        return overridden;
    if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_shell && *user->pw_shell) {
        const QString shell = QString::fromLocal8Bit(user->pw_shell);
        if (QFileInfo(shell).isExecutable())
            return shell;
    }
    return QStringLiteral("/bin/bash");
}

QStringList JexTermFactory::shellEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
    if (!environment.contains(QStringLiteral("LANG")))
        environment.insert(QStringLiteral("LANG"),
                           localeInstalled("en_US.UTF-8") ? QStringLiteral("en_US.UTF-8") : QStringLiteral("C.UTF-8"));
    return environment.toStringList();
}

PtyProcess::Launch JexTermFactory::shellLaunch(const std::optional<QString>& currentDirectory)
{
    PtyProcess::Launch launch;
    launch.program = shellProgram();
    launch.arguments = { QStringLiteral("-l"), QStringLiteral("-i") };
    launch.environment = shellEnvironment();
    launch.workingDirectory = resolvedDirectory(currentDirectory);
    return launch;
}

std::unique_ptr<LocalProcessTerminal> JexTermFactory::makeTerminal(const std::optional<QString>& currentDirectory,
                                                                   TerminalTranscriptBuffer* transcript)
{
    auto terminal = std::make_unique<LocalProcessTerminal>(transcript);
    const PtyProcess::Launch launch = shellLaunch(currentDirectory);
    const Result<void> started = terminal->startProcess(launch);
    if (started.ok())
        qInfo("JexTermFactory.makeTerminal: %s started in %s", qPrintable(launch.program),
              qPrintable(launch.workingDirectory));
    else
        started.logIfFailed("JexTermFactory.makeTerminal");
    return terminal;
}
