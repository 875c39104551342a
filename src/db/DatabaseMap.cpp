#include "db/DatabaseMap.h"

#include "base/PrivateFiles.h"

#include <QDebug>
#include <QFile>
#include <QtEndian>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <xxhash.h>

namespace {
constexpr char magic[7] = { 'P', 'V', 'M', 'A', 'P', 0, 0 };
// Version 1 noted no checkpoint sequence and nothing of when a round was noted: read as pages and times only.
constexpr char version = 2;
constexpr int headerBytes = 128;
constexpr int headerHashAt = 120;
constexpr int reachedAt = 104;
constexpr quint32 racyFlag = 1;
constexpr quint32 pagesKnownFlag = 2;
constexpr quint32 hasRoundFlag = 4;
constexpr quint32 wholeFlag = 8;
constexpr quint32 cutFlag = 16;
constexpr quint32 notedAheadFlag = 32;

template<class T> void put(QByteArray& bytes, int at, T value)
{
    qToLittleEndian(value, bytes.data() + at);
}

template<class T> T get(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<T>(bytes.constData() + at);
}

QByteArray encodeHeader(const DatabaseMap::Header& header, quint32 pages)
{
    QByteArray bytes(headerBytes, '\0');
    std::memcpy(bytes.data(), magic, sizeof magic);
    bytes[sizeof magic] = version;
    put<quint32>(bytes, 8, quint32(header.pageSize));
    put<quint32>(bytes, 12, pages);
    put<qint64>(bytes, 16, header.stat.size);
    put<qint64>(bytes, 24, header.stat.modifiedNs);
    put<qint64>(bytes, 32, header.stat.changedNs);
    put<quint64>(bytes, 40, header.stat.device);
    put<quint64>(bytes, 48, header.stat.inode);
    const quint32 flags = (header.racy ? racyFlag : 0) | (header.pagesKnown ? pagesKnownFlag : 0)
        | (header.hasRound ? hasRoundFlag : 0) | (header.whole ? wholeFlag : 0) | (header.cut ? cutFlag : 0)
        | (header.notedAhead ? notedAheadFlag : 0);
    put<quint32>(bytes, 56, flags);
    put<quint32>(bytes, 60, header.frames);
    std::memcpy(bytes.data() + 64, header.salts.leftJustified(8, '\0', true).constData(), 8);
    std::memcpy(bytes.data() + 72, header.frameChecksum.leftJustified(8, '\0', true).constData(), 8);
    put<quint32>(bytes, 80, header.cutFrames);
    std::memcpy(bytes.data() + 88, header.roundChecksum.leftJustified(8, '\0', true).constData(), 8);
    // Zero in maps written before it was noted: not told.
    put<qint64>(bytes, 96, header.stat.bornNs);
    put<quint32>(bytes, reachedAt, header.reached);
    put<quint64>(bytes, headerHashAt, XXH64(bytes.constData(), headerHashAt, 0));
    return bytes;
}

bool writeAll(int fd, const QByteArray& bytes, qint64 at)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), at + done);
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

QByteArray entry(quint64 hash)
{
    QByteArray bytes(8, '\0');
    put<quint64>(bytes, 0, hash);
    return bytes;
}
} // namespace

QString DatabaseMap::fileFor(const QString& path)
{
    return path + QStringLiteral("-map");
}

quint64 DatabaseMap::hashPage(const char* bytes, qsizetype size)
{
    return XXH3_64bits(bytes, size_t(size));
}

quint64 DatabaseMap::zeroPageHash(int pageSize)
{
    const QByteArray zeros(pageSize, '\0');
    return hashPage(zeros.constData(), zeros.size());
}

