#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <optional>

// The database file as the file system shows it, and the write-ahead log and its index kept beside it
// ("<file>-wal", "<file>-shm"). SQLite pairs the log with whatever file is at the path, so a log left by a file that
// was replaced or deleted is copied into the next file put there, which then reads as malformed. Such a log is set
// aside under a name that says what it is, never deleted: it may hold the only copy of the last writes.
//
// What the guard (DatabaseGuard, LogProof) relies on in SQLite's formats and locks, all of it documented by SQLite
// ("Database File Format", "WAL-mode File Format") and stable across its versions:
//  1. In WAL mode only a checkpoint writes the database file; a commit appends frames to the log.
//  2. The log: a 32-byte header (magic, version, page size, checkpoint sequence, salt-1, salt-2, checksum-1,
//     checksum-2), then frames of a 24-byte header (page number, database size in pages after the commit on a
//     transaction's last frame or 0, salt-1, salt-2, checksum-1, checksum-2) and one page. Checksums run on from the
//     header through every frame, so a frame's stored checksum stands for the whole round up to it.
//  3. A writer starts the log again (a new round) only after every frame was copied into the file and while no
//     reader holds read locks 1-4: salt-1 goes up by one and salt-2 is drawn at random. A log made afresh gets random
//     salts. Recovery reads frames while the salts match and the checksums run on, and keeps whole transactions.
//  4. The index ("-shm"): two copies of a 48-byte header (commits counted at 8, page size at 14, last frame at 16,
//     database size at 20, salts at 32), the checkpoint's progress (frames copied at 96, read marks at 100-119, frames
//     a checkpoint set out to copy at 128), then the page number of each frame: 4062 in the first 32 KB region, 4096 in
//     every later one.
//  5. Locks are fcntl byte locks on the index file at 120 + n: 120 writer, 121 checkpoint, 122 recovery, 123-127
//     readers; every process that has the index open holds 128 shared. fcntl locks belong to the process: closing any
//     descriptor of a file drops every lock the process holds on that file.
//  6. A checkpoint needs the checkpoint lock; it copies, in the order of page numbers, each page whose newest frame in
//     the log is at or before the oldest read mark still in use (a page written again after it keeps what the file
//     held), and cuts the file to the database's size once it copied the whole log.
//  7. A reader that begins when every frame is copied uses read lock 0 and holds no frame back; any other reader
//     holds one of read locks 1-4 until its transaction ends, which keeps the log from starting again.
//  8. Recovery (the first process to open the index, or one that finds its header torn) rebuilds the index from the
//     log: frames copied becomes 0, frames set out to copy the last frame. It needs the checkpoint lock.
//  9. A connection that closes as the last one in every process (it gets the database file's exclusive lock; in WAL
//     mode each open connection keeps a shared one, a read lock on the 510 bytes from byte 1 GB + 2) copies the
//     log into the file and deletes it, unless told not to; it takes no checkpoint lock for that.
// 10. Within a process SQLite shares one mapping of the index per database file (inode); connections opened on
//     another inode at the same path map the same index file again, and their locks no longer exclude each other.
// 11. The file's change time is set by the kernel on every change of its bytes or attributes; no call sets it back.
class DatabaseFiles final
{
public:
    DatabaseFiles() = delete;

    // The database file's header, in bytes.
    static constexpr int headerSize = 100;
    static constexpr int logHeaderSize = 32;
    static constexpr int frameHeaderSize = 24;

    // The file's size, times and place on the disk.
    struct Stamp
    {
        qint64 size = 0;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        quint64 device = 0;
        quint64 inode = 0;
    };
    // None when nothing is at the path.
    static std::optional<Stamp> statOf(const QString& path);
    // Whether two stamps name the same file with the same size and times.
    static bool sameStat(const Stamp& a, const Stamp& b);

    // The log's index ("<file>-shm") as SQLite keeps it: the round of the log that runs (its salts, new whenever the
    // log starts again from its first frame), the frames committed in it, and how far checkpoints copied them.
    struct LogIndex
    {
        QByteArray salts;
        quint32 frames = 0;
        // Frames the last finished checkpoint had copied into the file.
        quint32 copied = 0;
        int pageSize = 0;
        // The database's size in pages after the last commit.
        quint32 pages = 0;
    };
    // The index is mapped in regions of this size.
    static constexpr int indexRegionSize = 32768;
    // The state from the index's first region; none while a writer is halfway through changing it.
    static std::optional<LogIndex> logIndex(const uchar* firstRegion);
    // Where the index keeps the page number of frame n (from 1): the region, and the offset in it.
    static QPair<int, int> framePageEntry(quint32 frame);
    // The page number at that place of a mapped region.
    static quint32 indexedPage(const uchar* region, int offset);
    // Where frame n (from 1) lies in a log of that page size: its header, then its page.
    static qint64 frameOffset(quint32 frame, int pageSize);
    // The page a frame read from the log holds (header and page); none when the frame is not of the round `salts` or
    // holds another page than `page`.
    static std::optional<QByteArray> framePage(const QByteArray& frame, const QByteArray& salts, quint32 page);
    // The checksum stored in a frame's header, and in the log's header.
    static QByteArray frameChecksum(const QByteArray& frameHeader);
    static QByteArray logHeaderChecksum(const QByteArray& logHeader);

    // What a log holds as SQLite's recovery reads it: the frames of the round its header names, up to the first
    // whose checksum fails, and of those only the transactions committed whole.
    struct CommittedLog
    {
        QByteArray salts;
        int pageSize = 0;
        // The log header's checksum: stands for the round before any frame.
        QByteArray headerChecksum;
        // The stored checksum of each committed frame, from frame 1; its page; the database's size in pages after its
        // transaction on a transaction's last frame, else 0.
        QList<QByteArray> checksums;
        QList<quint32> framePages;
        QList<quint32> commitSizes;
        // The hash of each committed frame's page (DatabaseMap::hashPage).
        QList<quint64> frameHashes;
        // The pages the committed frames write.
        QSet<quint32> pages;
        // The database's size in pages after the last committed transaction.
        quint32 databasePages = 0;
        quint32 frames() const { return quint32(checksums.size()); }
        // The log as far as its last transaction that ends at or before frame `frames`.
        CommittedLog upTo(quint32 frames) const;
    };
    // None when there is no log with a committed frame at `logPath`, or it cannot be read.
    static std::optional<CommittedLog> committedLog(const QString& logPath);
    static QString logPathOf(const QString& path);
    static QString indexPathOf(const QString& path);
    // Whether another process holds the log's index open: the log then is in use, not left by a crash.
    static bool logInUseElsewhere(const QString& path);

    // Where the file this process holds open, given by device and inode, is now, other than `besides`; none when it
    // has no other name left.
    static std::optional<QString> whereHeld(QPair<quint64, quint64> file, const QString& besides = QString());

    struct Moved
    {
        QString from;
        QString to;
    };
    // Renames the log and its index to "<name>.<tag>.orphaned", the tag being the time in UTC. With onlyHeldHere,
    // only those this process holds open: a connection of ours opened them through the path while it named the file
    // that connection holds, so they belong to that file and not to whatever is at the path now.
    static QList<Moved> setAside(const QString& path, bool onlyHeldHere, const QString& tag);
    // A tag for setAside: the time in UTC, made unique among the files beside the path.
    static QString setAsideTag(const QString& path);
    // Gives set-aside files their names back.
    static void putBack(const QList<Moved>& moved);
    // The logs set aside beside the file, the newest first, with their tags.
    static QList<QPair<QString, QString>> setAsideLogs(const QString& path);
};
