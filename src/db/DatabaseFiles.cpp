#include "db/DatabaseFiles.h"

#include "base/PrivateFiles.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <utility>

namespace {
constexpr int walHeaderSize = 32;
const QByteArray databaseMagic = QByteArrayLiteral("SQLite format 3\0");
const QString logSuffix = QStringLiteral("-wal");
const QString indexSuffix = QStringLiteral("-shm");
const QString roundsSuffix = QStringLiteral("-walbase");
// Rounds of the log noted beside the file: a checkpoint that starts the log again without a write leaves the frames of
// the round before it in the log.
constexpr int notedRounds = 8;

// The index in its first region: two copies of its header (SQLite writes the second first), the checkpoint's
// counters, then the page number of each frame; every later region starts with the page numbers of its frames.
constexpr int indexHeaderSize = 48;
constexpr int indexCopiedAt = 96;
constexpr int indexCopyingAt = 128;
constexpr int indexFramesAt = 136;
constexpr quint32 framesPerRegion = 4096;
constexpr quint32 framesInFirstRegion = framesPerRegion - indexFramesAt / 4;
constexpr quint32 indexVersion = 3007000;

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

// A word of the index, in this machine's order; other processes write it while it is read.
quint32 indexWord(const uchar* at)
{
    return __atomic_load_n(reinterpret_cast<const quint32*>(at), __ATOMIC_ACQUIRE);
}

QByteArray pageHash(const QByteArray& page)
{
    return QCryptographicHash::hash(page, QCryptographicHash::Sha256).toHex();
}

// "<salts> <hash of the first page>" per round, the newest last.
QStringList notedRoundLines(const QString& path)
{
    QFile file(path + roundsSuffix);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.count(' ') == 1)
            lines << QString::fromLatin1(line);
    }
    return lines;
}

// The hash of the first page the log round `salts` began over, as noted; empty when it was not.
QString notedFirstPage(const QString& path, const QByteArray& salts)
{
    const QString key = QString::fromLatin1(salts.toHex()) + QLatin1Char(' ');
    for (const QString& line : notedRoundLines(path)) {
        if (line.startsWith(key))
            return line.mid(key.size());
    }
    return {};
}

QByteArray firstBytes(const QString& path, int count)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(count);
}

std::optional<struct stat> fileStat(const QString& path)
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
        if (const std::optional<struct stat> info = fileStat(descriptors.filePath(name)))
            held.insert({ quint64(info->st_dev), quint64(info->st_ino) });
    }
    return held;
}
} // namespace

std::optional<DatabaseFiles::Stamp> DatabaseFiles::stamp(const QString& path, const QByteArray& header)
{
    std::optional<Stamp> stamp = headerStamp(header);
    const std::optional<Stamp> stat = statOf(path);
    if (!stamp || !stat)
        return std::nullopt;
    stamp->size = stat->size;
    stamp->modifiedNs = stat->modifiedNs;
    stamp->device = stat->device;
    stamp->inode = stat->inode;
    return stamp;
}

std::optional<DatabaseFiles::Stamp> DatabaseFiles::headerStamp(const QByteArray& header)
{
    if (header.size() < headerSize || !header.startsWith(databaseMagic))
        return std::nullopt;
    Stamp stamp;
    stamp.pageSize = pageSizeOf(header);
    stamp.writeVersion = quint8(header[18]);
    stamp.readVersion = quint8(header[19]);
    stamp.changeCounter = bigEndian32(header, 24);
    stamp.schemaCookie = bigEndian32(header, 40);
    return stamp;
}

std::optional<DatabaseFiles::Stamp> DatabaseFiles::statOf(const QString& path)
{
    const std::optional<struct stat> info = fileStat(path);
    if (!info)
        return std::nullopt;
    Stamp stamp;
    stamp.size = info->st_size;
    stamp.modifiedNs = modifiedNsOf(*info);
    stamp.device = info->st_dev;
    stamp.inode = info->st_ino;
    return stamp;
}

bool DatabaseFiles::sameStat(const Stamp& a, const Stamp& b)
{
    return a.size == b.size && a.modifiedNs == b.modifiedNs && a.device == b.device && a.inode == b.inode;
}

bool DatabaseFiles::unchangedSince(const QString& path, const Stamp& stamp)
{
    const std::optional<Stamp> now = statOf(path);
    return now && sameStat(*now, stamp);
}