std::optional<DatabaseMap> DatabaseMap::read(const QString& mapFile)
{
    QFile file(mapFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = file.read(headerBytes);
    if (head.size() != headerBytes || std::memcmp(head.constData(), magic, sizeof magic) != 0
        || (head[sizeof magic] != 1 && head[sizeof magic] != version)
        || get<quint64>(head, headerHashAt) != XXH64(head.constData(), headerHashAt, 0))
        return std::nullopt;
    const bool firstVersion = head[sizeof magic] == 1;
    DatabaseMap map;
    map.header.pageSize = int(get<quint32>(head, 8));
    const quint32 count = get<quint32>(head, 12);
    map.header.stat.size = get<qint64>(head, 16);
    map.header.stat.modifiedNs = get<qint64>(head, 24);
    map.header.stat.changedNs = get<qint64>(head, 32);
    map.header.stat.device = get<quint64>(head, 40);
    map.header.stat.inode = get<quint64>(head, 48);
    map.header.stat.bornNs = get<qint64>(head, 96);
    const quint32 flags = get<quint32>(head, 56);
    map.header.racy = flags & racyFlag;
    map.header.pagesKnown = flags & pagesKnownFlag;
    map.header.hasRound = flags & hasRoundFlag;
    map.header.whole = flags & wholeFlag;
    map.header.cut = flags & cutFlag;
    map.header.cutFrames = get<quint32>(head, 80);
    map.header.frames = get<quint32>(head, 60);
    map.header.salts = head.mid(64, 8);
    map.header.frameChecksum = head.mid(72, 8);
    map.header.roundChecksum = head.mid(88, 8);
    map.header.notedAhead = flags & notedAheadFlag;
    map.header.reached = get<quint32>(head, reachedAt);
    if (firstVersion) {
        map.header.hasRound = false;
        map.header.notedAhead = false;
        map.header.cut = false;
        map.header.reached = 0;
    }
    if (map.header.pageSize < 512 || map.header.pageSize > 65536)
        return std::nullopt;
    const QByteArray entries = file.read(qint64(count) * 8);
    if (entries.size() != qint64(count) * 8)
        return std::nullopt;
    map.pages.reserve(count);
    for (quint32 page = 0; page < count; ++page)
        map.pages << get<quint64>(entries, int(page) * 8);
    return map;
}

bool DatabaseMap::save(const QString& mapFile) const
{
    QByteArray bytes = encodeHeader(header, quint32(pages.size()));
    bytes.reserve(headerBytes + pages.size() * 8);
    for (const quint64 hash : pages)
        bytes += entry(hash);
    // Written aside, synced and renamed over, so that a crash leaves the old map or the new one, never half of it.
    const QString next = mapFile + QStringLiteral(".next");
    QFile::remove(next);
    QFile out(next);
    const bool written = PrivateFiles::createFile(next) && out.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && out.write(bytes) == bytes.size() && out.flush() && ::fsync(out.handle()) == 0;
    out.close();
    if (!written || std::rename(QFile::encodeName(next).constData(), QFile::encodeName(mapFile).constData()) != 0) {
        qWarning().noquote() << "DatabaseMap.save: could not write" << mapFile << out.errorString();
        QFile::remove(next);
        return false;
    }
    return true;
}

bool DatabaseMap::saveChanges(int fd, const QList<quint32>& changed, quint32 pagesBefore, bool sync) const
{
    const auto count = quint32(pages.size());
    // Entries that may hold frames past what the header on the disk notes as reached: it notes them first, so that
    // a write that fails or a kill before the new header leaves a map that vouches for no older part of the round.
    if (!changed.isEmpty() || count > pagesBefore) {
        QByteArray head(headerBytes, '\0');
        if (::pread(fd, head.data(), headerBytes, 0) == headerBytes
            && get<quint64>(head, headerHashAt) == XXH64(head.constData(), headerHashAt, 0)
            && head.mid(64, 8) == header.salts.leftJustified(8, '\0', true)
            && get<quint32>(head, reachedAt) < header.reached) {
            put<quint32>(head, reachedAt, header.reached);
            put<quint64>(head, headerHashAt, XXH64(head.constData(), headerHashAt, 0));
            if (!writeAll(fd, head, 0))
                return false;
        }
    }
    for (const quint32 page : changed) {
        if (page >= 1 && page <= count && !writeAll(fd, entry(pages[page - 1]), headerBytes + qint64(page - 1) * 8))
            return false;
    }
    if (count > pagesBefore) {
        QByteArray grown;
        grown.reserve(qsizetype(count - pagesBefore) * 8);
        for (quint32 page = pagesBefore + 1; page <= count; ++page)
            grown += entry(pages[page - 1]);
        if (!writeAll(fd, grown, headerBytes + qint64(pagesBefore) * 8))
            return false;
    }
    if (!writeAll(fd, encodeHeader(header, count), 0))
        return false;
    if (count < pagesBefore && ::ftruncate(fd, headerBytes + qint64(count) * 8) != 0)
        return false;
    return !sync || ::fdatasync(fd) == 0;
}

bool DatabaseMap::continuedBy(const DatabaseFiles::CommittedLog& log) const
{
    return notesUpTo(log) && log.frames() >= header.reached;
}

bool DatabaseMap::notesUpTo(const DatabaseFiles::CommittedLog& log) const
{
    if (log.pageSize != header.pageSize || !header.hasRound || !header.notedAhead || log.salts != header.salts
        || log.headerChecksum != header.roundChecksum)
        return false;
    if (header.frames == 0)
        return true;
    return header.frames <= log.frames() && log.checksums[int(header.frames) - 1] == header.frameChecksum;
}
