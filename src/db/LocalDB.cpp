#include "db/LocalDB.h"

#include "base/AppPaths.h"
#include "base/PrivateFiles.h"
#include "db/DatabaseFiles.h"
#include "db/DatabaseGuard.h"
#include "db/DatabaseMap.h"
#include "db/HeldFileVfs.h"
#include "db/KeptWrites.h"
#include "db/LocalDBSchema.h"
#include "db/LogProof.h"
#include "db/SqlTextTest.h"
#include "db/SqlWordTest.h"
#include "db/WorkspaceRow.h"
#include "db/WorkspaceSelection.h"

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
    const int flags = SQLITE_OPEN_READWRITE | (missing == Missing::Create ? SQLITE_OPEN_CREATE : 0)
        | (threads == Threads::One ? SQLITE_OPEN_NOMUTEX : 0);
    bool opened = false;
    {
        // The guard of a file is made and given up whole, and a connection that opens beside one holds its file.
        const QMutexLocker steps(&DatabaseGuard::steps());
        std::shared_ptr<DatabaseGuard> guard = onDisk ? DatabaseGuard::existing(path) : nullptr;
        if (guard && !guard->mayOpen()) {
            m_openError = QStringLiteral("Opening the database %1 failed: %2").arg(path, guard->goneMessage());
            qWarning().noquote() << "LocalDB.open:" << *m_openError;
            m_workspaces = std::make_unique<WorkspaceSelection>(*this, false);
            return;
        }
        LogProof proof;
        if (onDisk && !guard) {
            if (schema == Schema::Apply)
                makePrivate(path);
            // Before SQLite reads the file: a log left beside it is read in only when it belongs to it.
            proof = LogProof::examine(path);
            if (!keepLogAsideUnlessShown(proof)) {
                qWarning().noquote() << "LocalDB.open:" << *m_openError;
                m_workspaces = std::make_unique<WorkspaceSelection>(*this, false);
                return;
            }
        }
        opened = openConnection(flags);
        if (opened && onDisk && m_walMode) {
            m_guard = guard ? guard : DatabaseGuard::attach(path, m_db, proof.outcome == LogProof::Outcome::Shown);
            if (m_guard)
                m_guard->join();
            // A log read in is copied into the file at once, with the map brought up to date: the index a recovery
            // left says nothing of what the file holds.
            if (m_guard && !guard && proof.outcome == LogProof::Outcome::Shown)
                (void)m_guard->checkpoint(true);
        }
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
    // The first look tells what the file is for the looks that follow, or finds it gone already.
    fileGone();
}

void LocalDB::makePrivate(const QString& path)
{
    // SQLite gives the -wal and -shm files it creates the mode of the database file; ones left over from an older run
    // are restricted here too.
    PrivateFiles::createFile(path);
    for (const QString& file : { path, DatabaseFiles::logPathOf(path), DatabaseFiles::indexPathOf(path) })
        PrivateFiles::restrictFile(file);
}

bool LocalDB::keepLogAsideUnlessShown(const LogProof& proof)
{
    using Outcome = LogProof::Outcome;
    QStringList notices { proof.completed };
    bool mayOpen = true;
    LogProof left = proof;
    if ((proof.outcome == Outcome::NotShown || proof.outcome == Outcome::NotChecked) && !proof.aloneBroken.isEmpty()) {
        // Without the log the file is broken: the log is part of it, and it is read in, the file kept as it was and
        // put back if the result is not whole either.
        const LogProof::Applied applied = LogProof::apply(m_path);
        notices << QStringLiteral("The database file %1 is not whole without the changes saved beside it (%2): they "
                                  "are part of it.")
                       .arg(m_path, proof.aloneBroken)
                << applied.notice;
        // Where they could not be read in and stay beside it, the file is not opened without them.
        if (!applied.mayOpen) {
            mayOpen = false;
        } else if (!applied.applied && QFileInfo::exists(DatabaseFiles::logPathOf(m_path))) {
            mayOpen = false;
            notices << QStringLiteral("It was not opened without them, and Pavonet tries again at the next start.");
        } else {
            left.outcome = Outcome::NoLog;
        }
    }
    if (!proof.mixed.isEmpty()) {
        mayOpen = false;
        notices << proof.mixed;
    }
    if (mayOpen) {
        const LogProof::Kept kept = LogProof::keepAside(m_path, left);
        notices << kept.notice;
        mayOpen = kept.complete;
    }
    if (proof.restoredFrom) {
        notices << QStringLiteral("Pavonet read into the database %1 the changes it had kept as %2: the file is again "
                                  "the one they were written for.")
                       .arg(m_path, *proof.restoredFrom);
    }
    notices.removeAll(QString());
    if (!notices.isEmpty() && mayOpen) {
        m_openNotice = notices.join(QLatin1Char(' '));
        qWarning().noquote() << "LocalDB.open:" << *m_openNotice;
    }
    if (!mayOpen)
        m_openError = notices.join(QLatin1Char(' '));
    return mayOpen;
}

bool LocalDB::openConnection(int flags)
{
    m_openError.reset();
    const auto openFailure
        = [this](const QString& why) { return QStringLiteral("Opening the database %1 failed: %2").arg(m_path, why); };
    if (const int code = sqlite3_open_v2(QFile::encodeName(m_path).constData(), &m_db, flags, HeldFileVfs::name());
        code != SQLITE_OK) {
        qWarning().noquote() << "LocalDB: failed to open" << m_path;
        m_openError = openFailure(QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code)));
        return false;
    }
    m_open = true;
    // Extended codes tell a primary-key conflict from other constraint failures.
    sqlite3_extended_result_codes(m_db, 1);
    SqlWordTest::install(m_db);
    SqlTextTest::install(m_db);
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
    if (!m_guard)
        return false;
    // Gone, a look still counts: a moved file that did not yet get all of its log tries again.
    if (m_gone)
        return m_guard->look();
    if (!m_guard->look())
        return false;
    m_gone = true;
    // Closing would copy the log into the file this connection holds, or into another one at the path.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    return true;
}

