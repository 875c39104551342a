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
// What the guard (DatabaseGuard, LogProof, HeldFileVfs) relies on in SQLite, each checked against SQLite's own source
// (3.40.1, the version Debian 12 ships and this application links: src/wal.c, src/pager.c, src/os_unix.c; the
// function named is where it holds), and what breaks if it is wrong:
//  1. In WAL mode only a checkpoint writes the database file; a commit appends frames to the log (pager.c
//     pagerWalFrames, sqlite3PagerCommitPhaseOne; wal.c walCheckpoint is the only xWrite to the database file).
//     Wrong: the file would change under the map without a checkpoint, and the guard take its own file for another
//     (saving stops; nothing is lost).
//  2. The log: a 32-byte header (magic, version, page size, checkpoint sequence, salt-1, salt-2, checksum-1,
//     checksum-2), then frames of a 24-byte header (page number, database size in pages after the commit on a
//     transaction's last frame or 0, salt-1, salt-2, checksum-1, checksum-2) and one page. Checksums run on from the
//     header through every frame, so a frame's stored checksum stands for the whole round up to it (wal.c, the
//     comment at its top; walChecksumBytes, walEncodeFrame). Recovery keeps the frames while the salts match and the
//     checksums run on, and of those whole transactions (walIndexRecover, walDecodeFrame). Wrong: the start would read
//     in a different part of the log than SQLite, and take a log for the file's or not wrongly.
//  3. A round's header is written with one write of 32 bytes at offset 0 of the log, before any frame of the round
//     and only when the round's first frame is written (sqlite3WalFrames, iFrame==0). Its salts and checkpoint
//     sequence are the writing connection's: drawn at random when that connection's sequence is 0, else the index's,
//     which a restart set (salt-1 one up, salt-2 random; walRestartHdr). Wrong: a round could begin without
//     HeldFileVfs seeing its header, and the map would not vouch for it (a start would ask; nothing is lost).
//     A header write that fails ends the commit before anything else of it is written; a commit whose frames were
//     written and whose sync then failed is not added to the index, so the next commit writes a header again, but its
//     frames stay in the log and read as committed at a recovery (sqlite3WalFrames: the write at offset 0, then
//     walIndexAppend only once every write and the sync succeeded). Wrong: a map that went back to the round before
//     a refused header would vouch for the wrong round (a start would ask; nothing is lost).
//  4. A writer begins the log again (walRestartLog, called first in sqlite3WalFrames) only when its read began with
//     every frame copied (read lock 0) and it takes read locks 1-4 exclusively; the TRUNCATE checkpoint does it too
//     (walCheckpoint) and needs the checkpoint lock. A reader holding one of read locks 1-4 therefore keeps every
//     other connection, in every process, from beginning a round. Wrong: another program could begin a round the
//     map did not note (a start would ask about it; nothing is lost).
//  5. A reader takes read lock 0 only when every frame is copied; otherwise one of read locks 1-4, with a read mark
//     at or below the log's end, which a checkpoint never copies past (walTryBeginRead; walCheckpoint, mxSafeFrame).
//     A checkpoint also waits for read lock 0 exclusively (walCheckpoint). Wrong: the guard's reader would not stop a
//     round from beginning, or a checkpoint would copy past it.
//  6. A checkpoint needs the checkpoint lock (sqlite3WalCheckpoint); sets nBackfillAttempted to what it sets out to
//     copy before it writes (walCheckpoint); copies in the order of page numbers each page whose newest frame in its
//     snapshot is past nBackfill and at or before mxSafeFrame, but no page past the database's size at the end of its
//     snapshot (iDbpage>mxPage: a VACUUM, a restore, freed pages); grows the file first (SQLITE_FCNTL_SIZE_HINT);
//     with its whole snapshot copied, cuts the file to that size and syncs; and raises nBackfill only when all of
//     that succeeded. Wrong: learnCopied would take pages the checkpoint left alone, or a failed checkpoint's, for
//     another file's (saving stops; nothing is lost).
//  7. The index ("-shm"): two copies of a 48-byte header (commits counted at 8, page size at 14, last frame at 16,
//     database size at 20, salts at 32), then nBackfill at 96, the read marks at 100-119, nBackfillAttempted at 128,
//     then the page number of each frame: 4062 in the first 32 KB region, 4096 in every later one (wal.c WalIndexHdr,
//     WalCkptInfo, walFramePgno). A writer writes the second copy of the header first (walIndexWriteHdr): two copies
//     that differ are a writer halfway. Wrong: the guard would read the index wrongly and map the file again.
//  8. Locks are fcntl byte locks on the index file at 120 + n: 120 writer, 121 checkpoint, 122 recovery, 123-127
//     readers; every process that has the index open holds 128 shared (os_unix.c UNIX_SHM_BASE, UNIX_SHM_DMS;
//     wal.c WAL_WRITE_LOCK ...). fcntl locks belong to the process: closing any descriptor of a file drops every
//     lock the process holds on that file. Within a process SQLite counts the locks of its connections to one file
//     (unixShmLock, aLock): a connection's exclusive lock waits for every other connection's shared one.
//  9. Recovery (the first process to open the index, or one that finds its header torn) rebuilds the index from the
//     log: nBackfill becomes 0 and nBackfillAttempted the last frame (walIndexRecover). It needs the checkpoint and
//     recovery locks. Wrong: after a recovery the guard would learn copied frames wrongly (it maps the file again).
// 10. A connection that closes as the last one in every process (it gets the database file's exclusive lock; in WAL
//     mode each open connection keeps a shared one, a read lock on the 510 bytes from byte 1 GB + 2) checkpoints
//     the log and deletes it when the checkpoint succeeded, unless told not to (sqlite3WalClose;
//     SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE). Wrong: a log could be copied into a file put in place after the application
//     quit, or deleted while not copied in.
// 11. Within a process SQLite shares one mapping of the index per database file (os_unix.c unixInodeInfo, its
//     unixShmNode); connections opened on another inode at the same path map the same index file again, and their
//     locks no longer exclude each other.
// 12. A file opened with the URI parameter "immutable=1" is read without its log and without locks (pager.c
//     sqlite3PagerOpen, act_like_temp_file; pagerOpenWalIfPresent skips a temporary file): what the file alone holds.
// 13. A write of page 1 in WAL mode also changes the file's change counter and the "version valid for" number (pager.c
//     pagerWalFrames, pager_write_changecounter): the one write a round of the guard's own begins with changes
//     nothing else.
// And of the kernel: the file's change time is set on every change of its bytes or attributes; no call sets it back.
// A file's birth time (statx STATX_BTIME, where the file system keeps one: ext4, xfs, btrfs, tmpfs) is set as its inode
// is made and never changes: a rename or a link keeps it, a copy is a new inode, and a new inode that gets the number
// of a deleted one gets a new birth. Wrong: a file made under a deleted file's number would be taken for it.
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
        // When the file was made, where the file system tells (else 0). A file's number is given to the next file made
        // once it is deleted; its birth tells the two apart. A rename keeps it, and no copy does.
        qint64 bornNs = 0;
    };
    // None when nothing is at the path.
    static std::optional<Stamp> statOf(const QString& path);
    // Of an open file; none when it cannot be told.
    static std::optional<Stamp> statOfDescriptor(int fd);
    // Whether two stamps name the same file with the same size and times.
    static bool sameStat(const Stamp& a, const Stamp& b);
    // Whether two stamps name the very same file (by number, and by birth where both tell it), whatever its contents.
    static bool sameFile(const Stamp& a, const Stamp& b);

    // The log's index ("<file>-shm") as SQLite keeps it: the round of the log that runs (its salts, new whenever the
    // log starts again from its first frame), the frames committed in it, and how far checkpoints copied them.
    struct LogIndex
    {
        QByteArray salts;
        quint32 frames = 0;
        // Frames the last finished checkpoint had copied into the file, and those the last one set out to copy.
        quint32 copied = 0;
        quint32 attempted = 0;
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
    // A kept set: what is set aside together shares one tag, the time in UTC, and is named
    // "<file><suffix>.<tag>.orphaned" with the suffix "" (the database file the kept log was written for), "-wal" (the
    // log), "-shm" (its index),
    // "-map" (the map kept with it) or "-held" (the file a run had open, when another one is kept as the file).
    static QString keptName(const QString& path, const QString& suffix, const QString& tag);
    // "<file>-held": while the application runs, a second name of the file it holds.
    static QString heldPathOf(const QString& path);
    // Renames the log and its index to their kept names; the index stays when the log cannot be moved. With
    // onlyHeldHere, only those this process holds open: a connection of ours opened them through the path while it
    // named the file that connection holds, so they belong to that file and not to whatever is at the path now.
    static QList<Moved> setAside(const QString& path, bool onlyHeldHere, const QString& tag);
    // Once its copy is kept: the log at the path, when it is the one this process holds open, made to read as holding
    // no commit (its header zeroed and synced), so that no program that opens the file at the path reads it in. The
    // frames stay for this process's own readers, which go by the index. False when it is not ours or not written.
    static bool disownLog(const QString& path);
    // A tag for a kept set: the time in UTC, made unique among the files beside the path.
    static QString setAsideTag(const QString& path);
    // Copies a file whole to a new private file and syncs it: a clone where the file system can share the blocks,
    // else the bytes. False, with the reason, when it could not; nothing is left at `to` then.
    static bool copyFile(const QString& from, const QString& to, QString& error);
    // Writes the bytes to a new private file and syncs it; false, with the reason, when it could not.
    static bool writeFile(const QString& to, const QByteArray& bytes, QString& error);
    // Whether the file system's change times tell two writes apart however close they are: the kernel then gives a
    // write after a look at the file a time of its own. Tried on a scratch file beside the database.
    static bool fineChangeTimes(const QString& besides);
    // Whether two files hold the same bytes.
    static bool sameBytes(const QString& a, const QString& b);
    // Renames a file, never over another one and never by a copy; false, with the reason, when it could not.
    static bool renameFile(const QString& from, const QString& to, QString& error);
    // Gives set-aside files their names back.
    static void putBack(const QList<Moved>& moved);
    // The logs set aside beside the file, the newest first, with their tags.
    static QList<QPair<QString, QString>> setAsideLogs(const QString& path);
    // The kept files of one suffix (as keptName), the newest first, with their tags.
    static QList<QPair<QString, QString>> keptFiles(const QString& path, const QString& suffix);
};
