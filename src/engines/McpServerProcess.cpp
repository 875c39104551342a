#include "engines/McpServerProcess.h"

#include "base/Scheduler.h"
#include "engines/EngineSearchPath.h"
#include "platform/ChildProcess.h"
#include "platform/ProcessTable.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QThread>

#include <algorithm>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {
const QString scriptName = QStringLiteral("src/qorv-mcp.ts");
const QString envRunner = QStringLiteral("/usr/bin/env");
constexpr qint64 maxRestartDelayMs = 30'000;
// How long a signalled stale server may take to let go of the port before the launch goes ahead anyway.
constexpr int portReleaseWaitMs = 3000;
constexpr int portReleasePollMs = 50;
constexpr qsizetype errorTailBytes = 4096;
constexpr qsizetype errorLineChars = 300;

// The line of the runtime's last words that says what went wrong: the last one naming an error (a stack trace
// follows it), else the last line.
QString errorLine(const QByteArray& tail)
{
    QString chosen;
    for (const QByteArray& raw : tail.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1String("at ")))
            continue;
        if (chosen.isEmpty() || line.contains(QLatin1String("Error")) || !chosen.contains(QLatin1String("Error")))
            chosen = line;
    }
    return chosen.size() > errorLineChars ? chosen.left(errorLineChars) + QStringLiteral("…") : chosen;
}

QStringList runtimeFlags()
{
    return { QStringLiteral("--max-old-space-size=96"), QStringLiteral("--max-semi-space-size=2"),
             QStringLiteral("--experimental-strip-types"), QStringLiteral("--no-warnings") };
}

QString comparablePath(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonical;
}

// A stale server of ours is a process whose last argument is our script in our engine folder.
bool runsOurScript(const ProcessInfo& process, const QString& script)
{
    if (process.arguments.size() < 2)
        return false;
    QString last = process.arguments.constLast();
    if (QDir::isRelativePath(last)) {
        if (process.workingDirectory.isEmpty())
            return false;
        last = QDir(process.workingDirectory).filePath(last);
    }
    return comparablePath(last) == comparablePath(script);
}

// Runs on a worker thread. Only a stale server of ours is ended; another program on the port is left alone, and the
// new server then fails to bind and goes through the restart delays.
void freePort(const ProcessTable* processes, int port, const QString& script)
{
    if (!processes)
        return;
    PortListeners listeners = processes->listeners(port);
    if (listeners.sockets.isEmpty())
        return;
    // We never end ourselves; a socket of our own counts as one we cannot account for.
    listeners.holders.remove(qint64(::getpid()));

    QSet<quint64> signalled;
    QSet<quint64> owned;
    for (auto it = listeners.holders.cbegin(); it != listeners.holders.cend(); ++it) {
        owned.unite(it.value());
        const pid_t pid = pid_t(it.key());
        const std::optional<ProcessInfo> process = processes->process(pid);
        if (process && runsOurScript(*process, script)) {
            qInfo("EngineManager.freePort: ending stale MCP server %d on port %d", int(pid), port);
            if (::kill(pid, SIGTERM) == 0)
                signalled.unite(it.value());
        } else {
            qWarning("EngineManager.freePort: port busy: %d is held by %s (%d), left alone", port,
                     qPrintable(process ? process->name : QString()), int(pid));
        }
    }
    // A socket closed during the walk is no longer in the way.
    QSet<quint64> unowned = listeners.sockets - owned;
    if (!unowned.isEmpty() && !unowned.intersect(processes->listeningSockets(port)).isEmpty())
        qWarning("EngineManager.freePort: port busy: %d is held by a process we may not inspect", port);

    for (int waited = 0; !signalled.isEmpty() && waited < portReleaseWaitMs; waited += portReleasePollMs) {
        QThread::msleep(portReleasePollMs);
        signalled.intersect(processes->listeningSockets(port));
    }
}
} // namespace

