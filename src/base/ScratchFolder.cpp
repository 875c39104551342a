#include "base/ScratchFolder.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder opened and locked; -1 when it cannot be opened or another process holds it. Close-on-exec, so a child
// never keeps a folder of a process that died in use.
int lockFolder(const QString& path, bool wait)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the process holds the folder's mark in its environment, as given to the job's program and inherited by what
// it starts.
bool carriesMark(const QString& pid, const QByteArray& mark)
{
    QFile environ(QStringLiteral("/proc/") + pid + QStringLiteral("/environ"));
    if (!environ.open(QIODevice::ReadOnly))
        return false;
    const QByteArray all = environ.readAll();
    for (qsizetype start = 0; start < all.size();) {
        qsizetype end = all.indexOf('\0', start);
        if (end < 0)
            end = all.size();
        if (end - start == mark.size() && all.mid(start, end - start) == mark)
            return true;
        start = end + 1;
    }
    return false;
}

// One pass over this user's processes (only those can be read, and so be matched); returns how many were killed.
int killOnePass(const QString& folder, const QByteArray& mark)
{
    int killed = 0;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : pids) {
        bool isNumber = false;
        const pid_t pid = pid_t(name.toInt(&isNumber));
        if (!isNumber || pid == ::getpid())
            continue;
        const QString cwd = QFileInfo(QStringLiteral("/proc/") + name + QStringLiteral("/cwd")).symLinkTarget();
        const bool inside = cwd == folder || cwd.startsWith(folder + QLatin1Char('/'));
        if ((inside || carriesMark(name, mark)) && ::kill(pid, SIGKILL) == 0)
            ++killed;
    }
    return killed;
}

} // namespace

QString ScratchFolder::markFor(const QString& folder)
{
    return QLatin1String(markVariable) + QLatin1Char('=') + folder;
}

int ScratchFolder::killProcessesInside(const QString& folder)
{
    const QByteArray mark = QFile::encodeName(markFor(folder));
    int killed = 0;
    // A helper may fork while a pass runs; a later pass finds its child. The passes are bounded, so a process that
    // forks without end cannot hold the caller.
    for (int pass = 0; pass < 8; ++pass) {
        const int now = killOnePass(folder, mark);
        if (now == 0)
            break;
        killed += now;
    }
    return killed;
}

ScratchFolder::ScratchFolder(const QString& base, const QString& prefix)
    : m_folder(base + QLatin1Char('/') + prefix + QStringLiteral("XXXXXX"))
{
    if (!m_folder.isValid()) {
        m_error = m_folder.errorString();
        return;
    }
    m_lockFd = lockFolder(m_folder.path(), true);
    if (m_lockFd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        m_folder.remove();
    }
}

ScratchFolder::~ScratchFolder()
{
    // Removed before the lock goes, so that no cleaner ever sees it unlocked while it still holds files.
    m_folder.remove();
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

int ScratchFolder::removeStale(const QString& base, const QString& prefix)
{
    const QDir folder(base);
    int removed = 0;
    const QStringList names = folder.entryList({ prefix + QStringLiteral("??????") },
                                               QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QString path = folder.filePath(name);
        struct stat info
        {
        };
        // Only real folders of this user: never a link, never another user's folder in a shared /tmp.
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode)
            || info.st_uid != ::geteuid())
            continue;
        const int fd = lockFolder(path, false);
        if (fd < 0)
            continue;
        killProcessesInside(path);
        if (QDir(path).removeRecursively())
            ++removed;
        else
            qWarning("ScratchFolder.removeStale: cannot remove %s", qUtf8Printable(path));
        ::close(fd);
    }
    if (removed > 0)
        qInfo("ScratchFolder.removeStale: removed %d folder(s) %s* left in %s", removed, qUtf8Printable(prefix),
              qUtf8Printable(base));
    return removed;
}
