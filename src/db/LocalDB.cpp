#include "db/LocalDB.h"

#include "base/AppPaths.h"
#include "base/PrivateFiles.h"
#include "db/DatabaseIdentity.h"
#include "db/KeptWrites.h"
#include "db/LocalDBSchema.h"
#include "db/SqlWordTest.h"
#include "db/WorkspaceRow.h"
#include "db/WorkspaceSelection.h"
#include "platform/ChildProcess.h"

#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QRandomGenerator>
#include <QRecursiveMutex>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {
// Collisions of the time-and-random ids are rare; a handful of draws rules them out in practice.
constexpr int maxIdDraws = 8;
// Enough of a failed read's SQL to find it in the code.
constexpr int loggedSqlWords = 8;
// SQLite's own threshold for copying the log back into the file after a commit, in frames.
constexpr int autoCheckpointFrames = 1000;

// The paths whose file some connection of this process saw deleted or replaced, kept while any connection to the
// path is open: a worker's connection opened afterwards holds the file now at the path, yet writes nothing either.
// With them, what the process's connections together saw of the file: each looks between its own writes and
// checkpoints, and every look keeps the others' up to date.
struct GonePaths
{
    struct Path
    {
        int connections = 0;
        bool gone = false;
        QStringList setAside;
        std::optional<QString> movedTo;
        std::optional<DatabaseIdentity> identity;
    };
    QMutex mutex;
    QHash<QString, Path> paths;
};

GonePaths& gonePaths()
{
    static GonePaths paths;
    return paths;
}

// Held by a look and the checkpoint that follows it, and while the log is set aside: no connection of this process
// copies the log into a file another look found gone, nor into one that came in after its own look. Taken before the
// paths' lock.
QRecursiveMutex& fileSteps()
{
    static QRecursiveMutex steps;
    return steps;
}

void countConnection(const QString& path, int change)
{
    GonePaths& gone = gonePaths();
    const QMutexLocker lock(&gone.mutex);
    GonePaths::Path& entry = gone.paths[path];
    entry.connections += change;
    if (entry.connections <= 0)
        gone.paths.remove(path);
}

// A connection of this process has the file open: a log beside it is that connection's, and reading the file through
// a descriptor of its own would drop that connection's locks (see DatabaseFiles::stamp).
bool openHere(const QString& path)
{
    GonePaths& gone = gonePaths();
    const QMutexLocker lock(&gone.mutex);
    return gone.paths.value(path).connections > 0;
}

bool stillOurFile(const QString& path, const DatabaseIdentity::Access& access)
{
    GonePaths& gone = gonePaths();
    const QMutexLocker lock(&gone.mutex);
    GonePaths::Path& entry = gone.paths[path];
    if (!entry.identity)
        entry.identity.emplace(path);
    return entry.identity->stillOurs(access);
}

bool goneHere(const QString& path)
{
    GonePaths& gone = gonePaths();
    const QMutexLocker lock(&gone.mutex);
    const auto found = gone.paths.constFind(path);
    return found != gone.paths.cend() && found->gone;
}

