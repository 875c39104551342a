#include "engines/McpServerProcess.h"

#include "base/Scheduler.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QThread>
#include <QtConcurrent>

#include <algorithm>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {
const QString scriptName = QStringLiteral("src/qorv-mcp.ts");
const QString envRunner = QStringLiteral("/usr/bin/env");
const QString pathSuffix = QStringLiteral("/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin");
constexpr qint64 maxRestartDelayMs = 30'000;
// How long a signalled stale server may take to let go of the port before the launch goes ahead anyway.
constexpr int portReleaseWaitMs = 3000;
constexpr int portReleasePollMs = 50;
constexpr char tcpListenState[] = "0A";

QStringList runtimeFlags()
{
    return { QStringLiteral("--max-old-space-size=96"), QStringLiteral("--max-semi-space-size=2"),
             QStringLiteral("--experimental-strip-types"), QStringLiteral("--no-warnings") };
}

QByteArray readProcFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Inodes of the sockets that listen on the port, over IPv4 and IPv6, from the kernel's socket tables.
QSet<quint64> listeningInodes(int port)
{
    QSet<quint64> inodes;
    for (const char* table : { "/proc/net/tcp", "/proc/net/tcp6" }) {
        const QList<QByteArray> lines = readProcFile(QString::fromLatin1(table)).split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
            if (fields.size() < 10 || fields.at(3) != tcpListenState)
                continue;
            const QByteArray& local = fields.at(1);
            bool portOk = false;
            const int localPort = local.mid(local.lastIndexOf(':') + 1).toInt(&portOk, 16);
            bool inodeOk = false;
            const quint64 inode = fields.at(9).toULongLong(&inodeOk);
            if (portOk && inodeOk && inode != 0 && localPort == port)
                inodes.insert(inode);
        }
    }
    return inodes;
}

QString linkTarget(const QString& path)
{
    char buffer[4096];
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof(buffer));
    return length > 0 ? QFile::decodeName(QByteArray(buffer, length)) : QString();
}

// Process ids (other than ours) holding one of the sockets; processes whose descriptors we may not read are missed.
QMap<pid_t, QSet<quint64>> socketOwners(const QSet<quint64>& inodes)
{
    QMap<pid_t, QSet<quint64>> owners;
    const pid_t self = ::getpid();
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : pids) {
        bool ok = false;
        const pid_t pid = pid_t(name.toInt(&ok));
        if (!ok || pid == self)
            continue;
        const QString fdFolder = QStringLiteral("/proc/%1/fd").arg(pid);
        for (const QString& fd : QDir(fdFolder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            const QString target = linkTarget(fdFolder + QLatin1Char('/') + fd);
            if (!target.startsWith(QLatin1String("socket:[")) || !target.endsWith(QLatin1Char(']')))
                continue;
            const quint64 inode = target.mid(8, target.size() - 9).toULongLong();
            if (inodes.contains(inode))
                owners[pid].insert(inode);
        }
    }
    return owners;
}

QString comparablePath(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonical;
}

// A stale server of ours is a process whose last argument is our script in our engine folder.
bool runsOurScript(pid_t pid, const QString& script)
{
    QList<QByteArray> arguments = readProcFile(QStringLiteral("/proc/%1/cmdline").arg(pid)).split('\0');
    while (!arguments.isEmpty() && arguments.constLast().isEmpty())
        arguments.removeLast();
    if (arguments.size() < 2)
        return false;
    QString last = QFile::decodeName(arguments.constLast());
    if (QDir::isRelativePath(last)) {
        const QString cwd = linkTarget(QStringLiteral("/proc/%1/cwd").arg(pid));
        if (cwd.isEmpty())
            return false;
        last = QDir(cwd).filePath(last);
    }
    return comparablePath(last) == comparablePath(script);
}

QString processName(pid_t pid)
{
    return QString::fromUtf8(readProcFile(QStringLiteral("/proc/%1/comm").arg(pid))).trimmed();
}

