#include "base/PrivateFiles.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool PrivateFiles::makeFolder(const QString& path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(absolute).isDir())
        return true;
    // Parents first, so that each folder made here is made with its final mode and never exists more open.
    const QString parent = QFileInfo(absolute).path();
    if (parent != absolute && !makeFolder(parent))
        return false;
    if (::mkdir(QFile::encodeName(absolute).constData(), 0700) != 0 && errno != EEXIST) {
        qWarning("PrivateFiles.makeFolder: cannot create %s: %s", qUtf8Printable(absolute), std::strerror(errno));
        return false;
    }
    if (!QFileInfo(absolute).isDir()) {
        qWarning("PrivateFiles.makeFolder: %s exists and is not a folder", qUtf8Printable(absolute));
        return false;
    }
    return true;
}

bool PrivateFiles::createFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (errno == EEXIST)
        return true;
    qWarning("PrivateFiles.createFile: cannot create %s: %s", qUtf8Printable(path), std::strerror(errno));
    return false;
}

bool PrivateFiles::restrictFile(const QString& path)
{
    // A file already private is left alone: a change of its mode is a change of the file to whoever watches its
    // change time (the database's guard then reads the whole file again before anything is written).
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) == 0 && (info.st_mode & 07777) == 0600)
        return true;
    if (::chmod(QFile::encodeName(path).constData(), 0600) == 0 || errno == ENOENT)
        return true;
    qWarning("PrivateFiles.restrictFile: cannot restrict %s: %s", qUtf8Printable(path), std::strerror(errno));
    return false;
}