// The first connection to see it sets the log aside, under the lock: no connection of ours opens a new log at the
// path before it knows the file is gone. Before that, the programs this process started that hold the file are
// stopped, so that none writes its log into the file or the file now at the path afterwards; and a file moved away
// whole gets every commit of the log, so that putting it back brings them all back.
void markGone(const QString& path, sqlite3* db, bool setAside, bool moved)
{
    const QMutexLocker step(&fileSteps());
    GonePaths& gone = gonePaths();
    const QMutexLocker lock(&gone.mutex);
    GonePaths::Path& entry = gone.paths[path];
    if (entry.gone)
        return;
    entry.gone = true;
    if (!setAside)
        return;
    const std::optional<QPair<quint64, quint64>> file
        = entry.identity ? entry.identity->fileLastSeen() : std::optional<QPair<quint64, quint64>>();
    QSet<QPair<quint64, quint64>> held = DatabaseFiles::logHeldHere(path);
    if (file)
        held.insert(*file);
    if (const QList<qint64> stopped = ChildProcess::killDescendantsHolding(held); !stopped.isEmpty())
        qWarning().noquote() << "LocalDB:" << path << "is gone; stopped" << stopped.size()
                             << "program(s) this application started that held it";
    if (const std::optional<QString> where = moved && file ? DatabaseFiles::whereHeld(*file) : std::nullopt) {
        int logged = 0;
        int copied = 0;
        const int code = sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_FULL, &logged, &copied);
        if (code == SQLITE_OK && copied == logged)
            entry.movedTo = where;
        else
            qWarning().noquote() << "LocalDB:" << path << "was moved to" << *where
                                 << "; copying the log into it failed:" << sqlite3_errstr(code);
    }
    for (const DatabaseFiles::Moved& kept : DatabaseFiles::setAside(path, true))
        entry.setAside << kept.to;
    qWarning().noquote() << "LocalDB:" << path << "was deleted, moved or replaced; its log was set aside as"
                         << entry.setAside.join(QStringLiteral(", "));
}

QStringList setAsideFilesOf(const QString& path)
{
    GonePaths& gone = gonePaths();
    const QMutexLocker lock(&gone.mutex);
    return gone.paths.value(path).setAside;
}

std::optional<QString> movedToOf(const QString& path)
{
    GonePaths& gone = gonePaths();
    const QMutexLocker lock(&gone.mutex);
    return gone.paths.value(path).movedTo;
}

// How a look reads the file, its log and the log's index through the connection's own handles.
DatabaseIdentity::Access accessThrough(sqlite3* db, bool walMode)
{
    // Through SQLite's own descriptors and mapping: see DatabaseFiles::stamp.
    sqlite3_file* file = nullptr;
    sqlite3_file* log = nullptr;
    if (db)
        sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file);
    // Before the connection first reads, the log is not open: this names the rollback journal, closed in WAL mode.
    if (db && walMode)
        sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log);
    const auto reader = [](sqlite3_file* from, bool zerosPastEnd) {
        return [from, zerosPastEnd](qint64 offset, int size) {
            if (!from || !from->pMethods)
                return QByteArray();
            QByteArray bytes(size, '\0');
            const int code = from->pMethods->xRead(from, bytes.data(), size, offset);
            return code == SQLITE_OK || (zerosPastEnd && code == SQLITE_IOERR_SHORT_READ) ? bytes : QByteArray();
        };
    };
    DatabaseIdentity::Access access;
    access.logged = walMode;
    access.readFile = reader(file, true);
    access.readLog = reader(log, false);
    const bool indexOpen = log && log->pMethods && file && file->pMethods && file->pMethods->iVersion >= 2;
    access.indexRegion = [file, indexOpen](int region) -> const uchar* {
        // Never made larger here: an index that does not reach the region has no frames there.
        volatile void* mapped = nullptr;
        if (!indexOpen
            || file->pMethods->xShmMap(file, region, DatabaseFiles::indexRegionSize, 0, &mapped) != SQLITE_OK)
            return nullptr;
        return static_cast<const uchar*>(const_cast<void*>(mapped));
    };
    return access;
}

QString firstWords(const QString& sql)
{
    const QStringList words = sql.simplified().split(QLatin1Char(' '));
    QString start = words.mid(0, loggedSqlWords).join(QLatin1Char(' '));
    if (words.size() > loggedSqlWords)
        start += QStringLiteral(" \u2026");
    return start;
}
} // namespace

bool LocalDB::WriteResult::ok() const
{
    return code == SQLITE_ROW || code == SQLITE_DONE;
}

bool LocalDB::WriteResult::primaryKeyConflict() const
{
    return code == SQLITE_CONSTRAINT_PRIMARYKEY;
}

QString LocalDB::defaultPath()
{
    return AppPaths::dataFile(QStringLiteral("qorvlocal.db"));
}

