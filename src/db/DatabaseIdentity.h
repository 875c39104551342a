#pragma once

#include "db/DatabaseFiles.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

// Tells the file this process's connections hold from other bytes put in its place: another database copied over it,
// a backup restored under the running application. SQLite does not see them (the name and the inode stay) and, in
// WAL mode, trusts the log's index and never reads the file's header again: its next checkpoint would copy the log
// into a file it was not written for.
//
// The file's time and size only ask for a look; its bytes decide. A look reads a few pages of the file (witnesses: the
// first page and those the checkpoints wrote last, which an older copy of the file holds otherwise) and compares them
// with what they held at the last look and what the checkpoints since may have written there: only checkpoints write
// the file, and the log's index tells how far they copied and which page each frame holds. A look that meets a
// checkpoint copying, or an index that moved while it read, decides nothing; the next one does. Where the index cannot
// tell what a checkpoint wrote (a round of the log that began and ended between two looks), only the first page's
// header is compared, which may only move on. Each round of the log is noted beside the file with its witnesses, for a
// start after a crash to tell the file the log was written for (see DatabaseFiles::logBeforeOpen).
class DatabaseIdentity final
{
public:
    // How the looking connection reads what it holds, through SQLite's own descriptors and mapping (see
    // DatabaseFiles::stamp).
    struct Access
    {
        // Whether the connection keeps a log; without one only the file's header is compared.
        bool logged = false;
        // Bytes of the file; past its end they read as zeros. Empty when they cannot be read.
        std::function<QByteArray(qint64 offset, int size)> readFile;
        // Bytes of the log; empty when they cannot be read whole.
        std::function<QByteArray(qint64 offset, int size)> readLog;
        // The index's region n as SQLite maps it; null when the index does not reach it or is not open yet.
        std::function<const uchar*(int region)> indexRegion;
    };

    explicit DatabaseIdentity(QString path);

    // Whether the bytes at the path are still those of the file this process's log belongs to; true when the look
    // decides nothing. Called outside the looking connection's transactions. Its cost is bounded: a few pages of the
    // file and the log, and the index's entries written since the last look.
    bool stillOurs(const Access& access);
    // The device and inode of the file at the path when a look last found it ours.
    std::optional<QPair<quint64, quint64>> fileLastSeen() const;

private:
    // The page each frame of one round of the log holds, as far as the index was read.
    struct Round
    {
        QByteArray salts;
        QList<quint32> pages;
        // The index's count of commits when its last frame was read.
        quint32 commits = 0;

        // The frames after `after` and up to `upTo` that hold the page, oldest first.
        QList<quint32> framesOf(quint32 page, quint32 after, quint32 upTo) const;
        // The newest frame that holds the page; 0 for none.
        quint32 newestFrameOf(quint32 page) const;
        // Up to `count` pages, those of the newest frames up to `upTo` first.
        QList<quint32> newestPages(quint32 upTo, int count) const;
    };
    // A witness page and what the file held there at the last look.
    struct Witness
    {
        quint32 page = 0;
        QByteArray bytes;
    };
    // A witness page's newest frame in the round and its copy of the page, kept while the frame is in the log: once a
    // checkpoint copied the round whole, another round writes over its frames.
    struct Logged
    {
        quint32 frame = 0;
        QByteArray bytes;
    };

    // Reads the index's entries of the round up to its last frame; false when the round moved on meanwhile or more
    // entries wait than one look reads.
    bool walk(const Access& access, const DatabaseFiles::LogIndex& index, Round& round) const;
    // Whether every commit between the last look and the index's is one of the new round's: then the rounds before it
    // were read whole, and the last of them was copied into the file whole.
    bool followsWalkedRound(const Access& access, const DatabaseFiles::LogIndex& index) const;
    // What the file may hold at the witness's page now; none when it cannot be told.
    std::optional<QList<QByteArray>> allowed(const Access& access, const DatabaseFiles::LogIndex& index,
                                             const Witness& witness, const Round* newRound) const;
    // Frame n's copy of the page; none when the log no longer holds it.
    std::optional<QByteArray> loggedPage(const Access& access, const DatabaseFiles::LogIndex& index, quint32 frame,
                                         quint32 page) const;
    // Reads the newest frame of each witness page among the round's frames after `after`, while the log holds it.
    void keepNewestLogged(const Access& access, const DatabaseFiles::LogIndex& index, quint32 after);
    // A connection without a log: the file's header may only move on.
    bool headerStillOurs(const Access& access);

    QString m_path;
    bool m_known = false;
    // The file's size and time when the witnesses were last read, and when that stat was taken.
    DatabaseFiles::Stamp m_stamp;
    qint64 m_statTakenNs = 0;
    // The round of the log at the last look, and the frames of it copied into the file then.
    Round m_round;
    quint32 m_copied = 0;
    QList<Witness> m_witnesses;
    // The file's header at the last look.
    QByteArray m_header;
    QHash<quint32, Logged> m_newestLogged;
    // The round of the log last noted beside the file.
    QByteArray m_notedSalts;
};
