#include "db/DatabaseFiles.h"

#include "db/DatabaseMap.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

namespace {
const QString logSuffix = QStringLiteral("-wal");
const QString indexSuffix = QStringLiteral("-shm");
const QString asideSuffix = QStringLiteral(".orphaned");

// The index in its first region: two copies of its header (SQLite writes the second first), the checkpoint's
// counters, then the page number of each frame; every later region starts with the page numbers of its frames.
constexpr int indexHeaderSize = 48;
constexpr int indexCopiedAt = 96;
constexpr int indexAttemptedAt = 128;
constexpr int indexFramesAt = 136;
constexpr quint32 framesPerRegion = 4096;
constexpr quint32 framesInFirstRegion = framesPerRegion - indexFramesAt / 4;
constexpr quint32 indexVersion = 3007000;
// The byte of the index every process that has it open holds a shared lock on.
constexpr off_t indexInUseByte = 128;

quint32 bigEndian32(const QByteArray& bytes, int at)
{
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData() + at);
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

// A word of the index, in this machine's order; other processes write it while it is read.
quint32 indexWord(const uchar* at)
{
    return __atomic_load_n(reinterpret_cast<const quint32*>(at), __ATOMIC_ACQUIRE);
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

std::optional<struct stat> fileStat(const QString& path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return info;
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

namespace {
std::optional<DatabaseFiles::Stamp> stampOf(int directory, const char* path, int flags)
{
    struct statx info
    {
    };
    if (::statx(directory, path, flags, STATX_BASIC_STATS | STATX_BTIME, &info) != 0)
        return std::nullopt;
    const auto ns = [](const struct statx_timestamp& at) { return qint64(at.tv_sec) * 1'000'000'000 + at.tv_nsec; };
    DatabaseFiles::Stamp stamp;
    stamp.size = qint64(info.stx_size);
    stamp.modifiedNs = ns(info.stx_mtime);
    stamp.changedNs = ns(info.stx_ctime);
    stamp.device = makedev(info.stx_dev_major, info.stx_dev_minor);
    stamp.inode = info.stx_ino;
    stamp.bornNs = (info.stx_mask & STATX_BTIME) != 0 ? ns(info.stx_btime) : 0;
    return stamp;
}
} // namespace

std::optional<DatabaseFiles::Stamp> DatabaseFiles::statOf(const QString& path)
{
    return stampOf(AT_FDCWD, QFile::encodeName(path).constData(), 0);
}

std::optional<DatabaseFiles::Stamp> DatabaseFiles::statOfDescriptor(int fd)
{
    return fd < 0 ? std::nullopt : stampOf(fd, "", AT_EMPTY_PATH);
}

bool DatabaseFiles::sameStat(const Stamp& a, const Stamp& b)
{
    return a.size == b.size && a.modifiedNs == b.modifiedNs && a.changedNs == b.changedNs && sameFile(a, b);
}

bool DatabaseFiles::sameFile(const Stamp& a, const Stamp& b)
{
    return a.device == b.device && a.inode == b.inode && (a.bornNs == 0 || b.bornNs == 0 || a.bornNs == b.bornNs);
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
    std::memcpy(&index.frames, first + 16, 4);
    std::memcpy(&index.pages, first + 20, 4);
    index.salts = QByteArray(reinterpret_cast<const char*>(first + 32), 8);
    index.copied = indexWord(firstRegion + indexCopiedAt);
    index.attempted = indexWord(firstRegion + indexAttemptedAt);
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
    return logHeaderSize + qint64(frame - 1) * (frameHeaderSize + pageSize);
}

std::optional<QByteArray> DatabaseFiles::framePage(const QByteArray& frame, const QByteArray& salts, quint32 page)
{
    if (frame.size() <= frameHeaderSize || bigEndian32(frame, 0) != page || frame.mid(8, 8) != salts)
        return std::nullopt;
    return frame.mid(frameHeaderSize);
}

QByteArray DatabaseFiles::frameChecksum(const QByteArray& frameHeader)
{
    return frameHeader.mid(16, 8);
}

QByteArray DatabaseFiles::logHeaderChecksum(const QByteArray& logHeader)
{
    return logHeader.mid(24, 8);
}

std::optional<DatabaseFiles::CommittedLog> DatabaseFiles::committedLog(const QString& logPath)
{
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray header = log.read(logHeaderSize);
    if (header.size() < logHeaderSize)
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
    committed.headerChecksum = logHeaderChecksum(header);
    if (committed.pageSize < 512 || committed.pageSize > 65536 || (committed.pageSize & (committed.pageSize - 1)))
        return std::nullopt;
    QSet<quint32> pending;
    QList<QByteArray> pendingChecksums;
    QList<quint32> pendingPages;
    QList<quint64> pendingHashes;
    for (;;) {
        const QByteArray frame = log.read(frameHeaderSize + committed.pageSize);
        if (frame.size() < frameHeaderSize + committed.pageSize || frame.mid(8, 8) != committed.salts)
            break;
        logChecksum(bigEndianWords, frame.left(8), s0, s1);
        logChecksum(bigEndianWords, frame.mid(frameHeaderSize), s0, s1);
        if (s0 != bigEndian32(frame, 16) || s1 != bigEndian32(frame, 20))
            break;
        pending.insert(bigEndian32(frame, 0));
        pendingChecksums << frameChecksum(frame);
        pendingPages << bigEndian32(frame, 0);
        pendingHashes << DatabaseMap::hashPage(frame.constData() + frameHeaderSize, committed.pageSize);
        // The size of the database after the transaction, on its last frame only.
        if (const quint32 size = bigEndian32(frame, 4); size != 0) {
            committed.pages.unite(pending);
            committed.checksums << pendingChecksums;
            committed.framePages << pendingPages;
            committed.frameHashes << pendingHashes;
            committed.commitSizes << QList<quint32>(pendingPages.size() - 1, 0) << size;
            committed.databasePages = size;
            pending.clear();
            pendingChecksums.clear();
            pendingPages.clear();
            pendingHashes.clear();
        }
    }
    if (committed.checksums.isEmpty())
        return std::nullopt;
    return committed;
}

DatabaseFiles::CommittedLog DatabaseFiles::CommittedLog::upTo(quint32 frames) const
{
    CommittedLog cut = *this;
    auto last = qsizetype(std::min<quint32>(frames, this->frames()));
    while (last > 0 && commitSizes[last - 1] == 0)
        --last;
    cut.checksums.resize(last);
    cut.framePages.resize(last);
    cut.commitSizes.resize(last);
    cut.frameHashes.resize(last);
    cut.pages = QSet<quint32>(cut.framePages.cbegin(), cut.framePages.cend());
    cut.databasePages = last > 0 ? commitSizes[last - 1] : 0;
    return cut;
}

QString DatabaseFiles::logPathOf(const QString& path)
{
    return path + logSuffix;
}

QString DatabaseFiles::indexPathOf(const QString& path)
{
    return path + indexSuffix;
}

bool DatabaseFiles::logInUseElsewhere(const QString& path)
{
    // Asking about a lock takes none; and this process holds no lock on the index yet, so closing the descriptor
    // drops nothing of its own.
    const int fd = ::open(QFile::encodeName(indexPathOf(path)).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock lock
    {
    };
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = indexInUseByte;
    lock.l_len = 1;
    const bool inUse = ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    return inUse;
}

std::optional<QString> DatabaseFiles::whereHeld(QPair<quint64, quint64> file, const QString& besides)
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
        if (where == besides)
            continue;
        // The name it had when it was opened may no longer be its own (another link to it was removed or renamed).
        const std::optional<struct stat> named = fileStat(where);
        if (named && quint64(named->st_dev) == file.first && quint64(named->st_ino) == file.second)
            return where;
    }
    return std::nullopt;
}

QString DatabaseFiles::keptName(const QString& path, const QString& suffix, const QString& tag)
{
    return path + suffix + QLatin1Char('.') + tag + asideSuffix;
}

QString DatabaseFiles::heldPathOf(const QString& path)
{
    return path + QStringLiteral("-held");
}

QString DatabaseFiles::setAsideTag(const QString& path)
{
    const QString time = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString tag = time;
    const auto taken = [&path](const QString& candidate) {
        for (const QString& suffix :
             { QString(), logSuffix, indexSuffix, QStringLiteral("-map"), QStringLiteral("-held") }) {
            if (QFileInfo::exists(keptName(path, suffix, candidate)))
                return true;
        }
        return false;
    };
    for (int n = 2; taken(tag); ++n)
        tag = QStringLiteral("%1-%2").arg(time).arg(n);
    return tag;
}

QList<DatabaseFiles::Moved> DatabaseFiles::setAside(const QString& path, bool onlyHeldHere, const QString& tag)
{
    const QSet<QPair<quint64, quint64>> held = onlyHeldHere ? filesHeldHere() : QSet<QPair<quint64, quint64>>();
    QList<Moved> moved;
    for (const QString& suffix : { logSuffix, indexSuffix }) {
        const QString from = path + suffix;
        const std::optional<struct stat> info = fileStat(from);
        if (!info || (onlyHeldHere && !held.contains({ quint64(info->st_dev), quint64(info->st_ino) })))
            continue;
        const QString to = keptName(path, suffix, tag);
        QString error;
        if (renameFile(from, to, error)) {
            moved.append({ from, to });
        } else {
            qWarning().noquote() << "DatabaseFiles.setAside: could not rename" << from << "to" << to << ":" << error;
            // A log left at the path keeps its index there too: another program that found the log without it would
            // build an index of its own, without this process's locks, and copy the log into the file at the path.
            if (suffix == logSuffix)
                break;
        }
    }
    return moved;
}

bool DatabaseFiles::disownLog(const QString& path)
{
    // Taken before the log is opened here, which would count it.
    const QSet<QPair<quint64, quint64>> held = filesHeldHere();
    const int fd = ::open(QFile::encodeName(logPathOf(path)).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // SQLite locks the index and the file, never the log: this descriptor's close lets go of no lock of SQLite's.
    struct stat info
    {
    };
    bool done = ::fstat(fd, &info) == 0 && held.contains({ quint64(info.st_dev), quint64(info.st_ino) });
    if (done) {
        const QByteArray zeros(logHeaderSize, '\0');
        done = ::pwrite(fd, zeros.constData(), size_t(zeros.size()), 0) == zeros.size() && ::fdatasync(fd) == 0;
    }
    ::close(fd);
    return done;
}

void DatabaseFiles::putBack(const QList<Moved>& moved)
{
    for (const Moved& file : moved) {
        QString error;
        if (!renameFile(file.to, file.from, error))
            qWarning().noquote() << "DatabaseFiles.putBack: could not rename" << file.to << "to" << file.from << ":"
                                 << error;
    }
}

QList<QPair<QString, QString>> DatabaseFiles::setAsideLogs(const QString& path)
{
    return keptFiles(path, logSuffix);
}

QList<QPair<QString, QString>> DatabaseFiles::keptFiles(const QString& path, const QString& suffix)
{
    const QFileInfo file(path);
    const QString prefix = file.fileName() + suffix + QLatin1Char('.');
    QList<QPair<QString, QString>> logs;
    for (const QString& name : file.dir().entryList({ prefix + QLatin1Char('*') + asideSuffix }, QDir::Files)) {
        const QString tag = name.mid(prefix.size(), name.size() - prefix.size() - asideSuffix.size());
        logs.append({ file.dir().filePath(name), tag });
    }
    // A tag is the second it was taken, then "-2", "-3", ... for more in the same second: by name alone a later
    // "-2" would sort before the first.
    const auto order = [](const QString& tag) {
        const qsizetype second = QStringLiteral("yyyyMMdd-HHmmss").size();
        return std::pair(tag.left(second), tag.size() > second ? tag.mid(second + 1).toInt() : 1);
    };
    std::sort(logs.begin(), logs.end(),
              [&order](const auto& a, const auto& b) { return order(a.second) > order(b.second); });
    return logs;
}

namespace {
QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool writeAllTo(int fd, const char* bytes, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t written = ::write(fd, bytes + done, size_t(size - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

// A new private file at `to`, never one already there.
int createPrivate(const QString& to)
{
    return ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

// Syncs and closes `fd`, or removes what was written when `ok` is false already or the sync fails.
bool finish(int fd, const QString& to, bool ok, QString& error)
{
    if (ok && ::fsync(fd) != 0)
        ok = false;
    if (!ok)
        error = errnoText();
    ::close(fd);
    if (!ok)
        QFile::remove(to);
    return ok;
}
} // namespace

bool DatabaseFiles::copyFile(const QString& from, const QString& to, QString& error)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = errnoText();
        return false;
    }
    const int out = createPrivate(to);
    if (out < 0) {
        error = errnoText();
        ::close(in);
        return false;
    }
    bool ok = ::ioctl(out, FICLONE, in) == 0;
    if (!ok) {
        QByteArray buffer(1 << 20, Qt::Uninitialized);
        ok = true;
        for (;;) {
            const ssize_t got = ::read(in, buffer.data(), size_t(buffer.size()));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 || (got > 0 && !writeAllTo(out, buffer.constData(), got)))
                ok = false;
            if (got <= 0)
                break;
        }
    }
    const int reason = errno;
    ::close(in);
    errno = reason;
    return finish(out, to, ok, error);
}

bool DatabaseFiles::renameFile(const QString& from, const QString& to, QString& error)
{
    // Never QFile::rename: where the rename fails it copies the file instead, unsynced, may leave part of a copy under
    // the new name, and opens and closes the file, and closing a descriptor of a file drops every lock this process
    // holds on it, SQLite's on the log's index and the database file among them.
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    bool renamed = ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0;
    if (!renamed && (errno == EINVAL || errno == ENOSYS)) {
        // A file system that cannot refuse to replace in the same call.
        if (::access(target.constData(), F_OK) == 0)
            errno = EEXIST;
        else
            renamed = ::rename(source.constData(), target.constData()) == 0;
    }
    if (!renamed)
        error = errnoText();
    return renamed;
}

bool DatabaseFiles::writeFile(const QString& to, const QByteArray& bytes, QString& error)
{
    const int out = createPrivate(to);
    if (out < 0) {
        error = errnoText();
        return false;
    }
    return finish(out, to, writeAllTo(out, bytes.constData(), bytes.size()), error);
}

bool DatabaseFiles::sameBytes(const QString& a, const QString& b)
{
    QFile first(a);
    QFile second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly) || first.size() != second.size())
        return false;
    constexpr qint64 chunk = 1 << 20;
    while (!first.atEnd()) {
        if (first.read(chunk) != second.read(chunk))
            return false;
    }
    return true;
}

bool DatabaseFiles::fineChangeTimes(const QString& besides)
{
    const QByteArray probe = QFile::encodeName(besides + QStringLiteral("-probe"));
    const int fd = ::open(probe.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat first
    {
    };
    struct stat second
    {
    };
    const bool fine = ::pwrite(fd, "a", 1, 0) == 1 && ::fstat(fd, &first) == 0 && ::pwrite(fd, "b", 1, 0) == 1
        && ::fstat(fd, &second) == 0
        && (first.st_ctim.tv_sec != second.st_ctim.tv_sec || first.st_ctim.tv_nsec != second.st_ctim.tv_nsec);
    ::close(fd);
    ::unlink(probe.constData());
    return fine;
}