LocalDB::LocalDB(const QString& path, Schema schema, Threads threads, Missing missing)
    : m_path(path)
{
    const bool onDisk = !path.isEmpty() && !path.startsWith(QLatin1Char(':'));
    const bool ownFile = schema == Schema::Apply && onDisk;
    QList<DatabaseFiles::Moved> setAside;
    bool checkThroughLog = false;
    if (ownFile) {
        // Before SQLite reads it: a log it would copy into this file, or delete with an empty one.
        if (!openHere(path)) {
            const DatabaseFiles::LogBeside log = DatabaseFiles::logBeforeOpen(path);
            if (log == DatabaseFiles::LogBeside::Foreign)
                setAside = DatabaseFiles::setAside(path, false);
            checkThroughLog = log == DatabaseFiles::LogBeside::NotShown;
        }
        // The file holds every message: this user's alone. SQLite gives the -wal and -shm files it creates the mode
        // of the database file; ones left over from an older run are restricted here too.
        PrivateFiles::createFile(path);
        for (const QString& file : { path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm") })
            PrivateFiles::restrictFile(file);
    }
    const int flags = SQLITE_OPEN_READWRITE | (missing == Missing::Create ? SQLITE_OPEN_CREATE : 0)
        | (threads == Threads::One ? SQLITE_OPEN_NOMUTEX : 0);
    bool opened = openConnection(flags);
    // A log a crash left beside a file that cannot be shown to be the one it was written for (a backup put back, a
    // round of the log never noted): read through it, before anything copies it in, the whole file must pass a check.
    // One that fails while the file alone passes is kept aside; a file no better without it keeps its log.
    if (opened && checkThroughLog) {
        qInfo().noquote() << "LocalDB.open: checking" << path << "through the log a crash left beside it";
        if (!passesIntegrityCheck()) {
            closeConnection();
            setAside = DatabaseFiles::setAside(path, false);
            opened = openConnection(flags);
            if (!opened || !passesIntegrityCheck()) {
                closeConnection();
                DatabaseFiles::putBack(setAside);
                setAside.clear();
                opened = openConnection(flags);
            }
        }
    }
    if (!setAside.isEmpty()) {
        QStringList names;
        for (const DatabaseFiles::Moved& file : std::as_const(setAside))
            names << file.to;
        m_openNotice = QStringLiteral("Pavonet opened the database %1 without the recent changes found beside it: "
                                      "they were left by another database file that had been at this place, and "
                                      "would have damaged this one. They were kept as %2.")
                           .arg(path, names.join(QStringLiteral(" and ")));
        qWarning().noquote() << "LocalDB.open:" << *m_openNotice;
    }
    m_workspaces = std::make_unique<WorkspaceSelection>(*this, opened && schema == Schema::Apply);
    if (!opened)
        return;
    if (!exec(QStringLiteral("PRAGMA foreign_keys=ON;")))
        logFailure("LocalDB.open", failure(QStringLiteral("Enforcing foreign keys")).message);
    if (schema == Schema::Apply) {
        const Result<void> applied = applySchema();
        if (!applied.ok() && !m_openError)
            m_openError = applied.error();
    }
    if (m_openError)
        qWarning().noquote() << "LocalDB.open:" << *m_openError;
    if (onDisk) {
        m_onDisk = true;
        countConnection(m_path, 1);
        // The first look tells what the file is for the looks that follow, or finds it gone already.
        fileGone();
    }
}

bool LocalDB::openConnection(int flags)
{
    m_openError.reset();
    const auto openFailure
        = [this](const QString& why) { return QStringLiteral("Opening the database %1 failed: %2").arg(m_path, why); };
    if (const int code = sqlite3_open_v2(QFile::encodeName(m_path).constData(), &m_db, flags, nullptr);
        code != SQLITE_OK) {
        qWarning().noquote() << "LocalDB: failed to open" << m_path;
        m_openError = openFailure(QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code)));
        return false;
    }
    m_open = true;
    // Extended codes tell a primary-key conflict from other constraint failures.
    sqlite3_extended_result_codes(m_db, 1);
    SqlWordTest::install(m_db);
    // Before any statement: the first one can meet another connection's lock (a writer, or one recovering the log).
    sqlite3_busy_handler(m_db, &LocalDB::onBusy, this);
    // The first statement that reads the file: a file that is not a database fails here. The connection still
    // answers every call afterwards, with what the file gives.
    if (!exec(QStringLiteral("PRAGMA journal_mode=WAL;")))
        m_openError = openFailure(m_lastError);
    m_walMode = !m_openError && scalar(QStringLiteral("PRAGMA journal_mode;")) == QStringLiteral("wal");
    // In place of SQLite's own checkpoint after a commit, which would not look at the file first.
    sqlite3_wal_hook(m_db, &LocalDB::onCommitted, this);
    return true;
}