bool LocalDB::fileSettled() const
{
    return !m_guard || m_guard->settled();
}

bool LocalDB::writesPaused()
{
    if (!m_guard || fileGone())
        return false;
    const DatabaseGuard::Pause pause = m_guard->paused();
    if (pause == DatabaseGuard::Pause::None)
        return false;
    noteFailureCode(SQLITE_BUSY);
    m_failedPaused = true;
    // Seen by the user as the reason a press saved nothing: presses are not tried again by themselves (the screen
    // keeps what was entered), while the writes of results and of the engines are kept and tried until they land.
    switch (pause) {
    case DatabaseGuard::Pause::Telling:
        m_lastError = QStringLiteral("the database file was changed by another program; try again in a moment");
        break;
    case DatabaseGuard::Pause::Stopped:
        m_lastError = QStringLiteral("Pavonet cannot write beside the database file just now (the disk may be full); "
                                     "try again in a moment");
        break;
    case DatabaseGuard::Pause::Mapping:
    case DatabaseGuard::Pause::None:
        m_lastError = QStringLiteral("Pavonet is reading the database file; try again in a moment");
        break;
    }
    return true;
}

bool LocalDB::checkpointIfOurs(bool wait) const
{
    if (!m_db || !m_guard)
        return m_db != nullptr;
    switch (m_guard->checkpoint(wait)) {
    case DatabaseGuard::Checkpointed::Done:
    case DatabaseGuard::Checkpointed::Later:
        return !fileGone();
    case DatabaseGuard::Checkpointed::Failed:
        break;
    }
    if (fileGone())
        m_lastError = fileGoneMessage();
    else if (const char* message = sqlite3_errmsg(m_db))
        m_lastError = QString::fromUtf8(message);
    return false;
}

QStringList LocalDB::setAsideLogFiles() const
{
    return m_guard ? m_guard->setAsideFiles() : QStringList();
}

std::optional<QString> LocalDB::movedTo() const
{
    return m_guard ? m_guard->movedTo() : std::nullopt;
}

QString LocalDB::fileGoneMessage() const
{
    return m_guard ? m_guard->goneMessage()
                   : QStringLiteral("the database file %1 was replaced while Pavonet was running").arg(m_path);
}

std::optional<LocalDB::Gone> LocalDB::fileGoneHow() const
{
    const std::optional<DatabaseGuard::Gone> how = m_guard && fileGone() ? m_guard->goneHow() : std::nullopt;
    if (!how)
        return std::nullopt;
    switch (*how) {
    case DatabaseGuard::Gone::Moved:
        return Gone::Moved;
    case DatabaseGuard::Gone::Deleted:
        return Gone::Deleted;
    case DatabaseGuard::Gone::Changed:
        return Gone::Changed;
    case DatabaseGuard::Gone::Replaced:
        break;
    }
    return Gone::Replaced;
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

Result<QString> LocalDB::selectWorkspace(const QString& workspaceId, const std::optional<QString>& orgId)
{
    return m_workspaces->selectWorkspace(workspaceId, orgId);
}

LocalDB::~LocalDB()
{
    // Its last try writes through this connection.
    m_kept.reset();
    const QMutexLocker steps(&DatabaseGuard::steps());
    // The last connection of this process to close decides on what changed and copies the log into the file when it is
    // ours; any other keeps it out of whatever is at the path.
    if (m_guard && !m_guard->leave())
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (m_db)
        sqlite3_close(m_db);
    m_guard.reset();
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
    // A write on its own is its own transaction: it goes nowhere once the file is gone, nor while a change of it is
    // being told.
    if (m_guard && !statement.isReadOnly() && !inTransaction()) {
        if (fileGone()) {
            m_lastError = fileGoneMessage();
            qWarning().noquote() << "LocalDB.run:" << m_lastError << "\u2014" << sql;
            return { SQLITE_READONLY_DBMOVED, 0 };
        }
        if (writesPaused())
            return { SQLITE_BUSY, 0 };
    }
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
    // Every commit is looked at, those of exec() too. The log, which the engines' commits grow as well, is copied into
    // the file on a worker of the guard's.
    if (!db->fileGone() && db->m_autoCheckpoint && frames >= autoCheckpointFrames && db->m_guard)
        db->m_guard->checkpointSoon();
    return SQLITE_OK;
}

void LocalDB::setSyncOnCommit(bool on)
{
    if (!exec(on ? QStringLiteral("PRAGMA synchronous=FULL;") : QStringLiteral("PRAGMA synchronous=NORMAL;")))
        logFailure("LocalDB.setSyncOnCommit", failure(QStringLiteral("Setting the sync")).message);
}

bool LocalDB::checkpoint()
{
    return checkpointIfOurs(true);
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
    } else if (m_db.writesPaused()) {
        qInfo().noquote() << "LocalDB.Transaction:" << m_db.m_lastError;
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
    m_db.m_failedPaused = false;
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
    m_db.m_failedPaused = false;
    if (m_transaction->commit())
        return {};
    fail();
    return m_failure;
}

void LocalDB::Press::fail()
{
    const int code = m_db.m_lastFailureCode & 0xff;
    m_failure = (code == SQLITE_BUSY || code == SQLITE_LOCKED) && !m_db.m_failedPaused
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