// Runs on a worker thread. Only a stale server of ours is ended; another program on the port is left alone, and the
// new server then fails to bind and goes through the restart delays.
void freePort(int port, const QString& script)
{
    const QSet<quint64> inodes = listeningInodes(port);
    if (inodes.isEmpty())
        return;

    QSet<quint64> signalled;
    QSet<quint64> owned;
    const QMap<pid_t, QSet<quint64>> owners = socketOwners(inodes);
    for (auto it = owners.cbegin(); it != owners.cend(); ++it) {
        owned.unite(it.value());
        if (runsOurScript(it.key(), script)) {
            qInfo("EngineManager.freePort: ending stale MCP server %d on port %d", int(it.key()), port);
            if (::kill(it.key(), SIGTERM) == 0)
                signalled.unite(it.value());
        } else {
            qWarning("EngineManager.freePort: port busy: %d is held by %s (%d), left alone", port,
                     qPrintable(processName(it.key())), int(it.key()));
        }
    }
    // A socket closed during the walk is no longer in the way.
    QSet<quint64> unowned = inodes - owned;
    if (!unowned.isEmpty() && !unowned.intersect(listeningInodes(port)).isEmpty())
        qWarning("EngineManager.freePort: port busy: %d is held by a process we may not inspect", port);

    for (int waited = 0; !signalled.isEmpty() && waited < portReleaseWaitMs; waited += portReleasePollMs) {
        QThread::msleep(portReleasePollMs);
        signalled.intersect(listeningInodes(port));
    }
}
} // namespace

McpServerProcess::McpServerProcess(QString nodePath, QString engineDir, Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_nodePath(std::move(nodePath))
    , m_engineDir(std::move(engineDir))
    , m_scheduler(scheduler)
{
}

McpServerProcess::~McpServerProcess()
{
    cancelRestart();
    m_portCheck.waitForFinished();
    // Servers still running die with this object, and their ends no longer concern it.
    for (QProcess* process : findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
        process->disconnect(this);
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished();
        }
    }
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
    setStarting(true);
    setPort(port);
    m_intentionalStop = false;

    const quint64 generation = ++m_generation;
    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation == m_generation)
            launch();
    });
    // The launch itself stays on this thread: the child's parent-death signal follows the thread that forked it.
    m_portCheck = QtConcurrent::run(freePort, port, scriptPath());
    watcher->setFuture(m_portCheck);
}

void McpServerProcess::launch()
{
    QStringList arguments = runtimeFlags();
    arguments << scriptPath();
    if (m_nodePath == envRunner)
        arguments.prepend(QStringLiteral("node"));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QORV_MCP_PORT"), QString::number(m_port));
    const QString inheritedPath = environment.value(QStringLiteral("PATH"));
    environment.insert(QStringLiteral("PATH"),
                       inheritedPath.isEmpty() ? pathSuffix : inheritedPath + QLatin1Char(':') + pathSuffix);

    auto* process = new QProcess(this);
    process->setProgram(m_nodePath);
    process->setArguments(arguments);
    process->setWorkingDirectory(m_engineDir);
    process->setProcessEnvironment(environment);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    connect(process, &QProcess::started, this, [this, process] { handleStarted(process); });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            handleFailedToStart(process);
    });
    connect(process, &QProcess::finished, this, [this, process](int exitCode, QProcess::ExitStatus exitStatus) {
        handleFinished(process, exitStatus == QProcess::CrashExit ? -1 : exitCode);
    });
    m_process = process;
    process->start();
}

void McpServerProcess::handleStarted(QProcess* process)
{
    if (process != m_process)
        return;
    m_startedAtMs = m_scheduler.nowMs();
    qInfo("EngineManager.startUnifiedMCP: MCP server %lld on port %d", qint64(process->processId()), m_port);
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
    if (exitCode < 0)
        qInfo("EngineManager.mcpEnded: MCP server crashed");
    else
        qInfo("EngineManager.mcpEnded: MCP server ended with code %d", exitCode);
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
    ++m_generation;
    if (QProcess* process = std::exchange(m_process, nullptr))
        process->terminate();
    setStarting(false);
    setRunning(false);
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