void LocalDB::closeConnection()
{
    // The last connection to close copies the log into the file: never a log this connection is about to set aside.
    if (m_db)
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(m_db);
    m_db = nullptr;
    m_open = false;
}

bool LocalDB::passesIntegrityCheck()
{
    // Stops at the first fault: a file that has one is as failed as one that has many.
    Statement statement(m_db, QStringLiteral("PRAGMA integrity_check(1);"));
    return statement.isValid() && statement.next() && statement.text(0) == QStringLiteral("ok");
}

Result<void> LocalDB::applySchema()
{
    return LocalDBSchema(*this).apply();
}

std::optional<qint64> LocalDB::othersVersion() const
{
    if (!m_open)
        return std::nullopt;
    Statement statement(m_db, QStringLiteral("PRAGMA data_version;"));
    if (!statement.next())
        return std::nullopt;
    return statement.int64(0);
}

bool LocalDB::fileGone() const
{
    // A connection in memory, or on a temporary file SQLite deletes at once, has no path to lose.
    if (!m_db || !m_onDisk)
        return false;
    if (m_gone)
        return true;
    if (goneHere(m_path)) {
        // Another connection saw it and set the log aside; this one may already hold the file now at the path.
        leaveGoneFile(false);
        return true;
    }
    int moved = 0;
    // SQLite compares the file it holds open with what the path names now.
    if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved != 0) {
        leaveGoneFile(true, true);
        return true;
    }
    if (replacedInPlace()) {
        leaveGoneFile(true);
        return true;
    }
    return false;
}

bool LocalDB::replacedInPlace() const
{
    // Inside a transaction the file is left alone until the commit.
    return !inTransaction() && !stillOurFile(m_path, accessThrough(m_db, m_walMode));
}

void LocalDB::leaveGoneFile(bool setAside, bool moved) const
{
    m_gone = true;
    // Closing would copy the log into the file this connection holds, or, for bytes copied in place, into the new
    // file at the path.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    markGone(m_path, m_db, setAside, moved);
}

bool LocalDB::checkpointIfOurs(int mode, int* logFrames, int* copiedFrames) const
{
    if (!m_db)
        return false;
    const QMutexLocker step(&fileSteps());
    // The log on the disk first: the checkpoint then starts to write right after the look.
    sqlite3_file* log = nullptr;
    if (m_walMode && sqlite3_file_control(m_db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) == SQLITE_OK && log
        && log->pMethods)
        log->pMethods->xSync(log, SQLITE_SYNC_NORMAL);
    if (fileGone())
        return false;
    const int code = sqlite3_wal_checkpoint_v2(m_db, "main", mode, logFrames, copiedFrames);
    // Another connection's checkpoint running meanwhile copies what this one would.
    if (code == SQLITE_OK || code == SQLITE_BUSY)
        return true;
    noteFailureCode(code);
    m_lastError = QString::fromUtf8(sqlite3_errmsg(m_db));
    return false;
}