McpServerProcess::McpServerProcess(QString nodePath, QString engineDir, QString databasePath,
                                   const ProcessTable* processes, Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_nodePath(std::move(nodePath))
    , m_engineDir(std::move(engineDir))
    , m_databasePath(std::move(databasePath))
    , m_processes(processes)
    , m_scheduler(scheduler)
{
}

McpServerProcess::~McpServerProcess()
{
    cancelRestart();
    // Servers still running die with this object, and their ends no longer concern it.
    for (QProcess* process : findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
        process->disconnect(this);
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished();
        }
    }
}

int McpServerProcess::configuredPort()
{
    bool ok = false;
    const int port = qEnvironmentVariableIntValue(portVariable, &ok);
    if (!ok || port < 1 || port > 65535)
        return defaultPort;
    return port;
}

QString McpServerProcess::mcpURL() const
{
    return QStringLiteral("http://127.0.0.1:%1/mcp").arg(m_port);
}

QString McpServerProcess::scriptPath() const
{
    return QDir(m_engineDir).filePath(scriptName);
}

void McpServerProcess::startUnifiedMCP(int port)
{
    if (m_process || m_starting)
        return;
    if (port < 1 || port > 65535) {
        qWarning("EngineManager.startUnifiedMCP: unified MCP failed: port %d is out of range", port);
        return;
    }
    cancelRestart();
    setPort(port);
    m_intentionalStop = false;
    // Without the script the runtime fails in words that do not say the engines are missing, and every restart
    // would end the same way.
    if (!QFileInfo(scriptPath()).isFile()) {
        setError(QStringLiteral("The MCP server could not start: %1 not found in %2. Install the engines there, or set "
                                "PAVONET_ENGINE_DIR to the folder that holds them.")
                     .arg(scriptName, m_engineDir));
        qWarning("EngineManager.startUnifiedMCP: unified MCP failed: %s", qUtf8Printable(m_error));
        return;
    }
    if (refusedForGoneDatabase())
        return;
    setStarting(true);

    // The launch itself stays on this thread: the child's parent-death signal follows the thread that forked it.
    m_portCheck.start([processes = m_processes, port, script = scriptPath()] { freePort(processes, port, script); },
                      [this] { launch(); });
}

void McpServerProcess::launch()
{
    // The port check ran on a worker meanwhile.
    if (refusedForGoneDatabase())
        return;
    QStringList arguments = runtimeFlags();
    arguments << scriptPath();
    if (m_nodePath == envRunner)
        arguments.prepend(QStringLiteral("node"));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QORV_MCP_PORT"), QString::number(m_port));
    extendEngineSearchPath(environment);

    auto* process = new QProcess(this);
    process->setProgram(m_nodePath);
    process->setArguments(arguments);
    process->setWorkingDirectory(m_engineDir);
    process->setProcessEnvironment(environment);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    m_errorTail.clear();
    // Its own process group, so that stopping the database's clients also ends the tools it runs.
    process->setChildProcessModifier([] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    });
    connect(process, &QProcess::started, this, [this, process] { handleStarted(process); });
    connect(process, &QProcess::readyReadStandardError, this, [this, process] {
        // Read however much comes, so a chatty server never blocks on a full pipe; only the current one's counts.
        const QByteArray chunk = process->readAllStandardError();
        if (process != m_process)
            return;
        m_errorTail += chunk;
        if (m_errorTail.size() > errorTailBytes)
            m_errorTail = m_errorTail.right(errorTailBytes);
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            handleFailedToStart(process);
    });
    connect(process, &QProcess::finished, this, [this, process](int exitCode, QProcess::ExitStatus exitStatus) {
        handleFinished(process, exitStatus == QProcess::CrashExit ? -1 : exitCode);
    });
    m_process = process;
    process->start();
    // At once rather than on started(): a stop of the database's clients in between must reach this server too.
    ChildProcess::registerDatabaseClient(*process, m_databasePath);
}

bool McpServerProcess::refusedForGoneDatabase()
{
    // A server would open whatever is at the database's path now.
    if (ChildProcess::mayStartDatabaseClient(m_databasePath))
        return false;
    setError(QStringLiteral("The MCP server could not start: the database file is gone."));
    qWarning("EngineManager.startUnifiedMCP: unified MCP failed: the database file is gone");
    setStarting(false);
    return true;
}

