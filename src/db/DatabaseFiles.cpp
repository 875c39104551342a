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
#include <unistd.h>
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

// "<salts> <page>:<hash> <page>:<hash> ..." per round, the newest last.
QList<QByteArray> notedRoundLines(const QString& path)
{
    QFile file(path + roundsSuffix);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

// The pages noted for the log round `salts`; empty when it was not noted or its line cannot be read. A line changed
// by hand reads as noted pages that the file does not match, which costs a check of the file, never its log.
QList<DatabaseFiles::PageHash> notedPages(const QString& path, const QByteArray& salts)
{
    const QByteArray key = salts.toHex() + ' ';
    for (const QByteArray& line : notedRoundLines(path)) {
        if (!line.startsWith(key))
            continue;
        QList<DatabaseFiles::PageHash> pages;
        for (const QByteArray& word : line.mid(key.size()).split(' ')) {
            const QList<QByteArray> parts = word.split(':');
            bool ok = false;
            const quint32 page = parts.size() == 2 ? parts[0].toUInt(&ok) : 0;
            if (!ok || page == 0 || parts[1].size() != 64)
                return {};
            pages.append({ page, parts[1] });
        }
        return pages;
    }
    return {};
}

// SQLite's running checksum of the log: over 32-bit words in the log's byte order, two at a time.
void logChecksum(bool bigEndianWords, const QByteArray& bytes, quint32& s0, quint32& s1)
{
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    for (qsizetype at = 0; at + 8 <= bytes.size(); at += 8) {
        quint32 words[2];
        for (int i = 0; i < 2; ++i) {
            const uchar* b = data + at + 4 * i;
            words[i] = bigEndianWords ? (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | b[3]
                                      : (quint32(b[3]) << 24) | (quint32(b[2]) << 16) | (quint32(b[1]) << 8) | b[0];
        }
        s0 += words[0] + s1;
        s1 += words[1] + s0;
    }
}

// What a valid log holds, as SQLite reads it when it recovers: the frames of the round its header names, up to the
// first whose checksum fails, and of those only the transactions that were committed whole.
struct CommittedLog
{
    QByteArray salts;
    int pageSize = 0;
    QSet<quint32> pages;
    // The header of the last first page a committed transaction wrote; empty for none.
    QByteArray firstHeader;
};

std::optional<CommittedLog> committedLog(QFile& log)
{
    const QByteArray header = log.read(walHeaderSize);
    if (header.size() < walHeaderSize)
        return std::nullopt;
    const quint32 magic = bigEndian32(header, 0);
    if (magic != 0x377f0682 && magic != 0x377f0683)
        return std::nullopt;
    const bool bigEndianWords = magic == 0x377f0683;
    quint32 s0 = 0;
    quint32 s1 = 0;
    logChecksum(bigEndianWords, header.left(24), s0, s1);
    if (s0 != bigEndian32(header, 24) || s1 != bigEndian32(header, 28))
        return std::nullopt;
    CommittedLog committed;
    committed.salts = header.mid(16, 8);
    committed.pageSize = int(bigEndian32(header, 8));
    if (committed.pageSize < 512 || committed.pageSize > 65536)
        return std::nullopt;
    QSet<quint32> pending;
    QByteArray pendingFirst;
    for (;;) {
        const QByteArray frame = log.read(DatabaseFiles::frameHeaderSize + committed.pageSize);
        if (frame.size() < DatabaseFiles::frameHeaderSize + committed.pageSize || frame.mid(8, 8) != committed.salts)
            break;
        logChecksum(bigEndianWords, frame.left(8), s0, s1);
        logChecksum(bigEndianWords, frame.mid(DatabaseFiles::frameHeaderSize), s0, s1);
        if (s0 != bigEndian32(frame, 16) || s1 != bigEndian32(frame, 20))
            break;
        const quint32 page = bigEndian32(frame, 0);
        pending.insert(page);
        if (page == 1)
            pendingFirst = frame.mid(DatabaseFiles::frameHeaderSize, DatabaseFiles::headerSize);
        // The size of the database after the transaction, on its last frame only.
        if (bigEndian32(frame, 4) != 0) {
            committed.pages.unite(pending);
            pending.clear();
            if (!pendingFirst.isEmpty())
                committed.firstHeader = std::exchange(pendingFirst, QByteArray());
        }
    }
    return committed;
}

// Page n (from 1) of the file; past its end it reads as zeros, as through SQLite.
QByteArray filePage(QFile& file, quint32 page, int pageSize)
{
    QByteArray bytes;
    if (file.seek(qint64(page - 1) * pageSize))
        bytes = file.read(pageSize);
    bytes.append(QByteArray(pageSize - bytes.size(), '\0'));
    return bytes;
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
    std::memcpy(&index.pages, first + 20, 4);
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

QByteArray DatabaseFiles::pageHash(const QByteArray& page)
{
    return QCryptographicHash::hash(page, QCryptographicHash::Sha256).toHex();
}

void DatabaseFiles::noteLogRound(const QString& path, const QByteArray& salts, const QList<PageHash>& pages)
{
    const QByteArray key = salts.toHex() + ' ';
    QList<QByteArray> lines;
    for (const QByteArray& line : notedRoundLines(path)) {
        if (!line.startsWith(key))
            lines << line;
    }
    QByteArray line = salts.toHex();
    for (const PageHash& page : pages)
        line += ' ' + QByteArray::number(page.page) + ':' + page.hash;
    lines << line;
    lines = lines.mid(std::max<qsizetype>(0, lines.size() - notedRounds));
    // Written aside, synced and renamed over, so that a crash leaves the old notes or the new ones, never half of them.
    // A rename lost to a power cut leaves the round unnoted, which only costs the next start a check of the file.
    const QString file = path + roundsSuffix;
    const QString next = file + QStringLiteral(".next");
    QFile out(next);
    if (!PrivateFiles::createFile(next) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || out.write(lines.join('\n') + '\n') < 0 || !out.flush() || ::fsync(out.handle()) != 0
        || std::rename(QFile::encodeName(next).constData(), QFile::encodeName(file).constData()) != 0)
        qWarning().noquote() << "DatabaseFiles.noteLogRound: could not write" << file << out.errorString();
}

bool DatabaseFiles::canFollow(const Stamp& before, const Stamp& now)
{
    return now.pageSize == before.pageSize && now.writeVersion == before.writeVersion
        && now.readVersion == before.readVersion && now.changeCounter >= before.changeCounter
        && now.schemaCookie >= before.schemaCookie;
}

DatabaseFiles::LogBeside DatabaseFiles::logBeforeOpen(const QString& path)
{
    QFile log(path + logSuffix);
    if (!log.open(QIODevice::ReadOnly) || log.size() < walHeaderSize)
        return LogBeside::None;
    if (QFileInfo(path).size() == 0)
        return LogBeside::Foreign;
    QFile file(path);
    const QByteArray header = file.open(QIODevice::ReadOnly) ? file.read(headerSize) : QByteArray();
    // A file too short to say its page size, or a log SQLite would not read: SQLite decides.
    if (header.size() < headerSize || !header.startsWith(databaseMagic))
        return LogBeside::None;
    const std::optional<CommittedLog> committed = committedLog(log);
    if (!committed || committed->pages.isEmpty())
        return LogBeside::None;
    if (committed->pageSize != pageSizeOf(header))
        return LogBeside::Foreign;
    // The file's first page is a copy of one the log wrote, or older than all of them: its change counter and schema
    // cookie are never above those of the last first page the log committed.
    if (!committed->firstHeader.isEmpty()
        && (bigEndian32(header, 24) > bigEndian32(committed->firstHeader, 24)
            || bigEndian32(header, 40) > bigEndian32(committed->firstHeader, 40)))
        return LogBeside::Foreign;
    // Pages the log writes may hold anything a checkpoint of the round left; every other noted page must be as the
    // round found it.
    bool beyondFirst = false;
    for (const PageHash& noted : notedPages(path, committed->salts)) {
        if (committed->pages.contains(noted.page))
            continue;
        if (pageHash(filePage(file, noted.page, committed->pageSize)) != noted.hash)
            return LogBeside::NotShown;
        beyondFirst = beyondFirst || noted.page != 1;
    }
    return beyondFirst ? LogBeside::Shown : LogBeside::NotShown;
}

bool DatabaseFiles::hasLog(const QString& path)
{
    return QFileInfo(path + logSuffix).size() >= walHeaderSize;
}

std::optional<QString> DatabaseFiles::whereHeld(QPair<quint64, quint64> file)
{
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString& name : descriptors.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        const QString descriptor = descriptors.filePath(name);
        const std::optional<struct stat> info = fileStat(descriptor);
        if (!info || quint64(info->st_dev) != file.first || quint64(info->st_ino) != file.second)
            continue;
        if (info->st_nlink == 0)
            return std::nullopt;
        const QString where = QFile::symLinkTarget(descriptor);
        // The name it had when it was opened may no longer be its own (another link to it was removed or renamed).
        const std::optional<struct stat> named = fileStat(where);
        if (named && quint64(named->st_dev) == file.first && quint64(named->st_ino) == file.second)
            return where;
    }
    return std::nullopt;
}

QSet<QPair<quint64, quint64>> DatabaseFiles::logHeldHere(const QString& path)
{
    const QSet<QPair<quint64, quint64>> held = filesHeldHere();
    QSet<QPair<quint64, quint64>> log;
    for (const QString& suffix : { logSuffix, indexSuffix }) {
        const std::optional<struct stat> info = fileStat(path + suffix);
        if (info && held.contains({ quint64(info->st_dev), quint64(info->st_ino) }))
            log.insert({ quint64(info->st_dev), quint64(info->st_ino) });
    }
    return log;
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