QStringList LocalDB::setAsideLogFiles() const
{
    return setAsideFilesOf(m_path);
}

std::optional<QString> LocalDB::movedTo() const
{
    return movedToOf(m_path);
}

QString LocalDB::fileGoneMessage() const
{
    if (const std::optional<QString> where = movedTo())
        return QStringLiteral("the database file %1 was moved to %2 while Pavonet was running").arg(m_path, *where);
    return QStringLiteral("the database file %1 was deleted or replaced while Pavonet was running").arg(m_path);
}

bool LocalDB::committedToGoneFile()
{
    if (!fileGone())
        return false;
    m_lastError = fileGoneMessage();
    qWarning().noquote() << "LocalDB.commit:" << m_lastError << "\u2014 the write is lost";
    return true;
}

qint64 LocalDB::totalChanges() const
{
    return m_db ? sqlite3_total_changes64(m_db) : 0;
}

QString LocalDB::activeWorkspaceId(bool repairIfNeeded)
{
    return m_workspaces->activeWorkspaceId(repairIfNeeded);
}

std::optional<QString> LocalDB::consumeWorkspaceSelectionNotice()
{
    return WorkspaceSelection::consumeWorkspaceSelectionNotice();
}

QList<WorkspaceRow> LocalDB::fetchWorkspaceRows() const
{
    return m_workspaces->fetchWorkspaceRows();
}

QString LocalDB::storeWorkspaceRows(const QList<WorkspaceRow>& rows, const std::optional<QString>& preferredWorkspaceId)
{
    return m_workspaces->storeWorkspaceRows(rows, preferredWorkspaceId);
}

bool LocalDB::storeDirectoryRows(const QList<WorkspaceRow>& rows)
{
    return m_workspaces->storeDirectoryRows(rows);
}

QString LocalDB::chooseWorkspaceFrom(const QList<WorkspaceRow>& rows,
                                     const std::optional<QString>& preferredWorkspaceId)
{
    return m_workspaces->chooseWorkspaceFrom(rows, preferredWorkspaceId);
}

QString LocalDB::selectWorkspace(const QString& workspaceId, const std::optional<QString>& orgId)
{
    return m_workspaces->selectWorkspace(workspaceId, orgId);
}

LocalDB::~LocalDB()
{
    // Its last try writes through this connection.
    m_kept.reset();
    // The last connection to close copies the log into the file: as one step with the look.
    const QMutexLocker step(&fileSteps());
    if (m_onDisk) {
        // A connection that closes without having looked must not copy its log into a file now at the path.
        fileGone();
        countConnection(m_path, -1);
    }
    if (m_db)
        sqlite3_close(m_db);
}

bool LocalDB::exec(const QString& sql)
{
    char* error = nullptr;
    const int code = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (code != SQLITE_OK) {
        noteFailureCode(code);
        m_lastError = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errstr(code));
        if (error)
            qWarning().noquote() << "LocalDB exec error:" << m_lastError;
    }
    sqlite3_free(error);
    return code == SQLITE_OK;
}

bool LocalDB::run(const QString& sql, const QList<DbValue>& values)
{
    return write(sql, values).ok();
}

bool LocalDB::runUnsynced(const QString& sql, const QList<DbValue>& values)
{
    const std::optional<QString> synchronous = scalar(QStringLiteral("PRAGMA synchronous;"));
    // In WAL mode NORMAL syncs only at checkpoints; the connection's own level comes back right after.
    if (inTransaction() || !synchronous || !exec(QStringLiteral("PRAGMA synchronous=NORMAL;")))
        return run(sql, values);
    const bool ok = run(sql, values);
    if (!exec(QStringLiteral("PRAGMA synchronous=%1;").arg(synchronous->toInt())))
        logFailure("LocalDB.runUnsynced", failure(QStringLiteral("Restoring the sync level")).message);
    return ok;
}

