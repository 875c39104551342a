#include "db/DatabaseGuard.h"

#include "base/WorkerRead.h"
#include "db/HeldFileVfs.h"
#include "platform/ChildProcess.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QtEndian>

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
// A change of the file must stand this long before its pages are read: a copy in progress moves on meanwhile.
constexpr qint64 stillMs = 300;
// A stat taken this soon after the file's change time may miss another change within the same tick of the file
// system's clock.
constexpr qint64 racyNs = 100'000'000;
// Frames waiting in the log that make a look copy them into the file on a worker.
constexpr quint32 waitingFrames = 1000;
// Pages read at a time, between two looks at whether the reading should stop.
constexpr qint64 chunkPages = 256;
// How long a checkpoint waits to take the checkpoint lock back from another program.
constexpr int lockRetakeMs = 1000;
// SQLite's lock of the checkpointer among the index's locks (0 writer, 1 checkpointer, 2 recovery, 3... readers).
constexpr int checkpointerLock = 1;
// Looks in a row that find the index's header torn before the lock is given up, so that whoever must rebuild the
// index (after a writer killed halfway) can.
constexpr int tornLooksBeforeGivingWay = 3;
// A file this small gets its map at once; a larger one on a worker.
constexpr qint64 smallFileBytes = 16 * 1024 * 1024;
// A connection of the guard waits this long for a writer that rebuilds the index.
constexpr int guardBusyMs = 2000;
// Where SQLite's shared lock of a database file lies (its "pending byte" + 2, 510 bytes): while any process holds a
// read lock there, no connection closing takes itself for the last one.
constexpr off_t sharedLockFirst = 0x40000000 + 2;
constexpr off_t sharedLockBytes = 510;

struct Registry
{
    QMutex mutex;
    QHash<QString, std::shared_ptr<DatabaseGuard>> guards;
};

Registry& registry()
{
    static Registry guards;
    return guards;
}

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

qint64 realtimeNs()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

sqlite3_file* fileOf(sqlite3* db, bool log)
{
    sqlite3_file* file = nullptr;
    if (db)
        sqlite3_file_control(db, "main", log ? SQLITE_FCNTL_JOURNAL_POINTER : SQLITE_FCNTL_FILE_POINTER, &file);
    return file && file->pMethods ? file : nullptr;
}

bool readAll(int fd, char* into, qint64 size, qint64 at)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, into + done, size_t(size - done), off_t(at + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0) {
            // Past the end the file reads as zeros, as through SQLite.
            std::memset(into + done, 0, size_t(size - done));
            return true;
        }
        done += got;
    }
    return true;
}

