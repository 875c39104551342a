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
#include <thread>

struct sqlite3;
struct sqlite3_file;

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
// started to use the database are stopped, and the log is kept aside with the file it was written for (a kept set,
// DatabaseFiles::keptName). While a change is being told, and while the map is being made, writes wait. A file moved
// away first gets its whole log.
//
// The map is written ahead of the log: a round of the log begins only once the map noted it (noteRound, called by
// HeldFileVfs as SQLite writes the round's header), so a start after a crash can read in exactly the rounds the map
// vouches for. Other programs cannot begin a round meanwhile: a reader of the guard's own holds one of SQLite's read
// locks while the log holds frames, and the guard begins each new round itself, with one write that changes nothing.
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
    // For HeldFileVfs, as a connection of this process is about to write the header of a new round of the log of the
    // file at `path`: notes the round in the map and waits for the disk. False when the map cannot vouch for the round
    // (it does not describe the file wholly, or could not be written): the header must not be written. True where no
    // guard watches the path.
    static bool noteRound(const QString& path, const QByteArray& logHeader);
    // For HeldFileVfs, when the disk refused the header of the round just noted: the log still holds the round before
    // it (with any frames a commit that failed left of it), and the map notes that one again.
    static void roundNotBegun(const QString& path, const QByteArray& logHeader);

    ~DatabaseGuard();
    DatabaseGuard(const DatabaseGuard&) = delete;
    DatabaseGuard& operator=(const DatabaseGuard&) = delete;

    // A connection joins; and lets go, under steps(): the last one gives the guard up, deciding at once on what
    // changed. Whether that connection may copy the log into the file as it closes.
    void join();
    [[nodiscard]] bool leave();

    // Whether the file is gone for good (writes then fail). Cheap: a stat and the log's index, never a wait for a
    // checkpoint or a read of the file; from any thread.
    bool look();
    bool gone() const { return m_gone.load(); }
    // Why writes wait, if they do: the file changed and whether it is still this database is being told, the map of
    // the file is being made, or no round of the log can begin (the map cannot be written: a full disk).
    enum class Pause { None, Telling, Mapping, Stopped };
    Pause paused() const;
    // Whether connections of this process may still open the file (not once its log was set aside).
    bool mayOpen() const;

    enum class Checkpointed {
        Done,
        // Not now (another checkpoint runs, a change of the file is being told): the log waits for the next one.
        Later,
        Failed,
    };
    // Copies what it can of the log into the file, when the file is ours, and brings the map up to date; `wait` waits
    // for another thread's checkpoint instead of giving way.
    Checkpointed checkpoint(bool wait);
    // The same on a worker of the guard's, soon: a commit on the window's thread never waits for the disk.
    void checkpointSoon();

    QString goneMessage() const;
    // Changed: the file changed under the application before its map was made, while the log held changes not yet in
    // it; nothing can tell whether it is still this database, and the log stays beside it for the next start.
    enum class Gone { Replaced, Deleted, Moved, Changed };
    std::optional<Gone> goneHow() const;
    // Where the file was moved, once every commit made before the move is in it.
    std::optional<QString> movedTo() const;
    QStringList setAsideFiles() const;

    // Whether nothing about the file is being told and no worker of the guard runs (a moved file may still wait for
    // the rest of its log: movedTo()): the test programs wait for it.
    bool settled() const;

