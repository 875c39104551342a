#include "db/DatabaseFiles.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sys/stat.h>

namespace {
constexpr int walHeaderSize = 32;
const QByteArray databaseMagic = QByteArrayLiteral("SQLite format 3\0");
const QString logSuffix = QStringLiteral("-wal");
const QString indexSuffix = QStringLiteral("-shm");

quint32 bigEndian32(const QByteArray& bytes, int at)
{
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData() + at);
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

// The page size field holds 1 for 65536, which does not fit its two bytes.
int pageSizeOf(const QByteArray& header)
{
    const auto* b = reinterpret_cast<const uchar*>(header.constData());
    const int size = (int(b[16]) << 8) | int(b[17]);
    return size == 1 ? 65536 : size;
}

QByteArray firstBytes(const QString& path, int count)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(count);
}

std::optional<struct stat> statOf(const QString& path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return info;
}

qint64 modifiedNsOf(const struct stat& info)
{
    return qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

// Every file this process holds open, by device and inode.
QSet<QPair<quint64, quint64>> filesHeldHere()
{
    QSet<QPair<quint64, quint64>> held;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString& name : descriptors.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (const std::optional<struct stat> info = statOf(descriptors.filePath(name)))
            held.insert({ quint64(info->st_dev), quint64(info->st_ino) });
    }
    return held;
}
} // namespace

std::optional<DatabaseFiles::Stamp> DatabaseFiles::stamp(const QString& path, const QByteArray& header)
{
    const std::optional<struct stat> info = statOf(path);
    if (!info)
        return std::nullopt;
    if (header.size() < headerSize || !header.startsWith(databaseMagic))
        return std::nullopt;
    Stamp stamp;
    stamp.size = info->st_size;
    stamp.modifiedNs = modifiedNsOf(*info);
    stamp.device = info->st_dev;
    stamp.inode = info->st_ino;
    stamp.pageSize = pageSizeOf(header);
    stamp.writeVersion = quint8(header[18]);
    stamp.readVersion = quint8(header[19]);
    stamp.changeCounter = bigEndian32(header, 24);
    stamp.schemaCookie = bigEndian32(header, 40);
    return stamp;
}

bool DatabaseFiles::unchangedSince(const QString& path, const Stamp& stamp)
{
    const std::optional<struct stat> info = statOf(path);
    return info && info->st_size == stamp.size && modifiedNsOf(*info) == stamp.modifiedNs
        && quint64(info->st_dev) == stamp.device && quint64(info->st_ino) == stamp.inode;
}

bool DatabaseFiles::canFollow(const Stamp& before, const Stamp& now)
{
    return now.pageSize == before.pageSize && now.writeVersion == before.writeVersion
        && now.readVersion == before.readVersion && now.changeCounter >= before.changeCounter
        && now.schemaCookie >= before.schemaCookie;
}

bool DatabaseFiles::logForeignBeforeOpen(const QString& path)
{
    QFile log(path + logSuffix);
    if (!log.open(QIODevice::ReadOnly))
        return false;
    const QByteArray logHeader = log.read(walHeaderSize);
    if (logHeader.size() < walHeaderSize)
        return false;
    if (QFileInfo(path).size() == 0)
        return true;
    const quint32 magic = bigEndian32(logHeader, 0);
    const QByteArray header = firstBytes(path, headerSize);
    // A log SQLite would not read (no valid header), or a file too short to say its page size: SQLite decides.
    if ((magic != 0x377f0682 && magic != 0x377f0683) || header.size() < headerSize || !header.startsWith(databaseMagic))
        return false;
    const int pageSize = int(bigEndian32(logHeader, 8));
    if (pageSize != pageSizeOf(header))
        return true;
    // The file's first page is a copy of one the log wrote, or older than all of them: its change counter and schema
    // cookie are never above those of the last first page the log committed. Frames of an earlier round of the log
    // carry other salts and end the walk; frames after the last commit do not count.
    const QByteArray salts = logHeader.mid(16, 8);
    std::optional<QByteArray> pending;
    std::optional<QByteArray> committed;
    for (qint64 at = walHeaderSize;; at += 24 + pageSize) {
        if (!log.seek(at))
            break;
        const QByteArray frame = log.read(24 + headerSize);
        if (frame.size() < 24 + headerSize || frame.mid(8, 8) != salts)
            break;
        if (bigEndian32(frame, 0) == 1)
            pending = frame.mid(24);
        if (bigEndian32(frame, 4) != 0 && pending)
            committed = pending;
    }
    return committed
        && (bigEndian32(header, 24) > bigEndian32(*committed, 24)
            || bigEndian32(header, 40) > bigEndian32(*committed, 40));
}

bool DatabaseFiles::hasLog(const QString& path)
{
    return QFileInfo(path + logSuffix).size() >= walHeaderSize;
}

QList<DatabaseFiles::Moved> DatabaseFiles::setAside(const QString& path, bool onlyHeldHere)
{
    const QSet<QPair<quint64, quint64>> held = onlyHeldHere ? filesHeldHere() : QSet<QPair<quint64, quint64>>();
    const QString time = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QList<Moved> moved;
    for (const QString& suffix : { logSuffix, indexSuffix }) {
        const QString from = path + suffix;
        const std::optional<struct stat> info = statOf(from);
        if (!info || (onlyHeldHere && !held.contains({ quint64(info->st_dev), quint64(info->st_ino) })))
            continue;
        QString to = QStringLiteral("%1.%2.orphaned").arg(from, time);
        for (int n = 2; QFileInfo::exists(to); ++n)
            to = QStringLiteral("%1.%2-%3.orphaned").arg(from, time).arg(n);
        if (QFile::rename(from, to))
            moved.append({ from, to });
        else
            qWarning().noquote() << "DatabaseFiles.setAside: could not rename" << from << "to" << to;
    }
    return moved;
}

void DatabaseFiles::putBack(const QList<Moved>& moved)
{
    for (const Moved& file : moved) {
        if (!QFile::rename(file.to, file.from))
            qWarning().noquote() << "DatabaseFiles.putBack: could not rename" << file.to << "to" << file.from;
    }
}