std::optional<DatabaseFiles::Stamp> statOfDescriptor(int fd)
{
    struct stat info
    {
    };
    if (fd < 0 || ::fstat(fd, &info) != 0)
        return std::nullopt;
    DatabaseFiles::Stamp stamp;
    stamp.size = info.st_size;
    stamp.modifiedNs = qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    stamp.changedNs = qint64(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    return stamp;
}

bool sameFile(const DatabaseFiles::Stamp& stat, QPair<quint64, quint64> file)
{
    return stat.device == file.first && stat.inode == file.second;
}

bool sameStat(const std::optional<DatabaseFiles::Stamp>& a, const std::optional<DatabaseFiles::Stamp>& b)
{
    return a.has_value() == b.has_value() && (!a || DatabaseFiles::sameStat(*a, *b));
}

// Whether the file system's change times tell two writes apart however close they are: the kernel then gives a
// write after a look at the file a time of its own. Tried on a scratch file beside the database.
bool fineChangeTimes(const QString& besides)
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

bool execOn(sqlite3* db, const char* sql)
{
    return db && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A connection of the guard's own, on the file the guard holds; it never copies the log into the file as it closes.
sqlite3* openOwnConnection(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX,
                        HeldFileVfs::name())
        != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db, guardBusyMs);
    sqlite3_stmt* statement = nullptr;
    bool wal = false;
    // The first read opens the log and maps its index.
    if (execOn(db, "PRAGMA schema_version;")
        && sqlite3_prepare_v2(db, "PRAGMA journal_mode;", -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        wal = qstricmp(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "wal") == 0;
    sqlite3_finalize(statement);
    if (!wal) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

// A name in the form SQLite hands names to its file layer, made once per path and kept: a file opened through it
// keeps the pointer, so the table is never destroyed, not even at exit, when a connection may still be closing.
const char* nameOfFile(const QString& path)
{
    static QMutex mutex;
    static auto* const names = new QHash<QString, const char*>;
    const QMutexLocker lock(&mutex);
    const char*& name = (*names)[path];
    if (!name)
        name = sqlite3_create_filename(QFile::encodeName(path).constData(), "", "", 0, nullptr);
    return name;
}

// Sleeps in short steps; false when told to stop meanwhile.
bool pause(const std::atomic<bool>& cancel, qint64 ms)
{
    for (qint64 slept = 0; slept < ms; slept += 10) {
        if (cancel.load())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return !cancel.load();
}
} // namespace

QRecursiveMutex& DatabaseGuard::steps()
{
    static QRecursiveMutex steps;
    return steps;
}

QString DatabaseGuard::key(const QString& path)
{
    const QFileInfo file(path);
    const QString folder = file.absoluteDir().canonicalPath();
    return folder.isEmpty() ? file.absoluteFilePath() : folder + QLatin1Char('/') + file.fileName();
}

std::shared_ptr<DatabaseGuard> DatabaseGuard::existing(const QString& path)
{
    const QString of = key(path);
    Registry& guards = registry();
    const QMutexLocker lock(&guards.mutex);
    return guards.guards.value(of);
}

std::optional<const char*> DatabaseGuard::openInstead(const char* path)
{
    const std::shared_ptr<DatabaseGuard> guard = existing(QString::fromUtf8(path));
    if (!guard)
        return std::nullopt;
    if (!guard->mayOpen())
        return "";
    if (guard->m_heldName)
        return guard->m_heldName;
    // Without a second name, the file at the path is opened only while it is the held one.
    const std::optional<DatabaseFiles::Stamp> stat = DatabaseFiles::statOf(guard->m_path);
    return stat && sameFile(*stat, guard->m_held) ? std::nullopt : std::optional<const char*>("");
}

std::shared_ptr<DatabaseGuard> DatabaseGuard::attach(const QString& path, sqlite3* opener, bool shown)
{
    std::shared_ptr<DatabaseGuard> guard(new DatabaseGuard(path, key(path)));
    if (guard->open(opener, shown)) {
        // Opened afresh: the programs of the application's may use it again.
        ChildProcess::allowDatabaseClients(path);
        return guard;
    }
    {
        Registry& guards = registry();
        const QMutexLocker lock(&guards.mutex);
        guards.guards.remove(guard->m_key);
    }
    qWarning().noquote() << "DatabaseGuard:" << path << "cannot be watched; it is used without a guard";
    return nullptr;
}

DatabaseGuard::DatabaseGuard(QString path, QString key)
    : m_path(std::move(path))
    , m_key(std::move(key))
    , m_mapFile(DatabaseMap::fileFor(m_path))
{
}

DatabaseGuard::~DatabaseGuard()
{
    for (sqlite3* db : { m_checkpointConnection, m_holdConnection, m_lockConnection })
        sqlite3_close(db);
    if (m_mapFd >= 0)
        ::close(m_mapFd);
    removeLink();
    for (const int fd : std::as_const(m_otherFds))
        ::close(fd);
    // Last: no connection of this process holds the file any more, so no lock of theirs goes with it.
    if (m_keeper >= 0)
        ::close(m_keeper);
}

bool DatabaseGuard::open(sqlite3* opener, bool shown)
{
    m_keeper = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
    const std::optional<DatabaseFiles::Stamp> held = statOfDescriptor(m_keeper);
    int moved = 0;
    // The file the first connection opened must still be the one at the path, which the keeper now holds.
    if (!held || sqlite3_file_control(opener, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || moved)
        return false;
    m_held = { held->device, held->inode };
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(opener, "PRAGMA page_size;", -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        m_pageSize = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    if (m_pageSize < 512)
        return false;
    // The index is named after the name its first opener in this process used: that must be the path, which other
    // programs use too, never the second name below.
    sqlite3_file* openerFile = fileOf(opener, false);
    volatile void* openerIndex = nullptr;
    if (!execOn(opener, "PRAGMA schema_version;") || !openerFile || openerFile->pMethods->iVersion < 2
        || openerFile->pMethods->xShmMap(openerFile, 0, DatabaseFiles::indexRegionSize, 0, &openerIndex) != SQLITE_OK
        || !openerIndex)
        return false;

    m_fineChangeTimes = fineChangeTimes(m_path);
    // The map tells the file when its size and times are as it noted them, before the second name changes them. A
    // file changed since (a backup put back that the log was shown to continue) holds older copies of some pages the
    // log writes: it is mapped afresh, or a copy of its very bytes would later read as another file.
    std::optional<DatabaseMap> map = DatabaseMap::read(m_mapFile);
    const bool mapped = map && map->header.pagesKnown && map->header.pageSize == m_pageSize
        && DatabaseFiles::sameStat(*held, map->header.stat) && (shown || !map->header.racy);
    // What an older version kept beside the file is no longer read.
    QFile::remove(m_path + QStringLiteral("-walbase"));
    // A stale second name (left by a crash) goes first; no other process is ours.
    m_link = m_path + QStringLiteral("-held");
    QFile::remove(m_link);
    if (::link(QFile::encodeName(m_path).constData(), QFile::encodeName(m_link).constData()) == 0) {
        m_heldName = nameOfFile(m_link);
    } else {
        qInfo().noquote() << "DatabaseGuard:" << m_link << "cannot be made:" << std::strerror(errno)
                          << "; connections opened later open the file only while it is at its path";
        m_link.clear();
    }
    {
        Registry& guards = registry();
        const QMutexLocker lock(&guards.mutex);
        guards.guards.insert(m_key, shared_from_this());
    }
    m_lockConnection = openOwnConnection(m_path);
    m_holdConnection = openOwnConnection(m_path);
    m_checkpointConnection = openOwnConnection(m_path);
    if (!m_lockConnection || !m_holdConnection || !m_checkpointConnection)
        return false;
    if (!takeCheckpointLock())
        qInfo().noquote() << "DatabaseGuard:" << m_path << "another program copies the log into the file just now";

    QMutexLocker lock(&m_mutex);
    const std::optional<DatabaseFiles::Stamp> stat = statOfDescriptor(m_keeper);
    const std::optional<DatabaseFiles::LogIndex> now = index();
    m_lastGoodFrames = now ? now->frames : 0;
    if (mapped && stat) {
        m_map = std::move(*map);
        m_map.header.cut = false;
        m_mapKnown = true;
        m_expected = *stat;
        m_map.header.stat = *stat;
        m_map.header.racy = racy(*stat);
        m_mapFd = ::open(QFile::encodeName(m_mapFile).constData(), O_RDWR | O_CLOEXEC);
        saveMapLocked({}, quint32(m_map.pages.size()), false);
        if (now)
            followRoundLocked(*now);
    } else if (stat && stat->size <= smallFileBytes) {
        lock.unlock();
        std::optional<DatabaseMap> read = readHeldFile();
        if (read)
            install(std::move(*read));
        lock.relock();
        if (!m_mapKnown)
            startRebuild();
    } else {
        startRebuild();
    }
    return true;
}

bool DatabaseGuard::racy(const DatabaseFiles::Stamp& stat) const
{
    return !m_fineChangeTimes && realtimeNs() - stat.changedNs < racyNs;
}

void DatabaseGuard::removeLink()
{
    if (m_link.isEmpty())
        return;
    const std::optional<DatabaseFiles::Stamp> linked = DatabaseFiles::statOf(m_link);
    if (linked && sameFile(*linked, m_held)) {
        const QMutexLocker lock(&m_mutex);
        // A name less changes the file's change time: this process's own change, unless another one came first.
        const bool expected = sameStat(DatabaseFiles::statOf(m_path), m_expected);
        QFile::remove(m_link);
        const std::optional<DatabaseFiles::Stamp> after = DatabaseFiles::statOf(m_path);
        if (expected && after && m_mapKnown && !m_gone.load()) {
            m_expected = *after;
            m_map.header.stat = *after;
            m_map.header.racy = racy(*after);
            saveMapLocked({}, quint32(m_map.pages.size()), false);
        }
    }
    m_link.clear();
}

void DatabaseGuard::join()
{
    const QMutexLocker lock(&m_mutex);
    ++m_connections;
}

bool DatabaseGuard::leave(sqlite3* connection)
{
    {
        const QMutexLocker lock(&m_mutex);
        if (--m_connections > 0)
            return false;
    }
    {
        Registry& guards = registry();
        const QMutexLocker lock(&guards.mutex);
        guards.guards.remove(m_key);
    }
    m_cancel.store(true);
    {
        std::unique_lock<std::mutex> lock(m_workersMutex);
        m_workersDone.wait(lock, [this] { return m_workers == 0; });
    }
    m_cancel.store(false);

    // The file cannot be waited for now: a change is told by its pages as they are, the map made if it is not yet.
    bool known = false;
    {
        const QMutexLocker lock(&m_mutex);
        known = m_mapKnown;
    }
    if (!known && !m_gone.load()) {
        if (std::optional<DatabaseMap> read = readHeldFile())
            install(std::move(*read));
    }
    const std::optional<DatabaseFiles::Stamp> stat = DatabaseFiles::statOf(m_path);
    bool changed = false;
    {
        const QMutexLocker lock(&m_mutex);
        m_compared.reset();
        m_pendingSet = false;
        const std::optional<DatabaseFiles::LogIndex> now = index();
        const bool copiedElsewhere
            = now && m_mapKnown && now->salts == m_map.header.salts && now->copied > m_map.header.frames;
        changed = !m_gone.load() && m_mapKnown && !copiedElsewhere && !sameStat(stat, m_expected);
    }
    if (changed) {
        const Verdict verdict = stat ? compareWith(stat) : Verdict::Different;
        Action action;
        {
            const QMutexLocker lock(&m_mutex);
            // A file still moving now is not this database as far as anyone can tell: its log goes aside, for a later
            // start to look at again.
            action = decideLocked({ stat, verdict == Verdict::Same ? Verdict::Same : Verdict::Different });
        }
        perform(action);
    }

    bool ours = false;
    bool moving = false;
    {
        const QMutexLocker lock(&m_mutex);
        ours = !m_gone.load() && m_mapKnown && !m_sameElsewhere;
        moving = m_gone.load() && m_kind == Kind::Moved && !m_logSetAside;
    }
    // The second name goes before the last checkpoint, whose map notes the file's times after it.
    removeLink();
    if (ours || moving)
        checkpoint(connection, true);
    {
        const QMutexLocker lock(&m_mutex);
        ours = ours && !m_gone.load();
        // Copied whole, the log is deleted as the last connection closes; a log found beside the file later was begun
        // by whatever opened it next (its salts are drawn afresh), and only the pages tell.
        if (ours && m_map.header.whole) {
            m_map.header.hasRound = false;
            saveMapLocked({}, quint32(m_map.pages.size()), true);
        }
    }
    // A file that is ours may get the rest of the log as the connection closes; any other keeps the lock to the end,
    // so that no other program copies the log into it meanwhile.
    if (ours)
        dropCheckpointLock();
    for (sqlite3** db : { &m_checkpointConnection, &m_holdConnection }) {
        sqlite3_close(*db);
        *db = nullptr;
    }
    if (ours) {
        sqlite3_close(m_lockConnection);
        m_lockConnection = nullptr;
    }
    return ours;
}

bool DatabaseGuard::paused() const
{
    const QMutexLocker lock(&m_mutex);
    return !m_gone.load() && (m_pendingSet || m_comparing || m_compared);
}

bool DatabaseGuard::mayOpen() const
{
    const QMutexLocker lock(&m_mutex);
    return !m_logSetAside;
}

bool DatabaseGuard::settled() const
{
    int waiting = 0;
    {
        const QMutexLocker lock(&m_mutex);
        if (m_pendingSet || m_comparing || m_compared || m_rebuilding || m_lookOwed
            || (m_checkpointScheduled && !m_waitingForMove))
            return false;
        // A move waiting for another program's reader is as settled as the file can be until that program lets go,
        // whether or not a look's try of it runs just now.
        waiting = m_checkpointScheduled ? 1 : 0;
    }
    const std::lock_guard<std::mutex> lock(m_workersMutex);
    return m_workers == waiting;
}

QString DatabaseGuard::goneMessage() const
{
    const QMutexLocker lock(&m_mutex);
    const auto what = [this](const QString& happened) {
        return QStringLiteral("the database file %1 was %2 while Pavonet was running").arg(m_path, happened);
    };
    switch (m_kind) {
    case Kind::Moved:
        return what(QStringLiteral("moved to %1").arg(m_movedWhere));
    case Kind::Deleted:
        return what(QStringLiteral("deleted"));
    case Kind::Replaced:
    case Kind::Ours:
        break;
    }
    return what(QStringLiteral("replaced"));
}

std::optional<DatabaseGuard::Gone> DatabaseGuard::goneHow() const
{
    const QMutexLocker lock(&m_mutex);
    if (!m_gone.load())
        return std::nullopt;
    switch (m_kind) {
    case Kind::Moved:
        return Gone::Moved;
    case Kind::Deleted:
        return Gone::Deleted;
    case Kind::Replaced:
    case Kind::Ours:
        break;
    }
    return Gone::Replaced;
}

std::optional<QString> DatabaseGuard::movedTo() const
{
    const QMutexLocker lock(&m_mutex);
    return m_movedTo;
}

QStringList DatabaseGuard::setAsideFiles() const
{
    const QMutexLocker lock(&m_mutex);
    return m_setAside;
}

// ---- Looks ---------------------------------------------------------------------------------------------------------

bool DatabaseGuard::look()
{
    Action action;
    {
        const QMutexLocker lock(&m_mutex);
        action = lookLocked(steadyMs());
    }
    perform(action);
    return m_gone.load();
}

DatabaseGuard::Action DatabaseGuard::lookLocked(qint64 nowMs)
{
    if (m_gone.load()) {
        if (m_kind == Kind::Moved && !m_logSetAside)
            scheduleCheckpoint();
        return {};
    }
    // Our own checkpoint writes the file just now; it brings the map and what the path should show up to date. The
    // look is owed until one runs after it.
    m_lookOwed = m_checkpointing.load();
    if (m_lookOwed)
        return {};
    const std::optional<DatabaseFiles::LogIndex> now = index();
    bool copiedElsewhere = false;
    if (!now) {
        if (++m_tornLooks >= tornLooksBeforeGivingWay && m_checkpointLock.load()) {
            qInfo().noquote() << "DatabaseGuard:" << m_path << "the log's index stays torn; giving way to its rebuild";
            dropCheckpointLock();
        }
    } else {
        m_tornLooks = 0;
        if (!m_checkpointLock.load())
            takeCheckpointLock();
        if (m_mapKnown) {
            if (now->salts != m_map.header.salts)
                followRoundLocked(*now);
            // Another program's checkpoint, while this process did not hold the lock: the next checkpoint learns it.
            copiedElsewhere = m_mapKnown && now->salts == m_map.header.salts && now->copied > m_map.header.frames;
            if (copiedElsewhere)
                scheduleCheckpoint();
        }
    }
    if (!m_mapKnown) {
        if (!m_rebuilding)
            startRebuild();
        return {};
    }
    if (m_compared) {
        const Compared compared = *m_compared;
        m_compared.reset();
        const std::optional<DatabaseFiles::Stamp> stat = DatabaseFiles::statOf(m_path);
        if (compared.verdict == Verdict::Same || compared.verdict == Verdict::Different) {
            if (sameStat(stat, compared.stat))
                return decideLocked(compared);
        }
        pendLocked(stat, nowMs);
        return {};
    }
    const std::optional<DatabaseFiles::Stamp> stat = DatabaseFiles::statOf(m_path);
    if (sameStat(stat, m_expected) || copiedElsewhere) {
        if (m_pendingSet || m_map.header.cut) {
            // Back as it was before the change was told.
            m_pendingSet = false;
            ++m_generation;
            m_map.header.cut = false;
            saveMapLocked({}, quint32(m_map.pages.size()), false);
        }
        if (now && now->salts == m_map.header.salts)
            m_lastGoodFrames = now->frames;
        if (m_map.header.racy && stat && !racy(*stat)) {
            m_map.header.racy = false;
            saveMapLocked({}, quint32(m_map.pages.size()), false);
        }
        if (now && !m_sameElsewhere && now->frames >= m_map.header.frames + waitingFrames)
            scheduleCheckpoint();
        return {};
    }
    if (!m_pendingSet || !sameStat(stat, m_pendingStat)) {
        pendLocked(stat, nowMs);
        return {};
    }
    if (nowMs - m_pendingSinceMs < stillMs || m_comparing)
        return {};
    if (!stat)
        return decideLocked({ stat, Verdict::Different });
    if (!sameFile(*stat, m_held)) {
        // Another file at the path while the held one still has a name elsewhere: it was moved, whatever came in.
        if (const std::optional<QString> where = DatabaseFiles::whereHeld(m_held, m_link))
            return { Kind::Moved, where };
    }
    startCompare(stat);
    return {};
}

void DatabaseGuard::shareOtherFileLocked(const std::optional<DatabaseFiles::Stamp>& stat)
{
    if (!stat || sameFile(*stat, m_held) || (m_otherFd >= 0 && sameFile(*stat, m_otherFile)))
        return;
    // Another file at the path now, which SQLite pairs with the log: a program that closes it as the last connection
    // to it would copy the log into it and delete the log, without any lock of the log's. Holding the file's shared
    // lock keeps every program from being the last, for as long as this process runs. (No connection of this process
    // holds that file: a descriptor closed drops no lock of theirs.)
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
    const std::optional<DatabaseFiles::Stamp> opened = statOfDescriptor(fd);
    if (!opened || !sameFile(*opened, { stat->device, stat->inode })) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    struct flock lock
    {
    };
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = sharedLockFirst;
    lock.l_len = sharedLockBytes;
    if (::fcntl(fd, F_SETLK, &lock) != 0)
        qInfo().noquote() << "DatabaseGuard: another program holds" << m_path << "alone just now";
    m_otherFds << fd;
    m_otherFd = fd;
    m_otherFile = { stat->device, stat->inode };
}

void DatabaseGuard::pendLocked(const std::optional<DatabaseFiles::Stamp>& stat, qint64 nowMs)
{
    shareOtherFileLocked(stat);
    if (!m_pendingSet)
        qInfo().noquote() << "DatabaseGuard:" << m_path << "changed; told by its pages once it stands still";
    m_pendingSet = true;
    m_pendingStat = stat;
    m_pendingSinceMs = nowMs;
    ++m_generation;
    // Transactions committed from here on may have read another file's pages: a start after a crash reads the log in
    // only up to the last look that found the file as expected, unless the change is told to be none. Nothing at the
    // path while the held file's size and modification time are as last seen is a move or a delete: the connections
    // read the held file, whose bytes no one wrote, and a start proves its pages against the log anyway.
    const std::optional<DatabaseFiles::Stamp> held = stat ? std::nullopt : statOfDescriptor(m_keeper);
    const bool untouched
        = held && held->size == m_expected.size && held->modifiedNs == m_expected.modifiedNs && sameFile(*held, m_held);
    if (!m_map.header.cut && !untouched) {
        m_map.header.cut = true;
        m_map.header.cutFrames = std::max(m_lastGoodFrames, m_map.header.frames);
        saveMapLocked({}, quint32(m_map.pages.size()), false);
    }
    startSettling();
}

DatabaseGuard::Action DatabaseGuard::decideLocked(const Compared& compared)
{
    m_pendingSet = false;
    ++m_generation;
    if (!compared.stat) {
        const std::optional<QString> where = DatabaseFiles::whereHeld(m_held, m_link);
        return { where ? Kind::Moved : Kind::Deleted, where };
    }
    if (compared.verdict == Verdict::Same) {
        adoptLocked(*compared.stat);
        return {};
    }
    if (!sameFile(*compared.stat, m_held)) {
        if (const std::optional<QString> where = DatabaseFiles::whereHeld(m_held, m_link))
            return { Kind::Moved, where };
    }
    return { Kind::Replaced, std::nullopt };
}

void DatabaseGuard::adoptLocked(const DatabaseFiles::Stamp& stat)
{
    if (!sameFile(stat, m_held) && !m_sameElsewhere) {
        // The connections keep the held file, and the log stays with the one at the path: no checkpoint may copy it
        // into the held one, nor into the other through them, until the next start.
        m_sameElsewhere = true;
        qInfo().noquote() << "DatabaseGuard:" << m_path
                          << "was put in place again with the same pages; the log is copied in at the next start";
    } else {
        qInfo().noquote() << "DatabaseGuard:" << m_path << "holds the same pages as before; nothing was replaced";
    }
    m_expected = stat;
    m_map.header.stat = stat;
    m_map.header.racy = racy(stat);
    m_map.header.cut = false;
    saveMapLocked({}, quint32(m_map.pages.size()), false);
}

void DatabaseGuard::followRoundLocked(const DatabaseFiles::LogIndex& index)
{
    if (index.salts == m_map.header.salts && m_map.header.hasRound)
        return;
    const auto salt1 = [](const QByteArray& salts) { return qFromBigEndian<quint32>(salts.constData()); };
    const bool follows
        = !m_map.header.hasRound || (m_map.header.whole && salt1(index.salts) == salt1(m_map.header.salts) + 1);
    if (follows) {
        // The log's header is written with the round's first frame.
        const QByteArray header = readLog(0, DatabaseFiles::logHeaderSize);
        if (index.frames == 0 || header.mid(16, 8) != index.salts)
            return;
        m_map.header.hasRound = true;
        m_map.header.salts = index.salts;
        m_map.header.frames = 0;
        m_map.header.frameChecksum = DatabaseFiles::logHeaderChecksum(header);
        m_map.header.whole = false;
        m_map.header.cut = false;
        m_lastGoodFrames = 0;
        saveMapLocked({}, quint32(m_map.pages.size()), false);
        return;
    }
    // A round began that this process's checkpoints did not lead to: the map no longer tells the file's pages.
    qInfo().noquote() << "DatabaseGuard:" << m_path << "the log began again without this application; mapping the file";
    m_mapKnown = false;
    startRebuild();
}

void DatabaseGuard::saveMapLocked(const QList<quint32>& changed, quint32 pagesBefore, bool sync)
{
    bool saved = false;
    if (m_mapFd >= 0) {
        saved = m_map.saveChanges(m_mapFd, changed, pagesBefore, sync);
    } else {
        saved = m_map.save(m_mapFile);
        if (saved)
            m_mapFd = ::open(QFile::encodeName(m_mapFile).constData(), O_RDWR | O_CLOEXEC);
    }
    if (!saved)
        qWarning().noquote() << "DatabaseGuard:" << m_mapFile << "could not be written:" << std::strerror(errno);
}

void DatabaseGuard::perform(const Action& action)
{
    if (action.leave == Kind::Ours)
        return;
    // Never waits for a checkpoint of another thread: the decision is taken again at the next look.
    if (!steps().tryLock()) {
        const QMutexLocker lock(&m_mutex);
        if (!m_gone.load())
            pendLocked(DatabaseFiles::statOf(m_path), steadyMs() - stillMs);
        return;
    }
    leaveFile(action.leave, action.where);
    steps().unlock();
}

// ---- Workers ------------------------------------------------------------------------------------------------------

void DatabaseGuard::workerStarted()
{
    const std::lock_guard<std::mutex> lock(m_workersMutex);
    ++m_workers;
}

void DatabaseGuard::workerEnded()
{
    const std::lock_guard<std::mutex> lock(m_workersMutex);
    if (--m_workers == 0)
        m_workersDone.notify_all();
}

void DatabaseGuard::startSettling()
{
    if (m_settling)
        return;
    m_settling = true;
    workerStarted();
    WorkerDetail::start(WorkerLane::DatabaseFile, [self = shared_from_this()] {
        // Looks until the change is told: the application's own looks may be seconds apart.
        for (;;) {
            if (!pause(self->m_cancel, stillMs + 10))
                break;
            self->look();
            const QMutexLocker lock(&self->m_mutex);
            if (!self->m_pendingSet && !self->m_comparing && !self->m_compared)
                break;
        }
        {
            const QMutexLocker lock(&self->m_mutex);
            self->m_settling = false;
        }
        self->workerEnded();
    });
}

void DatabaseGuard::startCompare(const std::optional<DatabaseFiles::Stamp>& stat)
{
    m_comparing = true;
    workerStarted();
    WorkerDetail::start(WorkerLane::DatabaseFile, [self = shared_from_this(), stat, generation = m_generation] {
        const Verdict verdict = self->compareWith(stat);
        {
            const QMutexLocker lock(&self->m_mutex);
            self->m_comparing = false;
            if (generation == self->m_generation && !self->m_cancel.load())
                self->m_compared = Compared { stat, verdict };
        }
        self->workerEnded();
    });
}

DatabaseGuard::Verdict DatabaseGuard::compareWith(const std::optional<DatabaseFiles::Stamp>& stat) const
{
    if (!stat)
        return Verdict::Different;
    QList<quint64> pages;
    qint64 size = 0;
    int other = -1;
    {
        const QMutexLocker lock(&m_mutex);
        pages = m_map.pages;
        size = m_map.header.stat.size;
        if (m_otherFd >= 0 && sameFile(*stat, m_otherFile))
            other = m_otherFd;
    }
    if (stat->size != size)
        return Verdict::Different;
    // The held file through the keeper, another file at the path through the descriptor that holds its shared lock;
    // yet another through a descriptor of its own, which no connection of this process holds (they open the held
    // one): closing it drops no lock.
    const bool held = sameFile(*stat, m_held) || other >= 0;
    const int fd = sameFile(*stat, m_held) ? m_keeper
        : other >= 0                       ? other
                                           : ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Verdict::Unreadable;
    Verdict verdict = Verdict::Same;
    if (!sameStat(statOfDescriptor(fd), stat))
        verdict = Verdict::Moving;
    const auto count = qint64((size + m_pageSize - 1) / m_pageSize);
    if (verdict == Verdict::Same && count != pages.size())
        verdict = Verdict::Different;
    QByteArray chunk;
    for (qint64 first = 0; verdict == Verdict::Same && first < count; first += chunkPages) {
        if (m_cancel.load()) {
            verdict = Verdict::Unreadable;
            break;
        }
        const qint64 n = std::min(chunkPages, count - first);
        chunk.resize(n * m_pageSize);
        if (!readAll(fd, chunk.data(), chunk.size(), first * m_pageSize)) {
            verdict = Verdict::Unreadable;
            break;
        }
        for (qint64 i = 0; i < n; ++i) {
            if (DatabaseMap::hashPage(chunk.constData() + i * m_pageSize, m_pageSize) != pages[first + i]) {
                verdict = Verdict::Different;
                break;
            }
        }
    }
    if (verdict != Verdict::Unreadable && !sameStat(statOfDescriptor(fd), stat))
        verdict = Verdict::Moving;
    if (!held)
        ::close(fd);
    return verdict;
}

void DatabaseGuard::startRebuild()
{
    if (m_rebuilding)
        return;
    m_rebuilding = true;
    workerStarted();
    WorkerDetail::start(WorkerLane::DatabaseFile, [self = shared_from_this()] {
        std::optional<DatabaseMap> map;
        // A file that moves while it is read is read again once it stood still.
        while (!self->m_cancel.load() && !(map = self->readHeldFile())) {
            if (!pause(self->m_cancel, stillMs))
                break;
        }
        if (map && !self->m_cancel.load())
            self->install(std::move(*map));
        {
            const QMutexLocker lock(&self->m_mutex);
            self->m_rebuilding = false;
        }
        self->workerEnded();
    });
}

std::optional<DatabaseMap> DatabaseGuard::readHeldFile() const
{
    const std::optional<DatabaseFiles::Stamp> before = statOfDescriptor(m_keeper);
    const std::optional<DatabaseFiles::LogIndex> indexBefore = index();
    if (!before)
        return std::nullopt;
    DatabaseMap map;
    map.header.pageSize = m_pageSize;
    const auto count = qint64((before->size + m_pageSize - 1) / m_pageSize);
    map.pages.reserve(count);
    QByteArray chunk;
    for (qint64 first = 0; first < count; first += chunkPages) {
        if (m_cancel.load())
            return std::nullopt;
        const qint64 n = std::min(chunkPages, count - first);
        chunk.resize(n * m_pageSize);
        if (!readAll(m_keeper, chunk.data(), chunk.size(), first * m_pageSize))
            return std::nullopt;
        for (qint64 i = 0; i < n; ++i)
            map.pages << DatabaseMap::hashPage(chunk.constData() + i * m_pageSize, m_pageSize);
    }
    const std::optional<DatabaseFiles::Stamp> after = statOfDescriptor(m_keeper);
    const std::optional<DatabaseFiles::LogIndex> indexAfter = index();
    if (!sameStat(before, after) || !indexBefore || !indexAfter || indexBefore->salts != indexAfter->salts
        || indexBefore->copied != indexAfter->copied)
        return std::nullopt;
    map.header.stat = *after;
    map.header.racy = racy(*after);
    // The pages hold what checkpoints copied of the round: frames from the first on are read in again at a start.
    const QByteArray logHeader = readLog(0, DatabaseFiles::logHeaderSize);
    if (indexAfter->frames > 0 && logHeader.mid(16, 8) == indexAfter->salts) {
        map.header.hasRound = true;
        map.header.salts = indexAfter->salts;
        map.header.frameChecksum = DatabaseFiles::logHeaderChecksum(logHeader);
    }
    map.header.whole = !map.header.hasRound;
    return map;
}

void DatabaseGuard::install(DatabaseMap map)
{
    // Written before it counts: no checkpoint runs while the map is not known.
    if (!map.save(m_mapFile)) {
        qWarning().noquote() << "DatabaseGuard:" << m_mapFile << "could not be written";
        return;
    }
    const QMutexLocker lock(&m_mutex);
    if (m_mapFd >= 0)
        ::close(m_mapFd);
    m_mapFd = ::open(QFile::encodeName(m_mapFile).constData(), O_RDWR | O_CLOEXEC);
    m_map = std::move(map);
    m_mapKnown = true;
    m_expected = m_map.header.stat;
    m_pendingSet = false;
    ++m_generation;
    if (const std::optional<DatabaseFiles::LogIndex> now = index())
        m_lastGoodFrames = now->frames;
}

void DatabaseGuard::checkpointSoon()
{
    const QMutexLocker lock(&m_mutex);
    if (!m_gone.load())
        scheduleCheckpoint();
}

void DatabaseGuard::scheduleCheckpoint()
{
    if (m_checkpointScheduled)
        return;
    m_checkpointScheduled = true;
    workerStarted();
    WorkerDetail::start(WorkerLane::DatabaseFile, [self = shared_from_this()] {
        if (!self->m_cancel.load())
            self->checkpoint(self->m_checkpointConnection, false);
        {
            const QMutexLocker lock(&self->m_mutex);
            self->m_checkpointScheduled = false;
            // Another program's snapshot may hold frames back from a moved file: every later look tries again.
            self->m_waitingForMove = self->m_gone.load() && self->m_kind == Kind::Moved && !self->m_logSetAside;
        }
        self->workerEnded();
    });
}

// ---- The index, the log and the lock -------------------------------------------------------------------------------

const uchar* DatabaseGuard::indexRegion(int region) const
{
    sqlite3_file* file = fileOf(m_lockConnection, false);
    volatile void* mapped = nullptr;
    // Never made larger here: an index that does not reach the region has no frames there.
    if (!file || file->pMethods->iVersion < 2
        || file->pMethods->xShmMap(file, region, DatabaseFiles::indexRegionSize, 0, &mapped) != SQLITE_OK)
        return nullptr;
    return static_cast<const uchar*>(const_cast<void*>(mapped));
}

std::optional<DatabaseFiles::LogIndex> DatabaseGuard::index() const
{
    const uchar* first = indexRegion(0);
    return first ? DatabaseFiles::logIndex(first) : std::nullopt;
}

QByteArray DatabaseGuard::readLog(qint64 offset, int size) const
{
    sqlite3_file* log = fileOf(m_lockConnection, true);
    QByteArray bytes(size, '\0');
    if (!log || log->pMethods->xRead(log, bytes.data(), size, offset) != SQLITE_OK)
        return {};
    return bytes;
}

bool DatabaseGuard::takeCheckpointLock()
{
    sqlite3_file* file = fileOf(m_lockConnection, false);
    const bool taken = file && file->pMethods->iVersion >= 2
        && file->pMethods->xShmLock(file, checkpointerLock, 1, SQLITE_SHM_LOCK | SQLITE_SHM_EXCLUSIVE) == SQLITE_OK;
    m_checkpointLock.store(taken);
    return taken;
}

void DatabaseGuard::dropCheckpointLock()
{
    if (!m_checkpointLock.exchange(false))
        return;
    if (sqlite3_file* file = fileOf(m_lockConnection, false))
        file->pMethods->xShmLock(file, checkpointerLock, 1, SQLITE_SHM_UNLOCK | SQLITE_SHM_EXCLUSIVE);
}

// ---- Checkpoints ---------------------------------------------------------------------------------------------------

DatabaseGuard::Checkpointed DatabaseGuard::checkpoint(sqlite3* connection, bool wait)
{
    if (wait)
        steps().lock();
    else if (!steps().tryLock())
        return Checkpointed::Later;
    struct Unlock
    {
        ~Unlock() { steps().unlock(); }
    } unlock;
    // A look first, as one step with the checkpoint: what came in since the last one is never written into.
    Action action;
    {
        const QMutexLocker lock(&m_mutex);
        action = lookLocked(steadyMs());
    }
    perform(action);
    bool moving = false;
    {
        const QMutexLocker lock(&m_mutex);
        moving = m_gone.load() && m_kind == Kind::Moved && !m_logSetAside;
        if (m_gone.load() && !moving)
            return Checkpointed::Failed;
        if (!m_mapKnown || m_sameElsewhere || m_pendingSet || m_comparing || m_compared)
            return Checkpointed::Later;
        m_checkpointing.store(true);
    }
    struct Done
    {
        std::atomic<bool>& flag;
        ~Done() { flag.store(false); }
    } done { m_checkpointing };

    std::optional<DatabaseFiles::LogIndex> before = index();
    if (!before)
        return Checkpointed::Later;
    {
        const QMutexLocker lock(&m_mutex);
        followRoundLocked(*before);
        if (!m_mapKnown || before->salts != m_map.header.salts)
            return Checkpointed::Later;
        if (before->frames <= m_map.header.frames && before->copied <= m_map.header.frames)
            return Checkpointed::Done;
    }
    // A reader begun while frames wait keeps the log from starting again until the map learned what was copied.
    bool held = false;
    if (before->copied < before->frames) {
        held = execOn(m_holdConnection, "BEGIN; SELECT count(*) FROM sqlite_master;");
        if (!held)
            execOn(m_holdConnection, "ROLLBACK;");
    }
    const bool hadLock = m_checkpointLock.load();
    if (hadLock)
        dropCheckpointLock();
    int logged = 0;
    int copied = 0;
    const int code = sqlite3_wal_checkpoint_v2(connection, "main", SQLITE_CHECKPOINT_PASSIVE, &logged, &copied);
    for (const qint64 until = steadyMs() + lockRetakeMs; hadLock && !takeCheckpointLock() && steadyMs() < until;)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::optional<DatabaseFiles::LogIndex> after = index();
    const Learned learned
        = after && after->salts == before->salts && code != SQLITE_IOERR ? learnCopied(*after) : Learned::Unknown;
    if (held)
        execOn(m_holdConnection, "COMMIT;");
    if (learned == Learned::Foreign) {
        qWarning().noquote() << "DatabaseGuard:" << m_path
                             << "holds other bytes than the checkpoint wrote: another file was put in its place";
        leaveFile(Kind::Replaced, std::nullopt);
        return Checkpointed::Failed;
    }
    if (learned == Learned::Unknown || (code != SQLITE_OK && code != SQLITE_BUSY)) {
        const QMutexLocker lock(&m_mutex);
        m_mapKnown = false;
        startRebuild();
    }
    if (moving)
        finishMove();
    return code == SQLITE_OK || code == SQLITE_BUSY ? Checkpointed::Done : Checkpointed::Failed;
}

DatabaseGuard::Learned DatabaseGuard::learnCopied(const DatabaseFiles::LogIndex& index)
{
    quint32 from = 0;
    QList<quint64> before;
    {
        const QMutexLocker lock(&m_mutex);
        from = m_map.header.frames;
        before = m_map.pages;
    }
    const quint32 copied = index.copied;
    if (copied <= from)
        return Learned::Nothing;
    const auto pageOf = [this](quint32 frame) -> std::optional<quint32> {
        const auto [region, offset] = DatabaseFiles::framePageEntry(frame);
        const uchar* mapped = indexRegion(region);
        return mapped ? std::optional<quint32>(DatabaseFiles::indexedPage(mapped, offset)) : std::nullopt;
    };
    QHash<quint32, quint32> newest;
    for (quint32 frame = from + 1; frame <= copied; ++frame) {
        const std::optional<quint32> page = pageOf(frame);
        if (!page)
            return Learned::Unknown;
        newest.insert(*page, frame);
    }
    // A checkpoint copies a page only when its newest frame in the log is among those it copies: a page written again
    // after them keeps what it held.
    QSet<quint32> writtenAgain;
    for (quint32 frame = copied + 1; frame <= index.frames; ++frame) {
        const std::optional<quint32> page = pageOf(frame);
        if (!page)
            return Learned::Unknown;
        writtenAgain.insert(*page);
    }
    const quint64 zeros = DatabaseMap::zeroPageHash(m_pageSize);
    QHash<quint32, quint64> hashes;
    QByteArray page(m_pageSize, '\0');
    for (auto it = newest.cbegin(); it != newest.cend(); ++it) {
        const std::optional<QByteArray> logged = DatabaseFiles::framePage(
            readLog(DatabaseFiles::frameOffset(it.value(), m_pageSize), DatabaseFiles::frameHeaderSize + m_pageSize),
            index.salts, it.key());
        if (!logged)
            return Learned::Unknown;
        if (!readAll(m_keeper, page.data(), m_pageSize, qint64(it.key() - 1) * m_pageSize))
            return Learned::Unknown;
        const quint64 held = DatabaseMap::hashPage(page.constData(), page.size());
        const quint64 was = it.key() <= quint32(before.size()) ? before[int(it.key()) - 1] : zeros;
        if (held != DatabaseMap::hashPage(logged->constData(), logged->size())
            && !(writtenAgain.contains(it.key()) && held == was))
            return Learned::Foreign;
        hashes.insert(it.key(), held);
    }
    const QByteArray lastHeader
        = readLog(DatabaseFiles::frameOffset(copied, m_pageSize), DatabaseFiles::frameHeaderSize);
    const std::optional<DatabaseFiles::Stamp> stat = statOfDescriptor(m_keeper);
    if (lastHeader.mid(8, 8) != index.salts || !stat)
        return Learned::Unknown;

    const QMutexLocker lock(&m_mutex);
    const auto pagesBefore = quint32(m_map.pages.size());
    QList<quint32> changed;
    for (auto it = hashes.cbegin(); it != hashes.cend(); ++it) {
        while (quint32(m_map.pages.size()) < it.key())
            m_map.pages << zeros;
        m_map.pages[int(it.key()) - 1] = it.value();
        changed << it.key();
    }
    const bool whole = copied == index.frames;
    // Having copied the whole log, the checkpoint cut the file to the database's size.
    if (whole && index.pages > 0 && index.pages < quint32(m_map.pages.size()))
        m_map.pages.resize(index.pages);
    m_map.header.hasRound = true;
    m_map.header.salts = index.salts;
    m_map.header.frames = copied;
    m_map.header.frameChecksum = DatabaseFiles::frameChecksum(lastHeader);
    m_map.header.whole = whole;
    m_map.header.stat = *stat;
    m_map.header.racy = racy(*stat);
    m_expected = *stat;
    m_lastGoodFrames = std::max(m_lastGoodFrames, copied);
    // Synced when the log may start again next: the map must not fall behind the round that follows on the disk.
    saveMapLocked(changed, pagesBefore, whole);
    return Learned::Learned;
}

// ---- Gone ----------------------------------------------------------------------------------------------------------

void DatabaseGuard::leaveFile(Kind kind, const std::optional<QString>& where)
{
    {
        const QMutexLocker lock(&m_mutex);
        if (m_gone.load())
            return;
        m_kind = kind;
        m_movedWhere = where.value_or(QString());
        m_pendingSet = false;
        m_compared.reset();
        ++m_generation;
        m_gone.store(true);
    }
    // Before the log goes: a program of ours that holds it would go on writing into it, or copy it into the file.
    if (const QList<qint64> stopped = ChildProcess::stopDatabaseClients(m_path); !stopped.isEmpty())
        qWarning().noquote() << "DatabaseGuard:" << m_path << "is gone; stopped" << stopped.size()
                             << "program(s) this application started to use it";
    if (kind == Kind::Moved) {
        qWarning().noquote() << "DatabaseGuard:" << m_path << "was moved to" << m_movedWhere
                             << "; its log goes into it before it is set aside";
        finishMove();
        const QMutexLocker lock(&m_mutex);
        if (!m_logSetAside)
            scheduleCheckpoint();
        return;
    }
    const QString tag = DatabaseFiles::setAsideTag(m_path);
    const QList<DatabaseFiles::Moved> moved = DatabaseFiles::setAside(m_path, true, tag);
    const QMutexLocker lock(&m_mutex);
    // The map goes with the log, for a start that finds the file it was written for at the path again.
    if (!m_map.save(m_mapFile + QLatin1Char('.') + tag + QStringLiteral(".orphaned")))
        qWarning().noquote() << "DatabaseGuard: the map of the log set aside could not be kept";
    for (const DatabaseFiles::Moved& file : moved)
        m_setAside << file.to;
    m_logSetAside = true;
    qWarning().noquote() << "DatabaseGuard:" << m_path << "was" << (kind == Kind::Deleted ? "deleted" : "replaced")
                         << "; its log was set aside as" << m_setAside.join(QStringLiteral(", "));
}

void DatabaseGuard::finishMove()
{
    {
        const QMutexLocker lock(&m_mutex);
        if (m_kind != Kind::Moved || m_logSetAside || !m_mapKnown)
            return;
        const std::optional<DatabaseFiles::LogIndex> now = index();
        if (!now || now->salts != m_map.header.salts || m_map.header.frames < now->frames)
            return;
    }
    // The moved file holds every commit: the log, which would read into whatever comes to the path, goes aside.
    const QString tag = DatabaseFiles::setAsideTag(m_path);
    const QList<DatabaseFiles::Moved> moved = DatabaseFiles::setAside(m_path, true, tag);
    const QMutexLocker lock(&m_mutex);
    for (const DatabaseFiles::Moved& file : moved)
        m_setAside << file.to;
    m_logSetAside = true;
    m_movedTo = m_movedWhere;
    qInfo().noquote() << "DatabaseGuard:" << m_movedWhere << "holds every commit made before the move";
}
