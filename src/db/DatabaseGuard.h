#pragma once

#include "db/DatabaseFiles.h"
#include "db/DatabaseMap.h"

#include <QMutex>
#include <QPair>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

struct sqlite3;

// Keeps this process's connections to the database file from writing into anything but that file, and its log from
// reaching another file: another database copied over it, a backup put back, the file moved away or deleted under the
// running application. SQLite sees none of that (it keeps the descriptor it opened, and pairs the log with whatever
// file is at the path), and its next checkpoint would copy the log into a file it was not written for.
//
// One per file and process, made by the first connection (LocalDB) and shared by the rest. It holds SQLite's
// checkpoint lock, so that only this process copies the log into the file, and only after a look found the file its
// own: each checkpoint reads back the pages it wrote and brings the file's map (DatabaseMap) up to date, with the
// file's size and times. Anything else that changes the file shows in those. Time and size only ask for a look: once
// the file stood still, its pages are read on a worker against the map and decide. The map's pages are the same
// database wherever they are; other pages are another file, and then every write fails, the programs this application
// started to use the database are stopped, and the log is set aside (with the map, for a later start to look at
// again). While a change is being told, writes wait. A file moved away first gets its whole log.
//
// Connections of this process opened while a guard holds the path open the file it holds (HeldFileVfs), never another
// file put at the path: within a process SQLite shares its locks per file, and a connection to another file at the
// same path would share the log without them.
class DatabaseGuard final : public std::enable_shared_from_this<DatabaseGuard>
{
public:
    // Taken by a connection while it opens or closes, by checkpoints and by what stops using a gone file: no
    // checkpoint of this process copies the log into a file a look found gone, and the guard of a path is made and
    // given up whole.
    static QRecursiveMutex& steps();

    // The guard of the path while a connection of this process holds it.
    static std::shared_ptr<DatabaseGuard> existing(const QString& path);
    // Made by the first connection once it opened the file in WAL mode (under steps()); `shown` when a start has just
    // shown that the map describes the file beside its log. None when the file cannot be watched.
    static std::shared_ptr<DatabaseGuard> attach(const QString& path, sqlite3* opener, bool shown);
    // The path as the guards know it: the folder's real path and the file's name.
    static QString key(const QString& path);
    // For HeldFileVfs: the name to open instead of `path` (the held file, through a descriptor of this process), an
    // empty name to refuse the open, or none to open the path.
    static std::optional<const char*> openInstead(const char* path);

    ~DatabaseGuard();
    DatabaseGuard(const DatabaseGuard&) = delete;
    DatabaseGuard& operator=(const DatabaseGuard&) = delete;

    // A connection joins; and lets go, under steps(): the last one gives the guard up, deciding at once on what
    // changed. Whether that connection may copy the log into the file as it closes.
    void join();
    [[nodiscard]] bool leave(sqlite3* connection);

    // Whether the file is gone for good (writes then fail). Cheap: a stat and the log's index, never a wait for a
    // checkpoint or a read of the file; from any thread.
    bool look();
    bool gone() const { return m_gone.load(); }
    // Whether writes wait: the file changed and whether it is still this database is being told.
    bool paused() const;
    // Whether connections of this process may still open the file (not once its log was set aside).
    bool mayOpen() const;

    enum class Checkpointed {
        Done,
        // Not now (another checkpoint runs, a change of the file is being told): the log waits for the next one.
        Later,
        Failed,
    };
    // Copies what it can of the log into the file through `connection` (which holds no transaction), when the file is
    // ours, and brings the map up to date; `wait` waits for another thread's checkpoint instead of giving way.
    Checkpointed checkpoint(sqlite3* connection, bool wait);
    // The same on a worker of the guard's, soon: a commit on the window's thread never waits for the disk.
    void checkpointSoon();

    QString goneMessage() const;
    enum class Gone { Replaced, Deleted, Moved };
    std::optional<Gone> goneHow() const;
    // Where the file was moved, once every commit made before the move is in it.
    std::optional<QString> movedTo() const;
    QStringList setAsideFiles() const;

    // Whether nothing about the file is being told and no worker of the guard runs (a moved file may still wait for
    // the rest of its log: movedTo()): the test programs wait for it.
    bool settled() const;

private:
    enum class Kind { Ours, Replaced, Deleted, Moved };
    enum class Verdict { Same, Different, Unreadable, Moving };
    enum class Learned { Nothing, Learned, Foreign, Unknown };
    struct Action
    {
        Kind leave = Kind::Ours;
        std::optional<QString> where;
    };
    struct Compared
    {
        std::optional<DatabaseFiles::Stamp> stat;
        Verdict verdict = Verdict::Unreadable;
    };

