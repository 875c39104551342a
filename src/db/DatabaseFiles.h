#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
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

    // Notes beside the file which first page the log round `salts` runs over, so that a later start can tell the log
    // from one left beside another file put in its place (a backup restored after a crash). The last rounds are kept.
    static void noteLogRound(const QString& path, const QByteArray& salts, const QByteArray& firstPage);

    // The log beside the file when, before anything opens it, it cannot be the file's: the file is missing or empty
    // (SQLite would delete the log at open), the log's page size is not the file's, its round was noted over another
    // first page than the file's and none of its frames holds the file's, or, for a round never noted, the file's
    // header is newer than the last one the log holds. A foreign log that passes may still show as a malformed file
    // once opened.
    static bool logForeignBeforeOpen(const QString& path);
    // Whether a log with frames lies beside the file.
    static bool hasLog(const QString& path);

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
