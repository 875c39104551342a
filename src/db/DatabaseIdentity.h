#pragma once

#include "db/DatabaseFiles.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Tells the file this process's connections hold from other bytes put in its place: another database copied over it,
// a backup restored under the running application. SQLite does not see them (the name and the inode stay) and, in
// WAL mode, trusts the log's index and never reads the file's header again: its next checkpoint would copy the log
// into a file it was not written for.
//
// Only checkpoints write the file, and each marks in the log's index what it sets out to copy before it writes, and
// what it copied once it is done. So bytes that moved while the index shows no checkpoint were put there by someone
// else. After checkpoints, the file's first page is the one they left: as this process last found it in the file, or
// the newest copy of it among the frames they copied. Another program's commit goes into the log and its index and
// never moves the file; its checkpoint is one like ours. What is compared is what this process saw itself; it notes
// each round of the log with the first page it runs over, for the next start (see DatabaseFiles::noteLogRound).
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

    // Whether the bytes at the path are still those of the file this process's log belongs to. A look that meets a
    // checkpoint halfway decides nothing: the next one does. Called outside the looking connection's transactions.
    bool stillOurs(const Access& access);

private:
    // The frames of the index's round that hold the first page; none when the round moved on while they were read.
    std::optional<QList<quint32>> firstPageFrames(const Access& access, const DatabaseFiles::LogIndex& index) const;
    // Frame n's copy of the first page; none when the log no longer holds it.
    std::optional<QByteArray> loggedFirstPage(const Access& access, const DatabaseFiles::LogIndex& index,
                                              quint32 frame) const;
    // Transactions committed in the index's round; none when the log no longer holds them all.
    std::optional<quint32> commitsInRound(const Access& access, const DatabaseFiles::LogIndex& index) const;
    // Keeps what this look found for the next one to compare with; notes a new round of the log.
    void adopt(const Access& access, const DatabaseFiles::LogIndex& index, const QList<quint32>& frames);
    // A connection without a log: the file's header may only move on.
    bool headerStillOurs(const Access& access);

    QString m_path;
    bool m_known = false;
    // The file's size and time when its first page was last read.
    DatabaseFiles::Stamp m_stamp;
    QByteArray m_firstPage;
    DatabaseFiles::LogIndex m_index;
    QList<quint32> m_firstPageFrames;
    // The newest first page committed in m_index's round: the file's, once the round is copied whole.
    QByteArray m_newestLogged;
    // The round of the log last noted beside the file.
    QByteArray m_notedSalts;
};
