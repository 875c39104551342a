#include "platform/ChildProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>

#include <array>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int firstInherited = 3;
constexpr int maxInherited = 8;
// How long killed processes may take to end: one in the middle of a write to the disk ends when the write does.
constexpr int killWaitMs = 5000;

// A process's parent and state letter, from /proc/<pid>/stat ("pid (name) S ppid ..."; the name may hold anything).
std::optional<QPair<qint64, char>> parentAndState(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray stat = file.readAll();
    const qsizetype nameEnd = stat.lastIndexOf(')');
    const QList<QByteArray> fields = stat.mid(nameEnd + 2).split(' ');
    if (nameEnd < 0 || fields.size() < 2 || fields[0].isEmpty())
        return std::nullopt;
    return QPair<qint64, char> { fields[1].toLongLong(), fields[0][0] };
}

QSet<qint64> descendantsOf(qint64 root)
{
    QHash<qint64, QList<qint64>> children;
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = name.toLongLong(&number);
        if (!number)
            continue;
        if (const auto stat = parentAndState(pid))
            children[stat->first] << pid;
    }
    QSet<qint64> found;
    QList<qint64> waiting { root };
    while (!waiting.isEmpty()) {
        for (const qint64 child : children.value(waiting.takeLast())) {
            if (!found.contains(child)) {
                found.insert(child);
                waiting << child;
            }
        }
    }
    return found;
}

bool holdsAny(qint64 pid, const QSet<QPair<quint64, quint64>>& files)
{
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& name : descriptors.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        struct stat info
        {
        };
        if (::stat(QFile::encodeName(descriptors.filePath(name)).constData(), &info) == 0
            && files.contains({ quint64(info.st_dev), quint64(info.st_ino) }))
            return true;
    }
    return false;
}
} // namespace

QList<qint64> ChildProcess::killDescendantsHolding(const QSet<QPair<quint64, quint64>>& files)
{
    QList<qint64> killed;
    for (const qint64 pid : descendantsOf(::getpid())) {
        if (holdsAny(pid, files) && ::kill(pid_t(pid), SIGKILL) == 0)
            killed << pid;
    }
    // Gone once reaped, or a zombie that writes nothing more.
    const QDeadlineTimer deadline(killWaitMs);
    for (const qint64 pid : std::as_const(killed)) {
        for (;;) {
            const auto stat = parentAndState(pid);
            if (!stat || stat->second == 'Z' || stat->second == 'X' || deadline.hasExpired())
                break;
            ::usleep(1000);
        }
    }
    return killed;
}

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