std::optional<DatabaseFiles::LogIndex> DatabaseFiles::logIndex(const uchar* firstRegion)
{
    uchar first[indexHeaderSize];
    uchar second[indexHeaderSize];
    for (int at = 0; at < indexHeaderSize; at += 4) {
        const quint32 word = indexWord(firstRegion + at);
        std::memcpy(first + at, &word, 4);
    }
    std::atomic_thread_fence(std::memory_order_seq_cst);
    for (int at = 0; at < indexHeaderSize; at += 4) {
        const quint32 word = indexWord(firstRegion + indexHeaderSize + at);
        std::memcpy(second + at, &word, 4);
    }
    quint32 version = 0;
    std::memcpy(&version, first, 4);
    // Byte 12 is set once the header was written whole.
    if (std::memcmp(first, second, indexHeaderSize) != 0 || version != indexVersion || first[12] == 0)
        return std::nullopt;
    LogIndex index;
    quint16 size = 0;
    std::memcpy(&size, first + 14, 2);
    // 65536 does not fit: its low bit stands for it.
    index.pageSize = (size & 0xfe00) + ((size & 1) << 16);
    std::memcpy(&index.commits, first + 8, 4);
    std::memcpy(&index.frames, first + 16, 4);
    index.salts = QByteArray(reinterpret_cast<const char*>(first + 32), 8);
    index.copied = indexWord(firstRegion + indexCopiedAt);
    index.copying = indexWord(firstRegion + indexCopyingAt);
    return index;
}

quint32 DatabaseFiles::indexedPage(const uchar* region, int offset)
{
    return indexWord(region + offset);
}

QPair<int, int> DatabaseFiles::framePageEntry(quint32 frame)
{
    if (frame <= framesInFirstRegion)
        return { 0, indexFramesAt + 4 * int(frame - 1) };
    const quint32 later = frame - framesInFirstRegion - 1;
    return { 1 + int(later / framesPerRegion), 4 * int(later % framesPerRegion) };
}

qint64 DatabaseFiles::frameOffset(quint32 frame, int pageSize)
{
    return walHeaderSize + qint64(frame - 1) * (frameHeaderSize + pageSize);
}

std::optional<QByteArray> DatabaseFiles::framePage(const QByteArray& frame, const QByteArray& salts, quint32 page)
{
    if (frame.size() <= frameHeaderSize || bigEndian32(frame, 0) != page || frame.mid(8, 8) != salts)
        return std::nullopt;
    return frame.mid(frameHeaderSize);
}

std::optional<bool> DatabaseFiles::frameCommits(const QByteArray& frame, const QByteArray& salts)
{
    if (frame.size() < frameHeaderSize || frame.mid(8, 8) != salts)
        return std::nullopt;
    // The size of the database after the transaction, on its last frame only.
    return bigEndian32(frame, 4) != 0;
}

void DatabaseFiles::noteLogRound(const QString& path, const QByteArray& salts, const QByteArray& firstPage)
{
    const QString key = QString::fromLatin1(salts.toHex());
    QStringList lines;
    for (const QString& line : notedRoundLines(path)) {
        if (!line.startsWith(key))
            lines << line;
    }
    lines << key + QLatin1Char(' ') + QString::fromLatin1(pageHash(firstPage));
    lines = lines.mid(std::max<qsizetype>(0, lines.size() - notedRounds));
    // Written aside and renamed over, so that a crash leaves the old notes or the new ones, never half of them.
    const QString file = path + roundsSuffix;
    const QString next = file + QStringLiteral(".next");
    QFile out(next);
    if (!PrivateFiles::createFile(next) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || out.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLatin1()) < 0 || !out.flush()
        || std::rename(QFile::encodeName(next).constData(), QFile::encodeName(file).constData()) != 0)
        qWarning().noquote() << "DatabaseFiles.noteLogRound: could not write" << file << out.errorString();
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
    // Frames of an earlier round of the log carry other salts and end the walk; frames after the last commit do not
    // count.
    const QByteArray salts = logHeader.mid(16, 8);
    const QByteArray firstPage = firstBytes(path, pageSize);
    std::optional<QByteArray> pending;
    std::optional<QByteArray> committed;
    bool pendingHoldsFile = false;
    bool holdsFile = false;
    for (qint64 at = walHeaderSize;; at += frameHeaderSize + pageSize) {
        if (!log.seek(at))
            break;
        const QByteArray frame = log.read(frameHeaderSize);
        if (frame.size() < frameHeaderSize || frame.mid(8, 8) != salts)
            break;
        if (bigEndian32(frame, 0) == 1) {
            const QByteArray page = log.read(pageSize);
            if (page.size() < pageSize)
                break;
            pending = page.left(headerSize);
            pendingHoldsFile = pendingHoldsFile || page == firstPage;
        }
        if (bigEndian32(frame, 4) != 0) {
            committed = pending;
            holdsFile = holdsFile || std::exchange(pendingHoldsFile, false);
        }
    }
    // A round this application noted names the first page it began over; checkpoints since can only have copied
    // first pages the log committed.
    const QString noted = notedFirstPage(path, salts);
    if (!noted.isEmpty())
        return !holdsFile && QString::fromLatin1(pageHash(firstPage)) != noted;
    // Else the file's first page is a copy of one the log wrote, or older than all of them: its change counter and
    // schema cookie are never above those of the last first page the log committed.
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
        const std::optional<struct stat> info = fileStat(from);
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