void McpServerProcess::handleStarted(QProcess* process)
{
    if (process != m_process)
        return;
    m_startedAtMs = m_scheduler.nowMs();
    qInfo("EngineManager.startUnifiedMCP: MCP server %lld on port %d", qint64(process->processId()), m_port);
    setError(QString());
    setStarting(false);
    setRunning(true);
}

void McpServerProcess::handleFailedToStart(QProcess* process)
{
    process->deleteLater();
    if (process != m_process)
        return;
    m_process = nullptr;
    qWarning("EngineManager.startUnifiedMCP: unified MCP failed: %s", qPrintable(process->errorString()));
    setError(QStringLiteral("The MCP server could not start: %1. Set PAVONET_NODE to a Node.js 22.6 or newer.")
                 .arg(process->errorString()));
    setStarting(false);
    setRunning(false);
}

void McpServerProcess::handleFinished(QProcess* process, int exitCode)
{
    process->deleteLater();
    // A stopped predecessor that ends late must not touch its successor.
    if (process != m_process)
        return;
    m_process = nullptr;
    setStarting(false);
    setRunning(false);
    if (m_intentionalStop)
        return;
    // Killed with the database's other clients: no restart follows.
    if (!ChildProcess::mayStartDatabaseClient(m_databasePath)) {
        setError(QStringLiteral("The MCP server was stopped: the database file is gone."));
        return;
    }
    m_errorTail += process->readAllStandardError();
    const QString why = errorLine(m_errorTail);
    QString ended = exitCode < 0 ? QStringLiteral("The MCP server crashed")
                                 : QStringLiteral("The MCP server ended with code %1").arg(exitCode);
    if (!why.isEmpty())
        ended += QStringLiteral(": ") + why;
    qInfo("EngineManager.mcpEnded: %s", qUtf8Printable(ended));
    setError(ended);
    scheduleRestart();
}

void McpServerProcess::scheduleRestart()
{
    // A server that dies right after its launch keeps backing off; only one that stayed up starts over.
    if (m_scheduler.nowMs() - m_startedAtMs >= stableUptimeMs)
        m_restartAttempts = 0;
    const int attempt = ++m_restartAttempts;
    const qint64 delayMs
        = attempt >= 5 ? maxRestartDelayMs : std::min(maxRestartDelayMs, (qint64(1) << attempt) * 1000);
    qInfo("EngineManager.mcpEnded: restart %d in %lld s", attempt, delayMs / 1000);
    cancelRestart();
    m_restartTask = m_scheduler.schedule(delayMs, this, [this] {
        m_restartTask = 0;
        if (!m_intentionalStop && !m_process && !m_starting)
            startUnifiedMCP(m_port);
    });
}

void McpServerProcess::cancelRestart()
{
    if (m_restartTask != 0)
        m_scheduler.cancel(std::exchange(m_restartTask, 0));
}

void McpServerProcess::stopUnifiedMCP()
{
    m_intentionalStop = true;
    cancelRestart();
    // A port check still running launches nothing once it returns.
    m_portCheck.drop();
    if (QProcess* process = std::exchange(m_process, nullptr))
        process->terminate();
    setStarting(false);
    setRunning(false);
    setError(QString());
}

void McpServerProcess::setError(const QString& error)
{
    if (error == m_error)
        return;
    m_error = error;
    emit mcpErrorChanged(error);
}

void McpServerProcess::setPort(int port)
{
    if (port == m_port)
        return;
    m_port = port;
    emit mcpPortChanged(port);
}

void McpServerProcess::setRunning(bool running)
{
    if (running == m_running)
        return;
    m_running = running;
    emit mcpRunningChanged(running);
}

void McpServerProcess::setStarting(bool starting)
{
    if (starting == m_starting)
        return;
    m_starting = starting;
    emit mcpStartingChanged(starting);
}
