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
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {
// A change of the file must stand this long before its pages are read: a copy in progress moves on meanwhile.
constexpr qint64 stillMs = 300;
// A file smaller than the database was is most often a copy coming in: `cp` empties the file before it writes, and a
// busy disk or a loaded machine can hold its writes longer than stillMs. Such a file must stand this long.
constexpr qint64 shrunkStillMs = 3000;
// A stat taken this soon after the file's change time may miss another change within the same tick of the file
// system's clock.
constexpr qint64 racyNs = 100'000'000;
// Frames waiting in the log that make a look copy them into the file on a worker.
constexpr quint32 waitingFrames = 1000;
// Frames of a log wholly copied into the file at which the guard begins the next round, so that the log stays near
// the size SQLite's own checkpoints keep it at.
constexpr quint32 restartFrames = 1000;
// How often the guard looks at the log's index for what other programs committed while this process is idle, and how
// often while another program fills it.
constexpr int watchMs = 100;
constexpr int growingWatchMs = 2;
// Reads of the log's index, a millisecond apart, before one that meets a writer halfway through its header gives up.
constexpr int indexTries = 1000;
// How long the guard waits for the writer's lock to begin a round of its own.
constexpr int ownWriteWaitMs = 200;
// Pages read at a time, between two looks at whether the reading should stop.
constexpr qint64 chunkPages = 256;
// SQLite's locks of the writer and of the checkpointer among the index's locks (0 writer, 1 checkpointer, 2 recovery,
// 3... readers).
constexpr int writerLock = 0;
constexpr int checkpointerLock = 1;
// Read locks 1-4, which a writer takes exclusively to begin the log again.
constexpr int firstReaderLock = 4;
constexpr int readerLocks = 4;
// How long looks find the index's header torn before the lock is given up, so that whoever must rebuild the index
// (after a writer killed halfway) can. A writer that lives finishes its header in microseconds; looks in a row that
// met several such writers are no reason to let another program's checkpoint in.
constexpr qint64 tornMsBeforeGivingWay = 1000;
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

bool sameFile(const DatabaseFiles::Stamp& stat, QPair<quint64, quint64> file)
{
    return stat.device == file.first && stat.inode == file.second;
}

bool sameStat(const std::optional<DatabaseFiles::Stamp>& a, const std::optional<DatabaseFiles::Stamp>& b)
{
    return a.has_value() == b.has_value() && (!a || DatabaseFiles::sameStat(*a, *b));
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
    // Only the guard's own steps copy the log in.
    sqlite3_wal_autocheckpoint(db, 0);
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

std::optional<qint64> intOf(sqlite3* db, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    std::optional<qint64> value;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return value;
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
    stopWatching();
    for (sqlite3* db : { m_holdConnection, m_lockConnection })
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
    const std::optional<DatabaseFiles::Stamp> held = DatabaseFiles::statOfDescriptor(m_keeper);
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

    m_fineChangeTimes = DatabaseFiles::fineChangeTimes(m_path);
    // The map tells the file when its size and times are as it noted them, before the second name changes them. A
    // file changed since (a backup put back that the log was shown to continue) holds older copies of some pages the
    // log writes: it is mapped afresh, or a copy of its very bytes would later read as another file.
    std::optional<DatabaseMap> map = DatabaseMap::read(m_mapFile);
    const bool mapped = map && map->header.pagesKnown && map->header.pageSize == m_pageSize
        && DatabaseFiles::sameStat(*held, map->header.stat) && (shown || !map->header.racy);
    m_cutOnDisk = map && map->header.cut;
    if (map && map->header.hasRound && map->header.notedAhead) {
        m_notedSalts = map->header.salts;
        m_notedChecksum = map->header.roundChecksum;
    }
    // What an older version kept beside the file is no longer read.
    QFile::remove(m_path + QStringLiteral("-walbase"));
    // A second name left by a crash goes when it names this very file. One naming another file (the crashed run's,
    // with another put in its place since) was kept by the start; should it still be here, it is kept, never removed.
    m_link = DatabaseFiles::heldPathOf(m_path);
    if (const std::optional<DatabaseFiles::Stamp> linked = DatabaseFiles::statOf(m_link)) {
        if (sameFile(*linked, m_held)) {
            QFile::remove(m_link);
        } else {
            const QString kept
                = DatabaseFiles::keptName(m_path, QStringLiteral("-held"), DatabaseFiles::setAsideTag(m_path));
            QString error;
            if (DatabaseFiles::renameFile(m_link, kept, error))
                qWarning().noquote() << "DatabaseGuard:" << m_link << "named another file than" << m_path << "; kept as"
                                     << kept;
        }
    }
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
    // Kept for the connection's life, and used without its mutex: a write on it notes its round under m_mutex, which
    // a look that reads the index holds.
    m_lockFile = fileOf(m_lockConnection, false);
    m_lockLog = fileOf(m_lockConnection, true);
    m_holdConnection = openOwnConnection(m_path);
    if (!m_lockConnection || !m_holdConnection || !m_lockFile || !m_lockLog)
        return false;
    // Opened by the connections' first read, and never made again while one is open.
    if (const std::optional<DatabaseFiles::Stamp> log = DatabaseFiles::statOf(DatabaseFiles::logPathOf(m_path)))
        m_logFile = QPair<quint64, quint64>(log->device, log->inode);
    if (!takeCheckpointLock())
        qInfo().noquote() << "DatabaseGuard:" << m_path << "another program copies the log into the file just now";

    {
        QMutexLocker lock(&m_mutex);
        const std::optional<DatabaseFiles::Stamp> stat = DatabaseFiles::statOfDescriptor(m_keeper);
        m_openStat = stat;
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
            (void)saveMapLocked({}, quint32(m_map.pages.size()), false);
            if (now)
                followRoundLocked(*now);
        } else if (stat && stat->size <= smallFileBytes) {
            lock.unlock();
            std::optional<DatabaseMap> read = readHeldFile(false);
            if (read)
                install(std::move(*read));
            lock.relock();
            if (!m_mapKnown)
                startRebuild();
        } else {
            startRebuild();
        }
    }
    startWatching();
    // The first connection holds steps(): the round that runs is made one the map noted ahead before anything is
    // written, and the log is held from then on.
    if (!beginOwnRound())
        holdLog();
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

bool DatabaseGuard::leave()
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
    // For good: every worker ends now, and none starts again, whatever the last steps below meet.
    stopWatching();
    {
        std::unique_lock<std::mutex> lock(m_workersMutex);
        m_workersDone.wait(lock, [this] { return m_workers == 0; });
    }

    // The held log and file are the only copies of what they hold once their names at the path are gone: kept
    // before they are closed.
    keepOwed(true);

    // The file cannot be waited for now: a change is told by its pages as they are, the map made if it is not yet.
    bool known = false;
    {
        const QMutexLocker lock(&m_mutex);
        known = m_mapKnown;
    }
    if (!known && !m_gone.load()) {
        if (std::optional<DatabaseMap> read = readHeldFile(false); read && !changedBeforeMapped())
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
        const Verdict verdict = stat ? compareWith(stat, false) : Verdict::Different;
        Action action;
        {
            const QMutexLocker lock(&m_mutex);
            // A file still moving now is not this database as far as anyone can tell: its log goes aside, with the
            // file it was written for where that still exists.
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
    letGoOfLog();
    unblockWriters();
    if (ours || moving)
        checkpoint(true);
    bool whole = false;
    {
        const QMutexLocker lock(&m_mutex);
        ours = ours && !m_gone.load();
        const std::optional<DatabaseFiles::LogIndex> now = index();
        whole = ours && !m_mapBehind && m_map.header.whole && now && now->salts == m_map.header.salts
            && now->copied >= now->frames;
        // Copied whole, the log is deleted as the last connection closes, and the map vouches for no log any more: one
        // found beside the file later was begun by whatever opened it next. A log not wholly in the file (the disk
        // was full, another program's reader held it back) stays beside it with its round noted, as after a crash,
        // and the next start reads it in.
        if (whole) {
            const DatabaseMap::Header kept = m_map.header;
            m_map.header.hasRound = false;
            m_map.header.notedAhead = false;
            if (!saveMapLocked({}, quint32(m_map.pages.size()), true)) {
                m_map.header = kept;
                whole = false;
            }
        }
    }
    // A file that is ours and wholly in its file may get what another program added meanwhile as the connection
    // closes; any other keeps the lock to the end, so that no other program copies the log into it meanwhile.
    if (whole)
        dropCheckpointLock();
    for (sqlite3** db : { &m_holdConnection }) {
        sqlite3_close(*db);
        *db = nullptr;
    }
    if (whole) {
        m_lockFile = nullptr;
        m_lockLog = nullptr;
        sqlite3_close(m_lockConnection);
        m_lockConnection = nullptr;
    }
    return whole;
}

// Copies what could not be kept as the file went (a full disk, an I/O error) from the log and file still held open.
// Tried again at every look, not only as the file is let go: until it is kept, a crash loses what only they hold.
void DatabaseGuard::keepOwed(bool last)
{
    QString owedLog;
    QString owedFile;
    {
        const QMutexLocker lock(&m_mutex);
        if (m_logOwed.isEmpty() && m_fileOwed.isEmpty())
            return;
        // At a look, only where the disk has room for both by now: a copy that must fail is not read whole again
        // at every look (a log may be of hundreds of MB).
        if (!last) {
            sqlite3_int64 logSize = 0;
            if (!m_logOwed.isEmpty() && m_lockLog)
                m_lockLog->pMethods->xFileSize(m_lockLog, &logSize);
            struct stat file
            {
            };
            const qint64 fileSize = !m_fileOwed.isEmpty() && ::fstat(m_keeper, &file) == 0 ? file.st_size : 0;
            struct statvfs disk
            {
            };
            if (::statvfs(QFile::encodeName(QFileInfo(m_path).absolutePath()).constData(), &disk) == 0
                && qint64(disk.f_bavail) * qint64(disk.f_frsize) < qint64(logSize) + fileSize)
                return;
        }
        owedLog = std::exchange(m_logOwed, QString());
        owedFile = std::exchange(m_fileOwed, QString());
    }
    if (!owedLog.isEmpty()) {
        QString error;
        if (copyHeldLog(owedLog, error)) {
            qWarning().noquote() << "DatabaseGuard: the log of" << m_path << "was kept as" << owedLog;
            (void)DatabaseFiles::disownLog(m_path);
            const QMutexLocker lock(&m_mutex);
            m_setAside << owedLog;
        } else if (last) {
            qWarning().noquote() << "DatabaseGuard: the log of" << m_path << "could not be kept:" << error;
        } else {
            const QMutexLocker lock(&m_mutex);
            m_logOwed = owedLog;
        }
    }
    if (!owedFile.isEmpty()) {
        QString error;
        if (DatabaseFiles::copyFile(QStringLiteral("/proc/self/fd/%1").arg(m_keeper), owedFile, error)) {
            qWarning().noquote() << "DatabaseGuard: the file" << m_path << "was written for was kept as" << owedFile;
            const QMutexLocker lock(&m_mutex);
            m_setAside << owedFile;
        } else if (last) {
            qWarning().noquote() << "DatabaseGuard: the file" << m_path
                                 << "was written for could not be kept:" << error;
        } else {
            const QMutexLocker lock(&m_mutex);
            m_fileOwed = owedFile;
        }
    }
}

DatabaseGuard::Pause DatabaseGuard::paused() const
{
    const QMutexLocker lock(&m_mutex);
    if (m_gone.load())
        return Pause::None;
    if (m_pendingSet || m_comparing || m_compared)
        return Pause::Telling;
    if (m_writersStopped || m_cutOnDisk)
        return Pause::Stopped;
    // Nothing the map cannot vouch for is begun, nor anything decided, while it is made.
    return m_mapKnown ? Pause::None : Pause::Mapping;
}

bool DatabaseGuard::changedBeforeMapped() const
{
    const std::optional<DatabaseFiles::Stamp> now = DatabaseFiles::statOfDescriptor(m_keeper);
    std::optional<DatabaseFiles::Stamp> from;
    {
        const QMutexLocker lock(&m_mutex);
        from = m_openStat;
    }
    if (!now || !from || DatabaseFiles::sameStat(*now, *from))
        return false;
    // With every frame of the log in the file, nothing of the log can reach the bytes that came in.
    const std::optional<DatabaseFiles::LogIndex> log = index();
    return !log || log->copied < log->frames;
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
    return goneMessageLocked();
}

QString DatabaseGuard::goneMessageLocked() const
{
    const auto what = [this](const QString& happened) {
        return QStringLiteral("the database file %1 was %2 while Pavonet was running").arg(m_path, happened);
    };
    switch (m_kind) {
    case Kind::Moved:
        return what(QStringLiteral("moved to %1").arg(m_movedWhere));
    case Kind::Deleted:
        return what(QStringLiteral("deleted"));
    case Kind::Changed:
        return QStringLiteral("the database file %1 was changed by another program before Pavonet could read it; "
                              "the changes not yet in it stay beside it for the next start")
            .arg(m_path);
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
    case Kind::Changed:
        return Gone::Changed;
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
    if (m_gone.load())
        keepOwed(false);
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
    // The log SQLite holds open is no longer the one at its name (a profile unpacked over it, the log deleted): what
    // is committed goes where no one will read it. Its commits are kept from the log held open, with the file.
    if (m_logFile) {
        const std::optional<DatabaseFiles::Stamp> log = DatabaseFiles::statOf(DatabaseFiles::logPathOf(m_path));
        if (!log || !sameFile(*log, *m_logFile)) {
            qWarning().noquote() << "DatabaseGuard:" << DatabaseFiles::logPathOf(m_path)
                                 << "is no longer the log this application writes";
            if (!DatabaseFiles::statOf(m_path)) {
                const std::optional<QString> where = DatabaseFiles::whereHeld(m_held, m_link);
                return { where ? Kind::Moved : Kind::Deleted, where };
            }
            return { Kind::Replaced, std::nullopt };
        }
    }
    const std::optional<DatabaseFiles::LogIndex> now = index();
    bool copiedElsewhere = false;
    if (!now) {
        if (m_tornSinceMs < 0)
            m_tornSinceMs = nowMs;
        if (nowMs - m_tornSinceMs >= tornMsBeforeGivingWay && m_checkpointLock.load()) {
            qInfo().noquote() << "DatabaseGuard:" << m_path << "the log's index stays torn; giving way to its rebuild";
            dropCheckpointLock();
        }
    } else {
        m_tornSinceMs = -1;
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
    const qint64 still = stat && stat->size < m_expected.size ? shrunkStillMs : stillMs;
    if (nowMs - m_pendingSinceMs < still || m_comparing)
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
    const std::optional<DatabaseFiles::Stamp> opened = DatabaseFiles::statOfDescriptor(fd);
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
    const std::optional<DatabaseFiles::Stamp> held = stat ? std::nullopt : DatabaseFiles::statOfDescriptor(m_keeper);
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
    if (m_map.header.hasRound && index.salts == m_map.header.salts)
        return;
    // The round a round just noted takes over from, until its first commit: nothing began yet.
    if (!m_replacedSalts.isEmpty() && index.salts == m_replacedSalts)
        return;
    // The log's header is written with the round's first frame; until then no round began.
    const QByteArray header = readLog(0, DatabaseFiles::logHeaderSize);
    if (index.frames == 0 || header.mid(16, 8) != index.salts)
        return;
    // Every round this process begins is noted ahead (noteRound): another program began this one. Begun on the pages
    // the map holds (the last round wholly copied, or none), the map follows it, but vouches for none of it: a crash
    // now would leave a log that a start asks about. The guard begins a round of its own once this one is copied.
    if (!m_map.header.hasRound || m_map.header.whole) {
        qInfo().noquote() << "DatabaseGuard:" << m_path << "another program began a round of the log";
        m_map.header.hasRound = true;
        m_map.header.notedAhead = false;
        m_map.header.salts = index.salts;
        m_map.header.roundChecksum = DatabaseFiles::logHeaderChecksum(header);
        m_map.header.frames = 0;
        m_map.header.reached = 0;
        m_map.header.frameChecksum = m_map.header.roundChecksum;
        m_map.header.whole = false;
        m_map.header.cut = false;
        m_lastGoodFrames = 0;
        m_foreignRound = true;
        (void)saveMapLocked({}, quint32(m_map.pages.size()), false);
        return;
    }
    // A round began that this process's checkpoints did not lead to: the map no longer tells the file's pages.
    qInfo().noquote() << "DatabaseGuard:" << m_path << "the log began again without this application; mapping the file";
    m_foreignRound = true;
    forgetMapLocked();
}

bool DatabaseGuard::saveMapLocked(const QList<quint32>& changed, quint32 pagesBefore, bool sync)
{
    bool saved = false;
    if (m_mapFd >= 0 && !m_mapBehind) {
        saved = m_map.saveChanges(m_mapFd, changed, pagesBefore, sync);
    } else {
        // Written whole: there is none yet, or a write failed and the one on the disk is behind.
        saved = m_map.save(m_mapFile);
        if (saved) {
            if (m_mapFd >= 0)
                ::close(m_mapFd);
            m_mapFd = ::open(QFile::encodeName(m_mapFile).constData(), O_RDWR | O_CLOEXEC);
        }
    }
    if (!saved && !m_mapBehind)
        qWarning().noquote() << "DatabaseGuard:" << m_mapFile << "could not be written:" << std::strerror(errno)
                             << "; written whole once it can be";
    m_mapBehind = !saved;
    if (saved)
        m_cutOnDisk = m_map.header.cut;
    return saved;
}

void DatabaseGuard::forgetMapLocked()
{
    m_mapKnown = false;
    // A change of the file from here on, while the map is made again, cannot be told.
    m_openStat = DatabaseFiles::statOfDescriptor(m_keeper);
    startRebuild();
}

void DatabaseGuard::perform(const Action& action)
{
    if (action.leave == Kind::Ours) {
        followCutOnDisk();
        return;
    }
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

bool DatabaseGuard::workerStarted()
{
    const std::lock_guard<std::mutex> lock(m_workersMutex);
    // The last connection let go: nothing may outlive it.
    if (m_cancel.load())
        return false;
    ++m_workers;
    return true;
}

void DatabaseGuard::workerEnded(std::shared_ptr<DatabaseGuard>&& self)
{
    // The worker's share of the guard goes before it counts as done: the last connection, which waits for the count,
    // then gives the guard up whole, and a connection opened next on the same file meets none of its connections.
    DatabaseGuard* guard = self.get();
    self.reset();
    const std::lock_guard<std::mutex> lock(guard->m_workersMutex);
    if (--guard->m_workers == 0)
        guard->m_workersDone.notify_all();
}

void DatabaseGuard::startSettling()
{
    if (m_settling || !workerStarted())
        return;
    m_settling = true;
    WorkerDetail::start(WorkerLane::DatabaseFile, [self = shared_from_this()]() mutable {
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
        workerEnded(std::move(self));
    });
}

void DatabaseGuard::startCompare(const std::optional<DatabaseFiles::Stamp>& stat)
{
    if (!workerStarted())
        return;
    m_comparing = true;
    WorkerDetail::start(WorkerLane::DatabaseFile,
                        [self = shared_from_this(), stat, generation = m_generation]() mutable {
                            const Verdict verdict = self->compareWith(stat, true);
                            {
                                const QMutexLocker lock(&self->m_mutex);
                                self->m_comparing = false;
                                if (generation == self->m_generation && !self->m_cancel.load())
                                    self->m_compared = Compared { stat, verdict };
                            }
                            workerEnded(std::move(self));
                        });
}

DatabaseGuard::Verdict DatabaseGuard::compareWith(const std::optional<DatabaseFiles::Stamp>& stat, bool worker) const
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
    if (!sameStat(DatabaseFiles::statOfDescriptor(fd), stat))
        verdict = Verdict::Moving;
    const auto count = qint64((size + m_pageSize - 1) / m_pageSize);
    if (verdict == Verdict::Same && count != pages.size())
        verdict = Verdict::Different;
    QByteArray chunk;
    for (qint64 first = 0; verdict == Verdict::Same && first < count; first += chunkPages) {
        if (worker && m_cancel.load()) {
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
    if (verdict != Verdict::Unreadable && !sameStat(DatabaseFiles::statOfDescriptor(fd), stat))
        verdict = Verdict::Moving;
    if (!held)
        ::close(fd);
    return verdict;
}

void DatabaseGuard::startRebuild()
{
    if (m_rebuilding || !workerStarted())
        return;
    m_rebuilding = true;
    WorkerDetail::start(WorkerLane::DatabaseFile, [self = shared_from_this()]() mutable {
        std::optional<DatabaseMap> map;
        // A file that moves while it is read is read again once it stood still; the last connection ends the wait.
        while (!self->m_cancel.load() && !(map = self->readHeldFile(true))) {
            if (!pause(self->m_cancel, stillMs))
                break;
        }
        bool changed = false;
        if (map && !self->m_cancel.load()) {
            // Changed since the guard last knew it, with changes in the log not yet in it: whatever the new bytes are,
            // nothing can tell whether the log belongs to them.
            changed = self->changedBeforeMapped();
            if (!changed)
                self->install(std::move(*map));
        }
        {
            const QMutexLocker lock(&self->m_mutex);
            self->m_rebuilding = false;
            // The round is made the guard's own by the watch, which may wait for steps().
            self->m_ownRoundWanted = self->m_ownRoundWanted || !changed;
        }
        if (changed && DatabaseGuard::steps().tryLock()) {
            self->leaveFile(Kind::Changed, std::nullopt);
            DatabaseGuard::steps().unlock();
        } else if (changed) {
            const QMutexLocker lock(&self->m_mutex);
            self->m_changedUntold = true;
        }
        workerEnded(std::move(self));
    });
}

std::optional<DatabaseMap> DatabaseGuard::readHeldFile(bool worker) const
{
    const std::optional<DatabaseFiles::Stamp> before = DatabaseFiles::statOfDescriptor(m_keeper);
    const std::optional<DatabaseFiles::LogIndex> indexBefore = index();
    if (!before)
        return std::nullopt;
    DatabaseMap map;
    map.header.pageSize = m_pageSize;
    const auto count = qint64((before->size + m_pageSize - 1) / m_pageSize);
    map.pages.reserve(count);
    QByteArray chunk;
    for (qint64 first = 0; first < count; first += chunkPages) {
        if (worker && m_cancel.load())
            return std::nullopt;
        const qint64 n = std::min(chunkPages, count - first);
        chunk.resize(n * m_pageSize);
        if (!readAll(m_keeper, chunk.data(), chunk.size(), first * m_pageSize))
            return std::nullopt;
        for (qint64 i = 0; i < n; ++i)
            map.pages << DatabaseMap::hashPage(chunk.constData() + i * m_pageSize, m_pageSize);
    }
    const std::optional<DatabaseFiles::Stamp> after = DatabaseFiles::statOfDescriptor(m_keeper);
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
        map.header.roundChecksum = DatabaseFiles::logHeaderChecksum(logHeader);
        map.header.frameChecksum = map.header.roundChecksum;
        // Still the round a map noted ahead (the one a start read in, or one this process began): the pages are of
        // its base with some of its frames copied, which a start reads in again from its first.
        const QMutexLocker lock(&m_mutex);
        map.header.notedAhead = map.header.salts == m_notedSalts && map.header.roundChecksum == m_notedChecksum;
    }
    map.header.whole = !map.header.hasRound;
    return map;
}

void DatabaseGuard::install(DatabaseMap map)
{
    const QMutexLocker lock(&m_mutex);
    m_map = std::move(map);
    // Known even when the disk is full: the map on the disk is then behind and written whole once it can be, and
    // until then no round begins (noteRound cannot write it).
    m_mapBehind = true;
    (void)saveMapLocked({}, quint32(m_map.pages.size()), true);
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
    if (m_checkpointScheduled || !workerStarted())
        return;
    m_checkpointScheduled = true;
    WorkerDetail::start(WorkerLane::DatabaseFile, [self = shared_from_this()]() mutable {
        if (!self->m_cancel.load())
            self->checkpoint(false);
        {
            const QMutexLocker lock(&self->m_mutex);
            self->m_checkpointScheduled = false;
            // Another program's snapshot may hold frames back from a moved file: every later look tries again.
            self->m_waitingForMove = self->m_gone.load() && self->m_kind == Kind::Moved && !self->m_logSetAside;
        }
        workerEnded(std::move(self));
    });
}

void DatabaseGuard::startWatching()
{
    // A thread of the guard's own rather than a worker of the pool: it runs as long as the guard, and the application
    // waits for the pool's work before its last connection lets go (which stops this one).
    m_watch = std::thread([this] {
        bool growing = false;
        for (;;) {
            {
                std::unique_lock<std::mutex> wait(m_workersMutex);
                // The application looks at the file every few seconds; another program may fill the log much faster,
                // and while it does the log is looked at more often. Reading the index's header costs nothing, and
                // the last connection wakes the wait at once.
                m_wake.wait_for(wait, std::chrono::milliseconds(growing ? growingWatchMs : watchMs),
                                [this] { return m_cancel.load(); });
            }
            if (m_cancel.load())
                break;
            growing = watch();
        }
    });
}

void DatabaseGuard::stopWatching()
{
    {
        const std::lock_guard<std::mutex> lock(m_workersMutex);
        m_cancel.store(true);
        m_wake.notify_all();
    }
    if (m_watch.joinable())
        m_watch.join();
}

bool DatabaseGuard::watch()
{
    bool ownRound = false;
    bool changedUntold = false;
    bool growing = false;
    {
        const QMutexLocker lock(&m_mutex);
        if (m_gone.load())
            return false;
        // A map that could not be written (a full disk) is written whole as soon as it can be.
        if (m_mapBehind && m_mapKnown)
            (void)saveMapLocked({}, quint32(m_map.pages.size()), true);
        const std::optional<DatabaseFiles::LogIndex> now = index();
        const bool waiting
            = now && m_mapKnown && !m_sameElsewhere && now->frames >= m_map.header.frames + waitingFrames;
        // Grown long, the log is begun again at once: copied in while the guard holds the writer's lock, which keeps
        // another program from adding to it meanwhile, as SQLite's own checkpoint after a commit would.
        const bool restart = waiting && now->frames >= restartFrames
            && (m_restartTriedAt == 0 || now->frames >= m_restartTriedAt + restartFrames);
        if (restart)
            m_restartWanted = true;
        else if (waiting)
            scheduleCheckpoint();
        // Written since the last look: looked at again soon, as long as the writing goes on.
        growing = now && (now->salts != m_watchedSalts || now->frames != m_watchedFrames);
        if (now) {
            m_watchedSalts = now->salts;
            m_watchedFrames = now->frames;
        }
        // What other programs committed while the file is as expected came from its pages: a change found later
        // leaves out only what was committed after this look (the index was read first).
        if (now && m_mapKnown && now->salts == m_map.header.salts && !m_pendingSet && !m_comparing && !m_compared
            && sameStat(DatabaseFiles::statOf(m_path), m_expected))
            m_lastGoodFrames = std::max(m_lastGoodFrames, now->frames);
        ownRound = (m_ownRoundWanted || m_restartWanted) && m_mapKnown;
        changedUntold = m_changedUntold;
    }
    followCutOnDisk();
    if (!ownRound && !changedUntold)
        return growing;
    // A checkpoint of a worker's may hold steps() a moment: the restart waits for it rather than for the next look.
    if (!steps().tryLock(growing ? growingWatchMs * 5 : 0))
        return growing;
    if (changedUntold) {
        leaveFile(Kind::Changed, std::nullopt);
    } else {
        bool restart = false;
        {
            const QMutexLocker lock(&m_mutex);
            m_ownRoundWanted = false;
            restart = m_restartWanted;
            m_restartWanted = false;
        }
        if (!beginOwnRound(restart))
            holdLog();
    }
    steps().unlock();
    return growing;
}

// ---- Rounds of the log ---------------------------------------------------------------------------------------------

bool DatabaseGuard::noteRound(const QString& path, const QByteArray& logHeader)
{
    const std::shared_ptr<DatabaseGuard> guard = existing(path);
    return !guard || guard->noteRoundHere(logHeader);
}

bool DatabaseGuard::noteRoundHere(const QByteArray& logHeader)
{
    const QMutexLocker lock(&m_mutex);
    // A round noted whose first commit never came (a write of it failed, the log holds no frame) is wholly in the
    // pages, as beginOwnRound finds it: the next write of this process begins the next one, not only the watch.
    if (const std::optional<DatabaseFiles::LogIndex> now = index(); now && now->frames == 0 && m_mapKnown
        && m_map.header.hasRound && !m_map.header.whole && m_map.header.frames == 0)
        m_map.header.whole = true;
    QString refused;
    if (m_gone.load())
        refused = goneMessageLocked();
    else if (!m_mapKnown || !m_map.header.pagesKnown)
        refused = QStringLiteral("its map is being made");
    else if (m_map.header.hasRound && !m_map.header.whole)
        refused = QStringLiteral("the round before it is not wholly in the file, as far as the map knows");
    else if (logHeader.size() != DatabaseFiles::logHeaderSize
             || int(qFromBigEndian<quint32>(logHeader.constData() + 8)) != m_map.header.pageSize)
        refused = QStringLiteral("its page size is not the map's");
    if (!refused.isEmpty()) {
        qWarning().noquote() << "DatabaseGuard:" << m_path << "no new round of the log is begun:" << refused;
        return false;
    }
    const DatabaseMap::Header before = m_map.header;
    const QByteArray salts = logHeader.mid(16, 8);
    m_map.header.hasRound = true;
    m_map.header.notedAhead = true;
    m_map.header.salts = salts;
    m_map.header.roundChecksum = DatabaseFiles::logHeaderChecksum(logHeader);
    m_map.header.frames = 0;
    m_map.header.reached = 0;
    m_map.header.frameChecksum = m_map.header.roundChecksum;
    m_map.header.whole = false;
    // Begun while a change of the file is being told, its commits may be made from another file's pages.
    m_map.header.cut = m_pendingSet || m_comparing || m_compared.has_value();
    m_map.header.cutFrames = 0;
    // On the disk before the header it vouches for.
    const bool inPlace = m_mapFd >= 0 && !m_mapBehind;
    if (!saveMapLocked({}, quint32(m_map.pages.size()), true)) {
        m_map.header = before;
        // Written in place, a header whose sync failed is what a kill leaves: the map there would vouch for a round
        // that never begins, and not for the one the log holds. It notes the round before again (synced with the
        // whole map once the disk can be written).
        if (inPlace)
            (void)m_map.saveChanges(m_mapFd, {}, quint32(m_map.pages.size()), false);
        qWarning().noquote() << "DatabaseGuard:" << m_path << "no new round of the log is begun: its map could not be"
                             << "written";
        return false;
    }
    m_beforeNoted
        = BeforeNoted { before, m_notedSalts, m_notedChecksum, m_replacedSalts, m_foreignRound, m_lastGoodFrames };
    m_replacedSalts = before.hasRound ? before.salts : QByteArray();
    m_notedSalts = salts;
    m_notedChecksum = m_map.header.roundChecksum;
    m_foreignRound = false;
    m_lastGoodFrames = 0;
    return true;
}

void DatabaseGuard::roundNotBegun(const QString& path, const QByteArray& logHeader)
{
    if (const std::shared_ptr<DatabaseGuard> guard = existing(path))
        guard->roundNotBegunHere(logHeader);
}

void DatabaseGuard::roundNotBegunHere(const QByteArray& logHeader)
{
    const QMutexLocker lock(&m_mutex);
    const std::optional<BeforeNoted> before = std::exchange(m_beforeNoted, std::nullopt);
    // Only while the map still notes that very round, with nothing of it counted.
    if (!before || m_gone.load() || !m_mapKnown || !m_map.header.hasRound || m_map.header.salts != logHeader.mid(16, 8)
        || m_map.header.roundChecksum != DatabaseFiles::logHeaderChecksum(logHeader) || m_map.header.frames != 0)
        return;
    // The log on the disk begins with the header of the round before, and a commit of it that failed after its
    // frames were written (its sync did) reads as committed at a start: the map goes on vouching for that round, not
    // for one no frame can be of. Its pages are untouched: only the round the map notes goes back.
    DatabaseMap::Header& header = m_map.header;
    header.hasRound = before->header.hasRound;
    header.notedAhead = before->header.notedAhead;
    header.salts = before->header.salts;
    header.roundChecksum = before->header.roundChecksum;
    header.frames = before->header.frames;
    header.reached = before->header.reached;
    header.frameChecksum = before->header.frameChecksum;
    header.whole = before->header.whole;
    header.cut = before->header.cut;
    header.cutFrames = before->header.cutFrames;
    m_notedSalts = before->notedSalts;
    m_notedChecksum = before->notedChecksum;
    m_replacedSalts = before->replacedSalts;
    m_foreignRound = before->foreignRound;
    m_lastGoodFrames = before->lastGoodFrames;
    (void)saveMapLocked({}, quint32(m_map.pages.size()), true);
}

bool DatabaseGuard::roundNotedLocked(const DatabaseFiles::LogIndex& index) const
{
    return m_map.header.hasRound && m_map.header.notedAhead && index.salts == m_map.header.salts;
}

void DatabaseGuard::holdLog()
{
    if (m_holding || !m_holdConnection)
        return;
    const std::optional<DatabaseFiles::LogIndex> now = index();
    // A reader begun while every frame is copied takes SQLite's read lock 0, which keeps no round from beginning.
    if (!now || now->copied >= now->frames)
        return;
    m_holding = execOn(m_holdConnection, "BEGIN; SELECT count(*) FROM sqlite_master;");
    if (!m_holding)
        execOn(m_holdConnection, "ROLLBACK;");
}

void DatabaseGuard::letGoOfLog()
{
    if (!m_holding)
        return;
    execOn(m_holdConnection, "COMMIT;");
    m_holding = false;
}

void DatabaseGuard::refreshHold()
{
    const std::optional<DatabaseFiles::LogIndex> now = index();
    // With every frame copied, nothing waits behind the reader, and one begun now would keep nothing.
    if (m_holding && now && now->copied < now->frames) {
        letGoOfLog();
        holdLog();
    } else if (!m_holding) {
        holdLog();
    }
}

bool DatabaseGuard::beginOwnRound(bool restart)
{
    bool attempt = true;
    {
        const QMutexLocker lock(&m_mutex);
        if (m_gone.load() || m_sameElsewhere)
            return false;
        const std::optional<DatabaseFiles::LogIndex> now = index();
        if (!now)
            return false;
        // A round noted ahead whose frames wait to be copied goes on, unless it grew long; the reader keeps anyone else
        // from beginning one.
        if (!restart && now->frames > 0 && now->copied < now->frames && roundNotedLocked(*now))
            return true;
        // No round can be noted while the map is not known or cannot be written.
        attempt = m_mapKnown && !m_mapBehind;
    }
    // Whether the map holds every frame of the log, which a round begins from.
    const auto mapWhole = [this](const DatabaseFiles::LogIndex& log) {
        const QMutexLocker lock(&m_mutex);
        // A round noted whose first commit never came (its header may be written; the log holds no frame now, of it
        // or of a round after it) is wholly in the pages.
        if (log.frames == 0 && m_map.header.hasRound && m_map.header.frames == 0)
            m_map.header.whole = true;
        return log.frames == 0 ? !m_map.header.hasRound || m_map.header.whole
                               : m_map.header.hasRound && m_map.header.salts == log.salts && m_map.header.whole
                && m_map.header.frames >= log.frames;
    };
    // The writer's lock, taken at the moment it is free and kept by the lock connection through what follows: another
    // program that commits without a pause would win it over SQLite's own waits every time.
    const bool locked = attempt && (m_writersBlocked || lockWriters(ownWriteWaitMs));
    bool written = false;
    // The write was refused by the disk (full, an I/O error), not kept waiting by another writer.
    bool refused = false;
    if (locked) {
        std::optional<DatabaseFiles::LogIndex> now = index();
        if (now && (now->copied < now->frames || !mapWhole(*now))) {
            // Copied in while nobody can add to it.
            m_inOwnRound = true;
            const Checkpointed copied = checkpoint(true);
            m_inOwnRound = false;
            now = copied == Checkpointed::Done ? index() : std::nullopt;
        }
        if (now && now->copied >= now->frames && mapWhole(*now)) {
            // The write changes nothing but the file's change counter. With the reader gone, it begins the log again
            // (SQLite's read locks 1-4 free), or adds to it (another program's reader holds one); its header goes
            // through noteRound first.
            sqlite3* writer = m_lockConnection;
            const bool opened = execOn(writer, "BEGIN IMMEDIATE;");
            const std::optional<qint64> version = opened ? intOf(writer, "PRAGMA user_version;") : std::nullopt;
            letGoOfLog();
            // A round the map did not note takes the write as one more commit of its own when a reader keeps the log
            // from beginning again (a reader that began before every frame was copied, the connections of a start
            // among them, holds one of read locks 1-4): a crash would then leave a commit of this process that no
            // start reads in. It is not made; the watch tries again once those readers are done. A reader that
            // begins from here on takes read lock 0, which keeps nobody from beginning the log again.
            const bool appendsToForeign = version && now->frames > 0 && [this, &now] {
                const QMutexLocker lock(&m_mutex);
                return !roundNotedLocked(*now);
            }() && !readersLetGo();
            written = version && !appendsToForeign
                && execOn(writer, QStringLiteral("PRAGMA user_version = %1;").arg(*version).toUtf8().constData())
                && execOn(writer, "COMMIT;");
            if (!written) {
                const int code = sqlite3_errcode(writer) & 0xff;
                refused = opened && !appendsToForeign && code != SQLITE_BUSY && code != SQLITE_LOCKED;
                execOn(writer, "ROLLBACK;");
            }
        }
    }
    holdLog();
    bool noted = false;
    bool mapBehind = false;
    // The reader keeps anyone from beginning a round, not from adding to the one that runs.
    bool heldRoundGoesOn = false;
    {
        const QMutexLocker lock(&m_mutex);
        mapBehind = m_mapBehind;
        const std::optional<DatabaseFiles::LogIndex> now = index();
        noted = written && now && roundNotedLocked(*now);
        const bool begun = noted && now->frames < restartFrames;
        m_restartTriedAt = begun || !now ? 0 : now->frames;
        heldRoundGoesOn = m_holding && (!mapBehind || (now && roundNotedLocked(*now)));
        if (!noted && !heldRoundGoesOn)
            m_ownRoundWanted = true;
    }
    // Nothing keeps another program from beginning a round now (the log is empty or wholly copied, and the reader
    // cannot hold it). While the map can be written, this process's own rounds are noted as they begin, and one begun
    // by another program only makes a start ask after a crash; the watch tries again. When the map cannot be written
    // (a full disk), or the disk refused the round's first write after the map noted it, no round could be begun
    // that the map vouches for: until the guard begins one, nobody writes. Nor into a round the map does not vouch
    // for (another program's, left beside the file) that the reader holds while the map cannot be written: its
    // commits would make a start ask after a crash until the disk has room again.
    if (noted || heldRoundGoesOn || (!mapBehind && !refused)) {
        if (locked)
            unlockWriters();
    } else {
        blockWriters();
    }
    return noted;
}

bool DatabaseGuard::readersLetGo()
{
    sqlite3_file* file = m_lockFile;
    if (!file
        || file->pMethods->xShmLock(file, firstReaderLock, readerLocks, SQLITE_SHM_LOCK | SQLITE_SHM_EXCLUSIVE)
            != SQLITE_OK)
        return false;
    file->pMethods->xShmLock(file, firstReaderLock, readerLocks, SQLITE_SHM_UNLOCK | SQLITE_SHM_EXCLUSIVE);
    return true;
}

bool DatabaseGuard::lockWriters(int waitMs)
{
    sqlite3_file* file = m_lockFile;
    if (!file)
        return false;
    for (const qint64 until = steadyMs() + waitMs;;) {
        if (file->pMethods->xShmLock(file, writerLock, 1, SQLITE_SHM_LOCK | SQLITE_SHM_EXCLUSIVE) == SQLITE_OK) {
            HeldFileVfs::keepLock(file, writerLock, true);
            return true;
        }
        if (steadyMs() >= until)
            return false;
        // Another writer lets go between its transactions for a few microseconds only.
        std::this_thread::yield();
    }
}

void DatabaseGuard::followCutOnDisk()
{
    const auto wanted = [this] {
        const QMutexLocker lock(&m_mutex);
        // While a change is told, the cut is as it should be; the connections of this process wait meanwhile.
        return m_cutOnDisk && !m_gone.load() && !m_pendingSet && !m_comparing && !m_compared;
    };
    if (wanted() == m_blockedForCut.load() || !steps().tryLock())
        return;
    if (const bool cut = wanted(); cut && !m_writersBlocked) {
        blockWriters();
        m_blockedForCut = m_writersBlocked;
    } else if (!cut && m_blockedForCut.load()) {
        unlockWriters();
    }
    steps().unlock();
}

void DatabaseGuard::unlockWriters()
{
    m_writersBlocked = false;
    m_blockedForCut = false;
    if (sqlite3_file* file = m_lockFile) {
        HeldFileVfs::keepLock(file, writerLock, false);
        file->pMethods->xShmLock(file, writerLock, 1, SQLITE_SHM_UNLOCK | SQLITE_SHM_EXCLUSIVE);
    }
    const QMutexLocker lock(&m_mutex);
    m_writersStopped = false;
}

void DatabaseGuard::blockWriters()
{
    if (!m_writersBlocked && !lockWriters(0))
        return;
    // Held from now on for whatever asked last.
    m_blockedForCut = false;
    if (!m_writersBlocked)
        qWarning().noquote() << "DatabaseGuard:" << m_path
                             << "no round of the log can begin just now; nothing is written until one does";
    m_writersBlocked = true;
    const QMutexLocker lock(&m_mutex);
    m_writersStopped = true;
}

void DatabaseGuard::unblockWriters()
{
    if (m_writersBlocked)
        unlockWriters();
}

bool DatabaseGuard::copyHeldLog(const QString& to, QString& error) const
{
    sqlite3_file* log = m_lockLog;
    sqlite3_int64 size = 0;
    if (!log || log->pMethods->xFileSize(log, &size) != SQLITE_OK || size <= DatabaseFiles::logHeaderSize)
        return false;
    QByteArray bytes(qsizetype(size), '\0');
    if (log->pMethods->xRead(log, bytes.data(), int(size), 0) != SQLITE_OK) {
        error = QStringLiteral("the log could not be read");
        return false;
    }
    return DatabaseFiles::writeFile(to, bytes, error);
}

// ---- The index, the log and the lock -------------------------------------------------------------------------------

const uchar* DatabaseGuard::indexRegion(int region) const
{
    sqlite3_file* file = m_lockFile;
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
    sqlite3_file* log = m_lockLog;
    QByteArray bytes(size, '\0');
    if (!log || log->pMethods->xRead(log, bytes.data(), size, offset) != SQLITE_OK)
        return {};
    return bytes;
}

bool DatabaseGuard::takeCheckpointLock()
{
    sqlite3_file* file = m_lockFile;
    const bool taken = file && file->pMethods->iVersion >= 2
        && file->pMethods->xShmLock(file, checkpointerLock, 1, SQLITE_SHM_LOCK | SQLITE_SHM_EXCLUSIVE) == SQLITE_OK;
    // Kept through the checkpoints run on this connection, which would otherwise let go of it as they end.
    if (taken)
        HeldFileVfs::keepLock(file, checkpointerLock, true);
    m_checkpointLock.store(taken);
    return taken;
}

void DatabaseGuard::dropCheckpointLock()
{
    if (!m_checkpointLock.exchange(false))
        return;
    if (sqlite3_file* file = m_lockFile) {
        HeldFileVfs::keepLock(file, checkpointerLock, false);
        file->pMethods->xShmLock(file, checkpointerLock, 1, SQLITE_SHM_UNLOCK | SQLITE_SHM_EXCLUSIVE);
    }
}

// ---- Checkpoints ---------------------------------------------------------------------------------------------------

DatabaseGuard::Checkpointed DatabaseGuard::checkpoint(bool wait)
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
    if (m_gone.load())
        keepOwed(false);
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
    bool nothingNew = false;
    {
        const QMutexLocker lock(&m_mutex);
        followRoundLocked(*before);
        if (!m_mapKnown || before->salts != m_map.header.salts)
            return Checkpointed::Later;
        // Frames the pages already hold may still wait to be copied as far as SQLite knows: an index built again
        // (after a crash of a process that was making it) counts none copied. Copied again, they change nothing, and
        // only then can a round begin.
        nothingNew = before->frames <= m_map.header.frames && before->copied >= before->frames;
    }
    if (!nothingNew) {
        // The reader that keeps other programs from beginning a round is begun again at the log's end, so that
        // everything up to there can be copied.
        refreshHold();
        // Run on the connection that holds the checkpoint lock, which it keeps as the checkpoint ends: no other
        // program gets it in between (a RESTART or TRUNCATE checkpoint of one would then hold the writer's lock while
        // it waited for the guard's reader). Held by another program just now, it copies the log itself.
        if (!m_checkpointLock.load() && !takeCheckpointLock())
            return Checkpointed::Later;
        int logged = 0;
        int copied = 0;
        const int code
            = sqlite3_wal_checkpoint_v2(m_lockConnection, "main", SQLITE_CHECKPOINT_PASSIVE, &logged, &copied);
        // Read while no writer is halfway through the index's header: what the checkpoint wrote must be learned now,
        // or the next look would take the file's new time for another program's change.
        std::optional<DatabaseFiles::LogIndex> after = index();
        for (int tries = 0; !after && tries < indexTries; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            after = index();
        }
        // A checkpoint that failed (a full disk, an I/O error) wrote some of the pages it set out to copy.
        const bool failed = code != SQLITE_OK && code != SQLITE_BUSY;
        const Learned learned = after && after->salts == before->salts ? learnCopied(*after, failed) : Learned::Unknown;
        if (learned == Learned::Foreign) {
            qWarning().noquote() << "DatabaseGuard:" << m_path
                                 << "holds other bytes than the checkpoint wrote: another file was put in its place";
            leaveFile(Kind::Replaced, std::nullopt);
            return Checkpointed::Failed;
        }
        if (learned == Learned::Unknown) {
            const QMutexLocker lock(&m_mutex);
            forgetMapLocked();
        }
        if (failed) {
            if (moving)
                finishMove();
            return Checkpointed::Failed;
        }
    }
    if (moving) {
        finishMove();
        return Checkpointed::Done;
    }
    // Wholly copied, a log grown long or begun by another program starts again with a round of the guard's own.
    bool again = false;
    {
        const QMutexLocker lock(&m_mutex);
        const std::optional<DatabaseFiles::LogIndex> now = index();
        // A try that met another program's reader added one frame and begun no round: tried again only once the log
        // grew as long again.
        const bool longLog = now && now->frames >= restartFrames
            && (m_restartTriedAt == 0 || now->frames >= m_restartTriedAt + restartFrames);
        const bool full = now && now->frames > 0 && now->copied >= now->frames;
        // Never as the last connection lets go: the log is copied in whole then, and deleted.
        again = !m_inOwnRound && !m_cancel.load() && m_mapKnown && (longLog || (full && !roundNotedLocked(*now)));
    }
    if (again)
        (void)beginOwnRound(true);
    return Checkpointed::Done;
}

DatabaseGuard::Learned DatabaseGuard::learnCopied(const DatabaseFiles::LogIndex& index, bool failed)
{
    quint32 from = 0;
    QList<quint64> before;
    {
        const QMutexLocker lock(&m_mutex);
        from = m_map.header.frames;
        before = m_map.pages;
    }
    // What the checkpoint copied, all of it; or, when it failed (a full disk, an I/O error), what it set out to copy,
    // of which it may have written any part.
    const quint32 target = failed ? std::max(index.attempted, index.copied) : index.copied;
    const auto pageOf = [this](quint32 frame) -> std::optional<quint32> {
        const auto [region, offset] = DatabaseFiles::framePageEntry(frame);
        const uchar* mapped = indexRegion(region);
        return mapped ? std::optional<quint32>(DatabaseFiles::indexedPage(mapped, offset)) : std::nullopt;
    };
    QHash<quint32, quint32> newest;
    for (quint32 frame = from + 1; frame <= target && frame <= index.frames; ++frame) {
        const std::optional<quint32> page = pageOf(frame);
        if (!page)
            return Learned::Unknown;
        newest.insert(*page, frame);
    }
    // A checkpoint copies a page only when its newest frame in the log is among those it copies: a page written again
    // after them keeps what it held.
    QSet<quint32> writtenAgain;
    for (quint32 frame = target + 1; frame <= index.frames; ++frame) {
        const std::optional<quint32> page = pageOf(frame);
        if (!page)
            return Learned::Unknown;
        writtenAgain.insert(*page);
    }
    // Nor does it write a page past the database's size at the end of its snapshot (a VACUUM, a DELETE that freed
    // pages, a restore of a smaller database), and with every frame copied it cuts the file there: that size is the
    // one after one of the transactions from `target` on.
    quint32 smallest = index.pages;
    for (quint32 frame = std::max<quint32>(target, 1); frame <= index.frames; ++frame) {
        const QByteArray header
            = readLog(DatabaseFiles::frameOffset(frame, m_pageSize), DatabaseFiles::frameHeaderSize);
        if (header.mid(8, 8) != index.salts)
            return Learned::Unknown;
        if (const quint32 size = qFromBigEndian<quint32>(header.constData() + 4); size != 0)
            smallest = std::min(smallest, size);
    }
    const std::optional<DatabaseFiles::Stamp> stat = DatabaseFiles::statOfDescriptor(m_keeper);
    if (!stat)
        return Learned::Unknown;
    const auto filePages = quint32((stat->size + m_pageSize - 1) / m_pageSize);
    // A checkpoint that copied nothing past the map wrote no page the map does not hold, and changed the file's size at
    // most by cutting it to the database's size, having copied every frame: a file of another size then is another
    // program's doing, such as a copy written over it in place and not yet whole, which the look tells by its pages
    // once it stands still.
    if (target <= from && (filePages == quint32(before.size()) || (!failed && filePages != index.pages)))
        return Learned::Nothing;
    if (filePages < quint32(before.size()) && filePages < smallest)
        return Learned::Foreign;
    const quint64 zeros = DatabaseMap::zeroPageHash(m_pageSize);
    QHash<quint32, quint64> hashes;
    QByteArray page(m_pageSize, '\0');
    const auto held = [&](quint32 number) -> std::optional<quint64> {
        if (!readAll(m_keeper, page.data(), m_pageSize, qint64(number - 1) * m_pageSize))
            return std::nullopt;
        return DatabaseMap::hashPage(page.constData(), page.size());
    };
    for (auto it = newest.cbegin(); it != newest.cend(); ++it) {
        const std::optional<QByteArray> logged = DatabaseFiles::framePage(
            readLog(DatabaseFiles::frameOffset(it.value(), m_pageSize), DatabaseFiles::frameHeaderSize + m_pageSize),
            index.salts, it.key());
        const std::optional<quint64> now = held(it.key());
        if (!logged || !now)
            return Learned::Unknown;
        const quint64 was = it.key() <= quint32(before.size()) ? before[int(it.key()) - 1] : zeros;
        if (*now == DatabaseMap::hashPage(logged->constData(), logged->size()))
            hashes.insert(it.key(), *now);
        else if (*now == was && (failed || writtenAgain.contains(it.key()) || it.key() > smallest))
            continue;
        else if (it.key() > smallest && it.key() > filePages)
            continue;
        else
            return Learned::Foreign;
    }
    // A file this small is read whole: every page the checkpoint did not write is still as the map holds it. One
    // written over in place between the look before the checkpoint and its writes (an older copy put in place by `cp`)
    // took the log's pages, and only its other pages tell.
    if (qint64(filePages) * m_pageSize <= smallFileBytes) {
        for (quint32 number = 1; number <= std::min(filePages, quint32(before.size())); ++number) {
            if (newest.contains(number))
                continue;
            const std::optional<quint64> now = held(number);
            if (!now)
                return Learned::Unknown;
            if (*now != before[int(number) - 1])
                return Learned::Foreign;
        }
    }
    // Pages past the map's end that no frame wrote: the checkpoint grew the file for what it was to copy, and they read
    // as zeros.
    for (quint32 number = quint32(before.size()) + 1; number <= filePages; ++number) {
        if (hashes.contains(number))
            continue;
        const std::optional<quint64> now = held(number);
        if (!now)
            return Learned::Unknown;
        if (*now != zeros)
            return Learned::Foreign;
        hashes.insert(number, zeros);
    }
    QByteArray lastHeader;
    if (!failed && target > from) {
        lastHeader = readLog(DatabaseFiles::frameOffset(target, m_pageSize), DatabaseFiles::frameHeaderSize);
        if (lastHeader.mid(8, 8) != index.salts)
            return Learned::Unknown;
    }

    const QMutexLocker lock(&m_mutex);
    const auto pagesBefore = quint32(m_map.pages.size());
    QList<quint32> changed;
    for (auto it = hashes.cbegin(); it != hashes.cend(); ++it) {
        while (quint32(m_map.pages.size()) < it.key())
            m_map.pages << zeros;
        m_map.pages[int(it.key()) - 1] = it.value();
        changed << it.key();
    }
    // The file as it is now: cut by a checkpoint that copied every frame of its snapshot, grown for what it copies.
    m_map.pages.resize(filePages);
    if (!failed && target > from) {
        m_map.header.frames = target;
        m_map.header.frameChecksum = DatabaseFiles::frameChecksum(lastHeader);
    }
    if (!hashes.isEmpty())
        m_map.header.reached = std::max(m_map.header.reached, std::min(target, index.frames));
    const bool whole = !failed && m_map.header.frames == index.frames;
    m_map.header.whole = whole;
    m_map.header.stat = *stat;
    m_map.header.racy = racy(*stat);
    m_expected = *stat;
    m_lastGoodFrames = std::max(m_lastGoodFrames, m_map.header.frames);
    // Synced when the log may start again next: the map must not fall behind the round that follows on the disk.
    (void)saveMapLocked(changed, pagesBefore, whole);
    return hashes.isEmpty() && target <= from ? Learned::Nothing : Learned::Learned;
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
        m_changedUntold = false;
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
    if (kind == Kind::Changed) {
        // Nothing tells whether the file is still this database: the log stays where it is, beside it, and the
        // checkpoint lock with this process, for the next start to look at both.
        qWarning().noquote() << "DatabaseGuard:" << goneMessage();
        return;
    }
    // Everything kept shares one tag: the log, the map, and the file they were written for.
    const QString tag = DatabaseFiles::setAsideTag(m_path);
    QStringList kept;
    bool logKept = false;
    for (const DatabaseFiles::Moved& file : DatabaseFiles::setAside(m_path, true, tag)) {
        kept << file.to;
        logKept = logKept || file.from == DatabaseFiles::logPathOf(m_path);
    }
    if (!logKept) {
        // The log's name at the path is no longer ours (unpacked over, deleted): what it holds is written out from the
        // one SQLite holds open.
        const QString to = DatabaseFiles::keptName(m_path, QStringLiteral("-wal"), tag);
        QString error;
        if (copyHeldLog(to, error)) {
            kept << to;
            // A log that could not be renamed stays at the path: another program that opened the file there (once
            // this process let go) would read it into another file's pages.
            (void)DatabaseFiles::disownLog(m_path);
        } else if (!error.isEmpty()) {
            qWarning().noquote() << "DatabaseGuard: the log of" << m_path << "could not be kept:" << error
                                 << "; tried again at every look and as Pavonet lets the file go";
            const QMutexLocker lock(&m_mutex);
            m_logOwed = to;
        }
    }
    // The file they were written for, when it is still whole somewhere: moved away by another one renamed over it, or
    // deleted. One written over in place holds the other bytes now.
    const std::optional<DatabaseFiles::Stamp> atPath = DatabaseFiles::statOf(m_path);
    if (!atPath || !sameFile(*atPath, m_held)) {
        const QString to = DatabaseFiles::keptName(m_path, QString(), tag);
        const std::optional<DatabaseFiles::Stamp> linked
            = m_link.isEmpty() ? std::nullopt : DatabaseFiles::statOf(m_link);
        QString error;
        bool fileKept = false;
        if (linked && sameFile(*linked, m_held) && DatabaseFiles::renameFile(m_link, to, error)) {
            fileKept = true;
            m_link.clear();
        } else {
            fileKept = DatabaseFiles::copyFile(QStringLiteral("/proc/self/fd/%1").arg(m_keeper), to, error);
        }
        if (fileKept) {
            kept << to;
        } else {
            qWarning().noquote() << "DatabaseGuard: the file" << m_path << "was written for could not be kept:" << error
                                 << "; tried again at every look and as Pavonet lets the file go";
            const QMutexLocker lock(&m_mutex);
            m_fileOwed = to;
        }
    }
    const QMutexLocker lock(&m_mutex);
    const QString map = DatabaseFiles::keptName(m_path, QStringLiteral("-map"), tag);
    if (m_map.save(map))
        kept << map;
    else
        qWarning().noquote() << "DatabaseGuard: the map of the log set aside could not be kept";
    m_setAside = kept;
    m_logSetAside = true;
    qWarning().noquote() << "DatabaseGuard:" << m_path << "was" << (kind == Kind::Deleted ? "deleted" : "replaced")
                         << "; kept as" << m_setAside.join(QStringLiteral(", "));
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