private:
    enum class Kind { Ours, Replaced, Deleted, Moved, Changed };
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
    // False when the map could not be written (it is then written whole once it can be: m_mapBehind).
    bool saveMapLocked(const QList<quint32>& changed, quint32 pagesBefore, bool sync);
    // The map no longer tells the file's pages: it is made again, and writes wait meanwhile.
    void forgetMapLocked();
    QString goneMessageLocked() const;
    // On the watch's thread: frames other programs committed, a map to write again, a round to begin. Whether the log
    // grew by what asks for a checkpoint.
    bool watch();
    // Whether the held file changed since the map was last known while the log holds frames not in it.
    bool changedBeforeMapped() const;
    void startCompare(const std::optional<DatabaseFiles::Stamp>& stat);
    void startSettling();
    void startRebuild();
    void scheduleCheckpoint();
    void startWatching();
    void stopWatching();
    void perform(const Action& action);
    bool noteRoundHere(const QByteArray& logHeader);
    void roundNotBegunHere(const QByteArray& logHeader);

    // Under steps(): the reader that keeps other programs from beginning a round (held while the log holds frames not
    // all copied, or copied since it began), begun again to let a checkpoint copy what came after it, and let go only
    // for a round the guard begins itself.
    void holdLog();
    void refreshHold();
    void letGoOfLog();
    // Under steps(), with the map known: makes the round that runs one the map noted ahead, writing one frame that
    // changes nothing when the log is empty or wholly copied; with `restart`, begins a new one even when the round
    // that runs was noted (the log grew long), copying in what waits first. False when it could not just now.
    bool beginOwnRound(bool restart = false);
    // Under steps(): the writer's lock of the log's index, through the lock connection, which keeps it through what it
    // runs; taken the moment it is free, within `waitMs`.
    bool lockWriters(int waitMs);
    // Under steps(), with the writer's lock: whether no reader, of this process or another, holds one of read locks
    // 1-4 just now, so that a write begins the log again rather than adding to the round that runs.
    bool readersLetGo();
    void unlockWriters();
    void blockWriters();
    void unblockWriters();
    // Holds the writer's lock while the map on the disk still notes a change of the file that was told to be none
    // since (m_cutOnDisk), and lets go once it does not; takes steps() when it is free, else leaves it to a later look.
    void followCutOnDisk();
    // Whether the round of the log that runs is one the map noted ahead.
    bool roundNotedLocked(const DatabaseFiles::LogIndex& index) const;
    // Writes what the held log holds to `to`, for a log whose name at the path is no longer ours.
    bool copyHeldLog(const QString& to, QString& error) const;
    // Keeps the log and file owed (m_logOwed, m_fileOwed) from what is held open; `last` as they are let go: what
    // still fails is told, else owed again.
    void keepOwed(bool last);

    // Reads the file at the path against the map's pages; a worker's reading stops with the last connection. No lock
    // held.
    Verdict compareWith(const std::optional<DatabaseFiles::Stamp>& stat, bool worker) const;
    // The held file's map, read whole while it stood still; none while it moved. No lock held.
    std::optional<DatabaseMap> readHeldFile(bool worker) const;
    void install(DatabaseMap map);
    // Under steps(): the frames of the round from the map's on to `copied` are in the file, or, after a checkpoint
    // that failed, any of those up to `attempted`; the map learns what the file holds.
    Learned learnCopied(const DatabaseFiles::LogIndex& index, bool failed);
    // Under steps(): the file is gone for good.
    void leaveFile(Kind kind, const std::optional<QString>& where);
    void finishMove();

    // Workers of the guard (a comparison, a map, a checkpoint) run while counted; the last connection stops them and
    // waits before it lets the file go.
    // False once the last connection let go: the worker is not started.
    [[nodiscard]] bool workerStarted();
    static void workerEnded(std::shared_ptr<DatabaseGuard>&& self);

    QString m_path;
    QString m_key;
    QString m_mapFile;

    sqlite3* m_lockConnection = nullptr;
    // The lock connection's database file (its index's mapping and locks) and its log, as SQLite opened them.
    sqlite3_file* m_lockFile = nullptr;
    sqlite3_file* m_lockLog = nullptr;
    sqlite3* m_holdConnection = nullptr;
    // Under steps(): the reader of m_holdConnection is open; a round of the guard's own is being begun.
    bool m_holding = false;
    bool m_inOwnRound = false;
    // Under steps(): the lock connection holds the writer's lock, since no round could begin and nothing kept another
    // program from beginning one; m_writersStopped is the same under m_mutex, for paused().
    bool m_writersBlocked = false;
    // The writer's lock is held for m_cutOnDisk; read without steps() to tell whether anything is to be done.
    std::atomic<bool> m_blockedForCut { false };
    // The log's length when a round of the guard's own was last tried and none began.
    quint32 m_restartTriedAt = 0;
    // A descriptor of the held file, through which pages are read. Closed only once no connection of this process holds
    // the file (closing a descriptor drops the process's locks).
    int m_keeper = -1;
    QPair<quint64, quint64> m_held;
    // The log SQLite holds open, by device and inode.
    std::optional<QPair<quint64, quint64>> m_logFile;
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
    // The map on the disk is behind m_map: a write of it failed (a full disk); written whole again at the next look.
    bool m_mapBehind = false;
    // The map on the disk notes a change of the file whose verdict it does not hold (its write failed): a start reads
    // the log in only up to that change. Until it is written again, no commit is made that it would not vouch for.
    bool m_cutOnDisk = false;
    // The round that runs began without the map noting it ahead (another program began it): a crash now would leave a
    // log no start reads in by itself. Ends once the guard begins a round of its own.
    bool m_foreignRound = false;
    // The last round noted ahead, so that a map made again from the file still vouches for it: its salts and header
    // checksum. And the round it took over from, which runs until the new one's first commit.
    QByteArray m_notedSalts;
    QByteArray m_notedChecksum;
    QByteArray m_replacedSalts;
    // What the map and the above held before the last round was noted, until its header is on the disk.
    struct BeforeNoted
    {
        DatabaseMap::Header header;
        QByteArray notedSalts;
        QByteArray notedChecksum;
        QByteArray replacedSalts;
        bool foreignRound = false;
        quint32 lastGoodFrames = 0;
    };
    std::optional<BeforeNoted> m_beforeNoted;
    // The watch begins a round of the guard's own (after a map was made again), or a new one (the log grew long).
    bool m_ownRoundWanted = false;
    bool m_restartWanted = false;
    // The log as the watch last saw it.
    QByteArray m_watchedSalts;
    quint32 m_watchedFrames = 0;
    // A change before the map was made waits for steps() to be told.
    bool m_changedUntold = false;
    bool m_writersStopped = false;
    // The held file right after the guard was made: a change of it before the map is made cannot be told.
    std::optional<DatabaseFiles::Stamp> m_openStat;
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
    // Since when looks found the index's header torn, or -1.
    qint64 m_tornSinceMs = -1;

    std::atomic<bool> m_gone { false };
    Kind m_kind = Kind::Ours;
    bool m_logSetAside = false;
    // The kept name of a log that could be neither set aside nor copied as its file went (a full disk): copied again
    // at every look and by the last connection, while the log is still held open.
    QString m_logOwed;
    // The same for the file the log was written for, held open by m_keeper, when its copy could not be made.
    QString m_fileOwed;
    QString m_movedWhere;
    std::optional<QString> m_movedTo;
    QStringList m_setAside;

    // Set once by the last connection: every worker stops, and no new one starts.
    std::atomic<bool> m_cancel { false };
    // Looks at the log's index every so often: frames other programs committed, a map to write again.
    std::thread m_watch;
    mutable std::mutex m_workersMutex;
    std::condition_variable m_workersDone;
    std::condition_variable m_wake;
    int m_workers = 0;
};
