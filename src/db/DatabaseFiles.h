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
class DatabaseFiles final
{
public:
    DatabaseFiles() = delete;

    // The database file's header, in bytes.
    static constexpr int headerSize = 100;

    // What a connection remembers of its file to tell, cheaply, that another file's bytes were copied over it.
    struct Stamp
    {
        qint64 size = 0;
        qint64 modifiedNs = 0;
        quint64 device = 0;
        quint64 inode = 0;
        // From the file's 100-byte header.
        int pageSize = 0;
        quint8 writeVersion = 0;
        quint8 readVersion = 0;
        quint32 changeCounter = 0;
        quint32 schemaCookie = 0;
    };
    // The stamp of the file at `path` whose first bytes are `header`; none when it is not there or the header is not a
    // database's. The header is read by the caller through the connection's own descriptor: a descriptor opened and
    // closed beside SQLite's would drop the locks the whole process holds on the file, and another program's
    // connection, closing, would then take itself for the last one and delete the log in use.
    static std::optional<Stamp> stamp(const QString& path, const QByteArray& header);
    // The header's part of a stamp; none when the bytes are not a database's header.
    static std::optional<Stamp> headerStamp(const QByteArray& header);
    // Whether the file's size and time are still those of the stamp (one stat).
    static bool unchangedSince(const QString& path, const Stamp& stamp);
    // Whether `now` can follow `before` by the file's own writes: the page size and the log mode never change, and
    // the change counter and schema cookie only grow.
    static bool canFollow(const Stamp& before, const Stamp& now);

    // The file's size, time and place on the disk, with no header; none when it is not there.
    static std::optional<Stamp> statOf(const QString& path);
    // Whether two stamps name the same file at the same size and time.
    static bool sameStat(const Stamp& a, const Stamp& b);

    // The log's index ("<file>-shm") as SQLite keeps it: the round of the log that runs (its salts, new whenever the
    // log starts again from its first frame), the frames committed in it, and how far checkpoints copied them into
    // the file.
    struct LogIndex
    {
        QByteArray salts;
        quint32 frames = 0;
        // Transactions committed into the log, over all its rounds: a counter that only moves on.
        quint32 commits = 0;
        // Frames the last finished checkpoint had copied into the file.
        quint32 copied = 0;
        // Frames the last checkpoint set out to copy, noted before it writes: above `copied` while one runs.
        quint32 copying = 0;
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
    static constexpr int frameHeaderSize = 24;
    // The page a frame read from the log holds (header and page); none when the frame is not of the round `salts` or
    // holds another page than `page`.
    static std::optional<QByteArray> framePage(const QByteArray& frame, const QByteArray& salts, quint32 page);
    // Whether a frame (its header at least) ends a transaction; none when it is not of the round `salts`.
    static std::optional<bool> frameCommits(const QByteArray& frame, const QByteArray& salts);

    // A page of the file and the SHA-256 (hex) of what it held.
    struct PageHash
    {
        quint32 page = 0;
        QByteArray hash;
    };
    static QByteArray pageHash(const QByteArray& page);
    // Notes beside the file what some of its pages held when the log round `salts` began: the first page and the pages
    // the rounds before it wrote last, which a backup older than those rounds holds otherwise. A later start compares
    // them with the file a crash left the log beside. Synced to the disk; the last rounds are kept.
    static void noteLogRound(const QString& path, const QByteArray& salts, const QList<PageHash>& pages);

    enum class LogBeside {
        // No log with frames: nothing to read into the file.
        None,
        // The log cannot be the file's: the file is missing or empty (SQLite would delete the log at open), the log's
        // page size is not the file's, or the file's header is newer than the last one the log holds.
        Foreign,
        // The file holds, at every page noted for the log's round and not written by the log, what it held when the
        // round began, and more than its first page was compared.
        Shown,
        // Neither: only reading the file through the log can tell.
        NotShown,
    };
    // What the log beside the file is to it, before anything opens them.
    static LogBeside logBeforeOpen(const QString& path);
    // Whether a log with frames lies beside the file.
    static bool hasLog(const QString& path);

    // Where the file this process holds open, given by device and inode, is now; none when it has no name left.
    static std::optional<QString> whereHeld(QPair<quint64, quint64> file);
    // The device and inode of the log and its index beside the file, those this process holds open.
    static QSet<QPair<quint64, quint64>> logHeldHere(const QString& path);

    struct Moved
    {
        QString from;
        QString to;
    };
    // Renames the log and its index to "<name>.<UTC time>.orphaned". With onlyHeldHere, only those this process
    // holds open: a connection of ours opened them through the path while it named the file that connection holds,
    // so they belong to that file and not to whatever is at the path now.
    static QList<Moved> setAside(const QString& path, bool onlyHeldHere);
    // Gives set-aside files their names back.
    static void putBack(const QList<Moved>& moved);
};
