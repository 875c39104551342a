#include "platform/ChildProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QSet>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {
constexpr int firstInherited = 3;
constexpr int maxInherited = 8;
// How long killed processes may take to end: one in the middle of a write to the disk ends when the write does.
constexpr int killWaitMs = 5000;

struct ProcStat
{
    char state;
    qint64 group;
    // Gone once reaped, or a zombie that writes nothing more.
    bool ended() const { return state == 'Z' || state == 'X'; }
};

// From /proc/<pid>/stat ("pid (name) S ppid pgrp ..."; the name may hold anything).
std::optional<ProcStat> procStat(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray stat = file.readAll();
    const qsizetype nameEnd = stat.lastIndexOf(')');
    const QList<QByteArray> fields = stat.mid(nameEnd + 2).split(' ');
    if (nameEnd < 0 || fields.size() < 3 || fields[0].isEmpty())
        return std::nullopt;
    return ProcStat { fields[0][0], fields[2].toLongLong() };
}

QList<qint64> allPids()
{
    QList<qint64> pids;
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = name.toLongLong(&number);
        if (number)
            pids << pid;
    }
    return pids;
}

// A process's pid file descriptor: a signal sent through it reaches that process and never one that got its pid
// later, and it reads as ready once the process has ended. pidfd_open makes it close-on-exec.
class PidFd final
{
public:
    explicit PidFd(pid_t pid)
        : m_fd(int(::syscall(SYS_pidfd_open, pid, 0)))
    {
    }
    PidFd(PidFd&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    PidFd& operator=(PidFd&& other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    PidFd(const PidFd&) = delete;
    PidFd& operator=(const PidFd&) = delete;
    ~PidFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool isValid() const { return m_fd >= 0; }
    bool hasEnded(int waitMs = 0) const
    {
        pollfd ready { m_fd, POLLIN, 0 };
        int result = 0;
        do {
            result = ::poll(&ready, 1, waitMs);
        } while (result < 0 && errno == EINTR);
        return result != 0;
    }
    bool kill() const { return ::syscall(SYS_pidfd_send_signal, m_fd, SIGKILL, nullptr, 0) == 0; }

private:
    int m_fd;
};

struct DatabaseClient
{
    QString database;
    pid_t pid;
    PidFd pidfd;
    // Set once killed, when it led a process group of its own.
    pid_t group = 0;
};

struct DatabaseClients
{
    QMutex mutex;
    std::vector<DatabaseClient> clients;
    QSet<QString> stopped;
};

DatabaseClients& databaseClients()
{
    static DatabaseClients registry;
    return registry;
}

// One spelling of a path, so that a client and the stop find each other.
QString databaseKey(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Signals the client only while it runs and is still the process registered. Its group is read now rather than at
// registration, when the child may not have reached its setpgid yet.
bool killClient(DatabaseClient& client)
{
    if (client.pidfd.hasEnded())
        return false;
    const pid_t group = ::getpgid(client.pid);
    if (!client.pidfd.kill())
        return false;
    // The group's id cannot go to another process while a member of the group lives.
    if (group == client.pid && ::kill(-group, SIGKILL) == 0)
        client.group = group;
    return true;
}

bool groupsRunning(const QSet<qint64>& groups)
{
    if (groups.isEmpty())
        return false;
    for (const qint64 pid : allPids()) {
        const auto stat = procStat(pid);
        if (stat && !stat->ended() && groups.contains(stat->group))
            return true;
    }
    return false;
}

// A killed leader is our child and stays a zombie until its QProcess reaps it, on its own thread, which may be this
// one: a group is over once each member is gone or a zombie, which kill(-group, 0) cannot tell.
void waitUntilEnded(const std::vector<DatabaseClient>& killed)
{
    const QDeadlineTimer deadline(killWaitMs);
    QSet<qint64> groups;
    for (const DatabaseClient& client : killed) {
        client.pidfd.hasEnded(int(deadline.remainingTime()));
        if (client.group != 0)
            groups.insert(client.group);
    }
    while (groupsRunning(groups) && !deadline.hasExpired())
        ::usleep(2000);
}
} // namespace

void ChildProcess::tieToApplication(QProcess& process, Group group, const QList<int>& inherited)
{
    const pid_t application = ::getpid();
    std::array<int, maxInherited> descriptors {};
    const int count = int(std::min<qsizetype>(inherited.size(), maxInherited));
    Q_ASSERT(inherited.size() <= maxInherited);
    for (int i = 0; i < count; ++i)
        descriptors[size_t(i)] = inherited.at(i);
    process.setChildProcessModifier([application, group, descriptors, count] {
        // Runs in the child between fork and exec, so only async-signal-safe calls. The ppid check closes the race
        // with a parent that died before prctl.
        if (group == Group::Own)
            ::setpgid(0, 0);
        ::signal(SIGPIPE, SIG_DFL);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != application)
            ::_exit(127);
        // First above every target (and closed at exec), so that placing one never closes another still to be placed;
        // a copy made by dup2 stays open across exec.
        std::array<int, maxInherited> moved {};
        for (int i = 0; i < count; ++i) {
            moved[size_t(i)] = ::fcntl(descriptors[size_t(i)], F_DUPFD_CLOEXEC, firstInherited + count);
            if (moved[size_t(i)] < 0)
                ::_exit(127);
        }
        for (int i = 0; i < count; ++i) {
            if (::dup2(moved[size_t(i)], firstInherited + i) < 0)
                ::_exit(127);
        }
    });
}

void ChildProcess::registerDatabaseClient(QProcess& process, const QString& databasePath)
{
    const pid_t pid = pid_t(process.processId());
    if (databasePath.isEmpty() || process.state() == QProcess::NotRunning || pid <= 0)
        return;
    DatabaseClients& registry = databaseClients();
    const QMutexLocker lock(&registry.mutex);
    // Clients that ended leave, so that their descriptors do not pile up over restarts.
    std::erase_if(registry.clients, [](const DatabaseClient& client) { return client.pidfd.hasEnded(); });
    DatabaseClient client { databaseKey(databasePath), pid, PidFd(pid) };
    const int error = errno;
    const bool stopped = registry.stopped.contains(client.database);
    if (!client.pidfd.isValid()) {
        // Already gone and reaped, there is nothing to follow; a kernel without pid descriptors leaves it unlisted.
        if (error != ESRCH)
            qWarning("ChildProcess.registerDatabaseClient: no pid descriptor for %d: %s", int(pid),
                     std::strerror(error));
        if (stopped && process.state() != QProcess::NotRunning)
            process.kill();
        return;
    }
    if (!stopped) {
        registry.clients.push_back(std::move(client));
        return;
    }
    qWarning("ChildProcess.registerDatabaseClient: the clients of %s were stopped; killed %d at once",
             qUtf8Printable(client.database), int(pid));
    std::vector<DatabaseClient> killed;
    if (killClient(client))
        killed.push_back(std::move(client));
    waitUntilEnded(killed);
}

QList<qint64> ChildProcess::stopDatabaseClients(const QString& databasePath)
{
    if (databasePath.isEmpty())
        return {};
    const QString database = databaseKey(databasePath);
    DatabaseClients& registry = databaseClients();
    // Held through the wait, so that a client another thread registers meanwhile is killed after these.
    const QMutexLocker lock(&registry.mutex);
    registry.stopped.insert(database);
    const auto ours = std::stable_partition(registry.clients.begin(), registry.clients.end(),
                                            [&](const DatabaseClient& client) { return client.database != database; });
    std::vector<DatabaseClient> killed;
    for (auto it = ours; it != registry.clients.end(); ++it) {
        if (killClient(*it))
            killed.push_back(std::move(*it));
    }
    registry.clients.erase(ours, registry.clients.end());
    waitUntilEnded(killed);
    QList<qint64> pids;
    for (const DatabaseClient& client : killed)
        pids << client.pid;
    return pids;
}

void ChildProcess::allowDatabaseClients(const QString& databasePath)
{
    if (databasePath.isEmpty())
        return;
    DatabaseClients& registry = databaseClients();
    const QMutexLocker lock(&registry.mutex);
    registry.stopped.remove(databaseKey(databasePath));
}

bool ChildProcess::mayStartDatabaseClient(const QString& databasePath)
{
    if (databasePath.isEmpty())
        return true;
    DatabaseClients& registry = databaseClients();
    const QMutexLocker lock(&registry.mutex);
    return !registry.stopped.contains(databaseKey(databasePath));
}