LocalDB::WriteResult LocalDB::write(const QString& sql, const QList<DbValue>& values)
{
    Statement statement(m_db, sql);
    if (!statement.isValid()) {
        const int code = m_db ? sqlite3_extended_errcode(m_db) : SQLITE_CANTOPEN;
        noteFailureCode(code);
        m_lastError = statement.errorMessage();
        qWarning().noquote() << "LocalDB.run prepare failed:" << m_lastError << "\u2014" << sql;
        return { code == SQLITE_OK ? SQLITE_ERROR : code, 0 };
    }
    statement.bind(values);
    return step(statement, sql);
}

LocalDB::WriteResult LocalDB::step(Statement& statement, const QString& sql)
{
    statement.next();
    const int code = statement.lastCode();
    WriteResult result { code, 0 };
    if (code == SQLITE_DONE && !statement.isReadOnly() && !inTransaction() && committedToGoneFile()) {
        // Committed on its own, into the file that is gone: reported as the failure it is.
        result.code = SQLITE_READONLY_DBMOVED;
    } else if (result.ok()) {
        result.changes = sqlite3_changes(m_db);
    } else {
        noteFailureCode(code);
        m_lastError = statement.errorMessage();
        // The log line names the primary result code; the caller gets the extended one in the result.
        qWarning().noquote() << QStringLiteral("LocalDB.run step failed (rc=%1):").arg(code & 0xff) << m_lastError
                             << "\u2014" << sql;
    }
    return result;
}

std::optional<QString> LocalDB::scalar(const QString& sql, const QList<DbValue>& values)
{
    Statement statement(m_db, sql);
    statement.bind(values);
    return firstText(statement, sql);
}

std::optional<QString> LocalDB::firstText(Statement& statement, const QString& sql)
{
    if (statement.next())
        return statement.optionalText(0);
    if (statement.failed())
        noteReadFailure(sql, statement.errorMessage());
    return std::nullopt;
}

void LocalDB::noteReadFailure(const QString& sql, const QString& message) const
{
    ++m_readFailures;
    noteFailureCode(m_db ? sqlite3_errcode(m_db) : SQLITE_CANTOPEN);
    m_lastError = message;
    // A connection that could not open said so once; every read on it fails the same way.
    if (m_open)
        qWarning().noquote() << "LocalDB.read failed:" << message << "\u2014" << firstWords(sql);
}

void LocalDB::noteFailureCode(int code) const
{
    m_lastFailureCode = code;
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_INTERRUPT:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_PROTOCOL:
        ++m_transientFailures;
        break;
    default:
        break;
    }
}

