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

// Helpers whose owner died while they worked in the folder (a tool's children live in its working folder) would
// otherwise run on after it is gone; only this user's processes can be read, and so be matched.
void killProcessesInside(const QString& folder)
{
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : pids) {
        bool isNumber = false;
        const pid_t pid = pid_t(name.toInt(&isNumber));
        if (!isNumber || pid == ::getpid())
            continue;
        const QString cwd = QFileInfo(QStringLiteral("/proc/") + name + QStringLiteral("/cwd")).symLinkTarget();
        if (cwd == folder || cwd.startsWith(folder + QLatin1Char('/')))
            ::kill(pid, SIGKILL);
    }
}

} // namespace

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