    DatabaseGuard(QString path, QString key);
    bool open(sqlite3* opener, bool shown);
    void removeLink();

    // The log's index as the lock connection maps it; none while torn or not mapped.
    std::optional<DatabaseFiles::LogIndex> index() const;
    const uchar* indexRegion(int region) const;
    QByteArray readLog(qint64 offset, int size) const;
    bool takeCheckpointLock();
    void dropCheckpointLock();
    // Whether a stat taken now may miss a change in the same tick of the file system's clock.
    bool racy(const DatabaseFiles::Stamp& stat) const;

    // Under m_mutex: what the path shows against what the guard expects, and what must be done outside it.
    Action lookLocked(qint64 nowMs);
    void pendLocked(const std::optional<DatabaseFiles::Stamp>& stat, qint64 nowMs);
    void shareOtherFileLocked(const std::optional<DatabaseFiles::Stamp>& stat);
    Action decideLocked(const Compared& compared);
    void adoptLocked(const DatabaseFiles::Stamp& stat);
    void followRoundLocked(const DatabaseFiles::LogIndex& index);
    void saveMapLocked(const QList<quint32>& changed, quint32 pagesBefore, bool sync);
    void startCompare(const std::optional<DatabaseFiles::Stamp>& stat);
    void startSettling();
    void startRebuild();
    void scheduleCheckpoint();
    void perform(const Action& action);

    // Reads the file at the path against the map's pages. No lock held.
    Verdict compareWith(const std::optional<DatabaseFiles::Stamp>& stat) const;
    // The held file's map, read whole while it stood still; none while it moved. No lock held.
    std::optional<DatabaseMap> readHeldFile() const;
    void install(DatabaseMap map);
    // Under steps(): the frames of the round from the map's on to `copied` are in the file; the map learns them.
    Learned learnCopied(const DatabaseFiles::LogIndex& index);
    // Under steps(): the file is gone for good.
    void leaveFile(Kind kind, const std::optional<QString>& where);
    void finishMove();

    // Workers of the guard (a comparison, a map, a checkpoint) run while counted; the last connection stops them and
    // waits before it lets the file go.
    void workerStarted();
    void workerEnded();

    QString m_path;
    QString m_key;
    QString m_mapFile;

    sqlite3* m_lockConnection = nullptr;
    sqlite3* m_holdConnection = nullptr;
    sqlite3* m_checkpointConnection = nullptr;
    // A descriptor of the held file, through which pages are read. Closed only once no connection of this process holds
    // the file (closing a descriptor drops the process's locks).
    int m_keeper = -1;
    QPair<quint64, quint64> m_held;
    // A second name of the held file beside it ("<file>-held"), through which the connections opened later open it
    // whatever comes to the path; none where the file system gives none.
    QString m_link;
    const char* m_heldName = nullptr;
    // Descriptors of other files found at the path, each holding the file's shared lock to the end; the last of them.
    QList<int> m_otherFds;
    int m_otherFd = -1;
    QPair<quint64, quint64> m_otherFile;
    int m_pageSize = 0;
    int m_mapFd = -1;
    bool m_fineChangeTimes = false;
    std::atomic<bool> m_checkpointLock { false };
    std::atomic<bool> m_checkpointing { false };

    mutable QMutex m_mutex;
    int m_connections = 0;
    DatabaseMap m_map;
    bool m_mapKnown = false;
    // What the path shows while the file is as the map says.
    DatabaseFiles::Stamp m_expected;
    // The frames of the round the last look that found the file as expected saw committed.
    quint32 m_lastGoodFrames = 0;
    // The file found at the path again with the map's pages, as another file: no checkpoint goes into the held one.
    bool m_sameElsewhere = false;
    // A change of the path since (none for nothing there), waiting to stand still.
    bool m_pendingSet = false;
    std::optional<DatabaseFiles::Stamp> m_pendingStat;
    qint64 m_pendingSinceMs = 0;
    int m_generation = 0;
    bool m_comparing = false;
    std::optional<Compared> m_compared;
    bool m_settling = false;
    bool m_rebuilding = false;
    bool m_checkpointScheduled = false;
    // A look met a checkpoint of another thread's and told nothing: what changed meanwhile is not yet seen.
    bool m_lookOwed = false;
    // A moved file's log did not all go in at the last try (another program's snapshot held it back).
    bool m_waitingForMove = false;
    int m_tornLooks = 0;

    std::atomic<bool> m_gone { false };
    Kind m_kind = Kind::Ours;
    bool m_logSetAside = false;
    QString m_movedWhere;
    std::optional<QString> m_movedTo;
    QStringList m_setAside;

    std::atomic<bool> m_cancel { false };
    mutable std::mutex m_workersMutex;
    std::condition_variable m_workersDone;
    int m_workers = 0;
};