namespace {
// When a connection of this process other than a bulk writer last found the write lock taken (steady clock, ms).
std::atomic<qint64> s_writerBlockedAtMs { 0 };

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

void LocalDB::setBusyTimeout(int ms)
{
    m_busyTimeoutMs = ms;
}

void LocalDB::setBulkWriter(bool bulk)
{
    m_bulkWriter = bulk;
}

int LocalDB::onBusy(void* self, int attempt)
{
    auto* db = static_cast<LocalDB*>(self);
    const qint64 now = steadyMs();
    if (attempt == 0)
        db->m_busySinceMs = now;
    if (!db->m_bulkWriter)
        s_writerBlockedAtMs.store(now);
    if (now - db->m_busySinceMs >= db->m_busyTimeoutMs)
        return 0;
    // Short steps: the lock is free only for the moment between two transactions of another writer.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}

void LocalDB::giveWayToBlockedWriters(int maxMs)
{
    // A waiting writer notes itself at every step of about a millisecond; a few quiet ones mean it got the lock.
    constexpr qint64 quietMs = 20;
    const qint64 start = steadyMs();
    while (steadyMs() - s_writerBlockedAtMs.load() < quietMs && steadyMs() - start < maxMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void LocalDB::setPageCacheKiB(int kib)
{
    if (!exec(QStringLiteral("PRAGMA cache_size=-%1;").arg(kib)))
        logFailure("LocalDB.setPageCacheKiB", failure(QStringLiteral("Sizing the page cache")).message);
}

void LocalDB::setAutoCheckpoint(bool on)
{
    m_autoCheckpoint = on;
}

int LocalDB::onCommitted(void* self, sqlite3* /*connection*/, const char* /*database*/, int frames)
{
    auto* db = static_cast<LocalDB*>(self);
    // Every commit is looked at, those of exec() too: the next start needs each round of the log noted.
    if (db->m_autoCheckpoint && frames >= autoCheckpointFrames)
        db->checkpointIfOurs(SQLITE_CHECKPOINT_PASSIVE);
    else
        db->fileGone();
    return SQLITE_OK;
}

void LocalDB::setSyncOnCommit(bool on)
{
    if (!exec(on ? QStringLiteral("PRAGMA synchronous=FULL;") : QStringLiteral("PRAGMA synchronous=NORMAL;")))
        logFailure("LocalDB.setSyncOnCommit", failure(QStringLiteral("Setting the sync")).message);
}

bool LocalDB::checkpoint()
{
    if (checkpointIfOurs(SQLITE_CHECKPOINT_PASSIVE))
        return true;
    if (fileGone())
        m_lastError = fileGoneMessage();
    return false;
}

bool LocalDB::inTransaction() const
{
    return m_db && !sqlite3_get_autocommit(m_db);
}

Failure LocalDB::failure(const QString& action) const
{
    const QString reason = m_lastError.isEmpty() ? QStringLiteral("unknown error") : m_lastError;
    return { action + QStringLiteral(" failed: ") + reason };
}

bool LocalDB::tableExists(const QString& table) const
{
    Statement statement(m_db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=? LIMIT 1;"));
    statement.bind({ table });
    return statement.next();
}

bool LocalDB::columnExists(const QString& table, const QString& column) const
{
    // Table names come from our own code, never from outside input.
    Statement statement(m_db, QStringLiteral("PRAGMA table_info(") + table + QStringLiteral(");"));
    while (statement.next()) {
        if (statement.text(1) == column)
            return true;
    }
    return false;
}

std::optional<QString> LocalDB::tableSQL(const QString& table) const
{
    Statement statement(m_db, QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name=? LIMIT 1;"));
    statement.bind({ table });
    if (!statement.next())
        return std::nullopt;
    return statement.text(0);
}

bool LocalDB::addColumnIfMissing(const QString& table, const QString& column, const QString& definition)
{
    return columnExists(table, column)
        || exec(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD COLUMN ") + definition
                + QStringLiteral(";"));
}

LocalDB::Transaction::Transaction(LocalDB& db)
    : m_db(db)
{
    if (!m_db.m_db)
        return;
    if (m_db.m_transactionDepth > 0 || !sqlite3_get_autocommit(m_db.m_db)) {
        m_savepoint = QStringLiteral("pavonet_%1").arg(m_db.m_transactionDepth + 1);
        m_active = m_db.exec(QStringLiteral("SAVEPOINT ") + m_savepoint + QStringLiteral(";"));
    } else if (m_db.fileGone()) {
        m_db.m_lastError = m_db.fileGoneMessage();
        qWarning().noquote() << "LocalDB.Transaction:" << m_db.m_lastError;
    } else {
        // IMMEDIATE takes the write lock at once, so the busy timeout applies instead of a failed upgrade later.
        m_active = m_db.exec(QStringLiteral("BEGIN IMMEDIATE;"));
    }
    if (m_active)
        ++m_db.m_transactionDepth;
}

LocalDB::Transaction::~Transaction()
{
    rollback();
}

bool LocalDB::Transaction::commit()
{
    if (!m_active)
        return false;
    const bool committed = m_savepoint.isEmpty()
        ? m_db.exec(QStringLiteral("COMMIT;"))
        : m_db.exec(QStringLiteral("RELEASE ") + m_savepoint + QStringLiteral(";"));
    if (!committed) {
        rollback();
        return false;
    }
    m_active = false;
    --m_db.m_transactionDepth;
    return !(m_savepoint.isEmpty() && m_db.committedToGoneFile());
}

void LocalDB::Transaction::rollback()
{
    if (!m_active)
        return;
    if (m_savepoint.isEmpty()) {
        // A failed COMMIT may already have ended the transaction; only roll back what is still open.
        if (!sqlite3_get_autocommit(m_db.m_db) && !m_db.exec(QStringLiteral("ROLLBACK;")))
            logFailure("LocalDB.Transaction", m_db.failure(QStringLiteral("Rolling back")).message);
    } else if (!m_db.exec(QStringLiteral("ROLLBACK TO ") + m_savepoint + QStringLiteral("; RELEASE ") + m_savepoint
                          + QStringLiteral(";"))) {
        logFailure("LocalDB.Transaction", m_db.failure(QStringLiteral("Rolling back to ") + m_savepoint).message);
    }
    m_active = false;
    --m_db.m_transactionDepth;
}

LocalDB::Press::Press(LocalDB& db, QString action)
    : m_db(db)
    , m_action(std::move(action))
    , m_ownBusyTimeoutMs(db.m_busyTimeoutMs)
{
    m_db.m_busyTimeoutMs = std::min(m_ownBusyTimeoutMs, pressLockWaitMs);
    m_db.m_lastFailureCode = SQLITE_OK;
    m_transaction.emplace(m_db);
    if (!m_transaction->isActive())
        fail();
}

LocalDB::Press::~Press()
{
    m_transaction.reset();
    m_db.m_busyTimeoutMs = m_ownBusyTimeoutMs;
}

Result<void> LocalDB::Press::commit()
{
    if (!isActive())
        return m_failure;
    m_db.m_lastFailureCode = SQLITE_OK;
    if (m_transaction->commit())
        return {};
    fail();
    return m_failure;
}

void LocalDB::Press::fail()
{
    const int code = m_db.m_lastFailureCode & 0xff;
    m_failure = code == SQLITE_BUSY || code == SQLITE_LOCKED
        ? Failure { m_action + QStringLiteral(" failed: the database is busy (another program is writing)") }
        : m_db.failure(m_action);
    qWarning().noquote() << "LocalDB.Press:" << m_failure.message;
}

KeptWrites& LocalDB::kept()
{
    if (!m_kept)
        m_kept = std::make_unique<KeptWrites>(*this);
    return *m_kept;
}

qint64 LocalDB::nowMs() const
{
    return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
}

QString LocalDB::isoNow() const
{
    return QDateTime::fromMSecsSinceEpoch(nowMs(), Qt::UTC).toString(Qt::ISODate);
}

int LocalDB::randomSuffix() const
{
    return m_random ? m_random() : int(QRandomGenerator::global()->bounded(1000, 10000));
}

std::optional<QString> LocalDB::insertWithFreshId(const QString& prefix,
                                                  const std::function<WriteResult(const QString& id)>& insert)
{
    for (int draw = 0; draw < maxIdDraws; ++draw) {
        const QString id = prefix + QString::number(nowMs()) + QLatin1Char(':') + QString::number(randomSuffix());
        const WriteResult result = insert(id);
        if (result.ok())
            return id;
        if (!result.primaryKeyConflict())
            return std::nullopt;
    }
    qWarning().noquote() << "LocalDB.insertWithFreshId: no free id with prefix" << prefix;
    return std::nullopt;
}

QString LocalDB::jsonString(const QStringList& values)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(values)).toJson(QJsonDocument::Compact));
}

qint64 LocalDB::startOfTodayMs()
{
    return QDate::currentDate().startOfDay().toMSecsSinceEpoch();
}

QStringList LocalDB::orderedUnique(const QStringList& values)
{
    QStringList result;
    QSet<QString> seen;
    for (const QString& value : values) {
        const QString key = value.toLower();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        result << value;
    }
    return result;
}
