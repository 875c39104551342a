#pragma once

#include "base/Result.h"
#include "db/DbValue.h"
#include "db/Statement.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

struct sqlite3;
class DatabaseGuard;
class KeptWrites;
class LogProof;
class WorkspaceSelection;
struct WorkspaceRow;

// The application's one connection to the SQLite file it shares with the channel engines and the MCP worker: the
// statement runner, transactions, the clock and random seams, the schema (LocalDBSchema) and the active workspace
// (WorkspaceSelection). The named queries
// and writes of each domain live in thin classes over it (DraftQueries, ContactQueries, ...), built where used:
// `DraftQueries(db).queueDraft(...)`, so a change to one domain recompiles only what uses it. Used from the GUI
// thread, one statement at a time; another thread that needs the database opens its own LocalDB (WAL lets readers
// run beside the writer).
//
// Conventions: a read that fails gives an empty result and one log line with the start of its SQL and the library's
// message; a caller that must tell "no rows" from "the read failed" asks a ReadCheck. Writes go through run() or
// write(), which log a failing statement with its SQL; named writers return a Result whose message a user can read.
// A transaction that fails is rolled back; the connection is never left inside an open transaction.
class LocalDB final
{
public:
    enum class Schema {
        // The application's connection: creates and migrates its tables at open, and keeps the workspace selection.
        Apply,
        // A second connection of our own (a worker's) on a file whose schema is current. It reads the workspace
        // selection and never writes it: only the application's connection persists, repairs and notifies.
        Skip,
    };

    enum class Threads {
        // Calls may come from any thread: SQLite serialises them with a mutex of the connection.
        Any,
        // Only one thread at a time ever calls the connection (a worker's own): SQLite takes no mutex per call.
        One,
    };

    enum class Missing {
        // A file that is not there is made (the application's first start, a test's fresh file).
        Create,
        // A file that is not there fails the open: a worker's connection to the application's file never makes an
        // empty one in its place when that file was deleted.
        Fail,
    };

    // "qorvlocal.db" in the application's data folder.
    static QString defaultPath();
    // The file holds every message: this user's alone. Made 0600 when missing, and it, its log and its index restricted
    // when they are not yet; before the start looks at them, since a change of mode changes their change time.
    static void makePrivate(const QString& path);

    explicit LocalDB(const QString& path = defaultPath(), Schema schema = Schema::Apply, Threads threads = Threads::Any,
                     Missing missing = Missing::Create);
    ~LocalDB();
    LocalDB(const LocalDB&) = delete;
    LocalDB& operator=(const LocalDB&) = delete;

    bool isOpen() const { return m_open; }
    const QString& path() const { return m_path; }
    // Why the file could not be opened or brought up to date when this connection opened ("Opening the database
    // <path> failed: file is not a database"); none when it could. The connection still answers every call, with
    // empty results where the file fails.
    const std::optional<QString>& openError() const { return m_openError; }
    // Set when the first connection of this process opened the file without a write-ahead log that lay beside it
    // (left by a crash, and not shown to belong to this file: LogProof), with what happened and where the log was
    // kept; or after it read in a log kept by an earlier run, or left out a log's transactions made after the file
    // changed under that run.
    const std::optional<QString>& openNotice() const { return m_openNotice; }
    // The file this connection opened is no longer the one at its path: it was moved away or deleted, or another
    // database's bytes were put in its place (DatabaseGuard: its time and size ask, its pages decide). Whatever is
    // written from then on goes into a file that nobody can open again, so every write fails with fileGoneMessage().
    // Once seen it holds for every connection of this process to the path: the programs this process started to use
    // the database are stopped, a file moved away first gets every commit of the log, the log is set aside, and no
    // connection copies it into the file now at the path. Looked at before each write transaction, after each commit,
    // before each checkpoint and when the connection closes. While a change of the file is being told (for a moment,
    // once it stood still), writes fail as busy and nothing is copied into the file.
    bool fileGone() const;
    QString fileGoneMessage() const;
    // How the file went: another file put in its place, deleted, or moved away; none while it is ours.
    // Changed: changed by another program before the file could be read; its log stays beside it for the next start.
    enum class Gone { Replaced, Deleted, Moved, Changed };
    std::optional<Gone> fileGoneHow() const;
    // Whether nothing about the file is being told just now: test programs wait for it.
    bool fileSettled() const;
    // Where the file was moved, when it was moved away whole and holds every commit made before the move.
    std::optional<QString> movedTo() const;
    // Where the log of the gone file was set aside, when it was.
    QStringList setAsideLogFiles() const;
    // How long a statement waits for another connection's write lock before it fails as busy (5000 ms at open).
    void setBusyTimeout(int ms);
    int busyTimeout() const { return m_busyTimeoutMs; }
    // A connection that writes in long back-to-back transactions (the ingestion worker) marks itself, and calls
    // giveWayToBlockedWriters() before each transaction: SQLite's lock has no queue, so without a pause between
    // them another connection of this process waiting for the lock would wait out its whole time-out.
    void setBulkWriter(bool bulk);
    // Waits, at most maxMs, while another connection of this process that is not a bulk writer waits for the lock.
    static void giveWayToBlockedWriters(int maxMs);
    // Pages kept in memory by this connection; a writer of large transactions spills to the file without room.
    void setPageCacheKiB(int kib);
    // Whether this connection's commits copy the write-ahead log back into the file once it has grown past SQLite's
    // threshold (on at open), once the file was found to be still ours. A writer that turns it off has checkpoint()
    // called for it elsewhere.
    void setAutoCheckpoint(bool on);
    // Whether a commit waits until the write-ahead log is on the disk (on at open). Without, a commit survives a crash
    // of the application but may be undone by a crash of the system until the next checkpoint syncs the log.
    void setSyncOnCommit(bool on);
    // Syncs the write-ahead log, then copies what it can of it into the file, without waiting for any reader or
    // writer. Fails, copying nothing, when the file is gone.
    [[nodiscard]] bool checkpoint();
    // True while a transaction is open on the connection, ours or one SQLite has not ended after a failure.
    bool inTransaction() const;
    // Moves whenever another connection commits (never for this one's own commits); none when it cannot be read.
    std::optional<qint64> othersVersion() const;
    // Rows changed by this connection's own statements since it opened.
    qint64 totalChanges() const;

    // ---- Statement runner -----------------------------------------------------------------------------------------

    struct WriteResult
    {
        int code = 0; // the SQLite result code of the prepare or the step
        int changes = 0; // rows changed by the statement
        bool ok() const; // SQLITE_ROW or SQLITE_DONE
        bool primaryKeyConflict() const; // the row's id is taken
    };

    // Runs one statement (only the first of the text); true when it produced a row or finished. Failures are logged
    // with the library's message and the SQL.
    [[nodiscard]] bool run(const QString& sql, const QList<DbValue>& values = {});
    // The same, telling the result code and how many rows changed.
    [[nodiscard]] WriteResult write(const QString& sql, const QList<DbValue>& values = {});
    // run() for a write whose loss in a power cut costs nothing but doing it again (a read marker): its commit does not
    // wait for the disk, which on a busy disk takes hundreds of milliseconds; the next commit that waits carries it.
    // Inside an open transaction it is run() as it stands: the commit is the transaction's.
    [[nodiscard]] bool runUnsynced(const QString& sql, const QList<DbValue>& values = {});
    // The first column of the first row as text; none for no row, a NULL value or a statement that fails.
    std::optional<QString> scalar(const QString& sql, const QList<DbValue>& values = {});
    // Runs one or more statements without values; a failure is logged ("LocalDB exec error: ...").
    [[nodiscard]] bool exec(const QString& sql);

    // Every row of a read, each turned into a record by `read`; empty when the statement fails.
    template<class Read> auto select(const QString& sql, const QList<DbValue>& values, Read read) const
    {
        using Row = std::invoke_result_t<Read, const Statement&>;
        QList<Row> rows;
        Statement statement(m_db, sql);
        statement.bind(values);
        while (statement.next())
            rows.append(read(static_cast<const Statement&>(statement)));
        if (statement.failed())
            noteReadFailure(sql, statement.errorMessage());
        return rows;
    }
    // The first row only.
    template<class Read> auto selectOne(const QString& sql, const QList<DbValue>& values, Read read) const
    {
        using Row = std::invoke_result_t<Read, const Statement&>;
        Statement statement(m_db, sql);
        statement.bind(values);
        if (statement.next())
            return std::optional<Row>(read(static_cast<const Statement&>(statement)));
        if (statement.failed())
            noteReadFailure(sql, statement.errorMessage());
        return std::optional<Row>();
    }

    // The rows of a read one at a time, for as long as `visit` returns true: a read that stops once it has enough.
    // False when the statement failed.
    template<class Visit> bool each(const QString& sql, const QList<DbValue>& values, Visit visit) const
    {
        Statement statement(m_db, sql);
        statement.bind(values);
        while (statement.next()) {
            if (!visit(static_cast<const Statement&>(statement)))
                return true;
        }
        if (statement.failed()) {
            noteReadFailure(sql, statement.errorMessage());
            return false;
        }
        return true;
    }

    // A table that another process or the second schema file may not have created; checked before use.
    bool tableExists(const QString& table) const;
    bool columnExists(const QString& table, const QString& column) const;
    std::optional<QString> tableSQL(const QString& table) const;
    // False when the column is missing and adding it failed.
    [[nodiscard]] bool addColumnIfMissing(const QString& table, const QString& column, const QString& definition);

    // One BEGIN IMMEDIATE ... COMMIT (a savepoint when one is already open). Rolled back unless committed, so an
    // early return or a failed statement never leaves the connection inside a transaction.
    class Transaction final
    {
    public:
        explicit Transaction(LocalDB& db);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

        bool isActive() const { return m_active; }
        // Commits (releases the savepoint); on failure everything is rolled back and false returned.
        bool commit();
        void rollback();

    private:
        LocalDB& m_db;
        QString m_savepoint; // empty for the outermost transaction
        bool m_active = false;
    };

    // The longest a press of the user's waits for another program's write lock, in all: the window stands still
    // while it waits.
    static constexpr int pressLockWaitMs = 1000;

    // The writes of one press of the user's (a button, a sheet's Save) on the application's connection: one
    // Transaction that waits for another connection's write lock at most pressLockWaitMs (or the connection's busy
    // time-out when that is shorter); holding the lock, its writes never wait again. Rolled back unless committed;
    // the connection's busy time-out is its own again once the press ends.
    class Press final
    {
    public:
        // `action` names the press in its failure ("Approving the decision").
        Press(LocalDB& db, QString action);
        ~Press();
        Press(const Press&) = delete;
        Press& operator=(const Press&) = delete;

        bool isActive() const { return m_transaction && m_transaction->isActive(); }
        // Why the press did not start or commit: "<action> failed: the database is busy (another program is
        // writing)" while another connection held the lock; "... was changed by another program; try again in a
        // moment" while a change of the file is being told (fileGone()); else the library's reason.
        // A press is never tried again by itself: its screen keeps what the user entered for another press.
        const Failure& failure() const { return m_failure; }
        // Commits; on failure everything is rolled back and failure() tells why.
        [[nodiscard]] Result<void> commit();

    private:
        // failure() for the statement that just failed.
        void fail();

        LocalDB& m_db;
        QString m_action;
        int m_ownBusyTimeoutMs;
        std::optional<Transaction> m_transaction;
        Failure m_failure;
    };

    // Runs `writes`, which give a Result, as one Press: committed when they succeed, rolled back when they fail, so a
    // press changes all it meant to or nothing. Writes a press may lose on their own (a status note) report their
    // failure another way. Gives the writes' result, or the press's failure.
    template<class Writes> auto press(const QString& action, Writes&& writes) -> std::invoke_result_t<Writes>
    {
        Press transaction(*this, action);
        if (!transaction.isActive())
            return transaction.failure();
        auto result = std::forward<Writes>(writes)();
        if (!result.ok())
            return result;
        if (const Result<void> committed = transaction.commit(); !committed.ok())
            return Failure { committed.error() };
        return result;
    }

    // The writes of results the user waited for (an answer, a transcript), kept while another program holds the
    // lock rather than lost (KeptWrites). The application's connection only, on its thread; made on first use, and
    // what is still kept gets its last try when the connection closes.
    KeptWrites& kept();

    // ---- Failures -------------------------------------------------------------------------------------------------

    // Tells whether a read on the connection failed while it lived: the readers give an empty result either way.
    class ReadCheck final
    {
    public:
        explicit ReadCheck(const LocalDB& db)
            : m_db(db)
            , m_failuresAtStart(db.m_readFailures)
        {
        }

        bool failed() const { return m_db.m_readFailures != m_failuresAtStart; }

    private:
        const LocalDB& m_db;
        quint64 m_failuresAtStart;
    };

    // Tells whether a statement failed on the connection while it lived for a cause that may pass (busy, locked, I/O,
    // full disk, out of memory): work that must not be lost is then retried rather than counted as a failed write.
    class TransientCheck final
    {
    public:
        explicit TransientCheck(const LocalDB& db)
            : m_db(db)
            , m_failuresAtStart(db.m_transientFailures)
        {
        }

        bool failed() const { return m_db.m_transientFailures != m_failuresAtStart; }

    private:
        const LocalDB& m_db;
        quint64 m_failuresAtStart;
    };

    // The library's message for the last statement that failed on this connection, read or write.
    const QString& lastError() const { return m_lastError; }
    // "<action> failed: <lastError()>", the message of a writer's Result ("Saving the note failed: database is
    // locked").
    Failure failure(const QString& action) const;

    // ---- Time, ids and small helpers ------------------------------------------------------------------------------

    // Now in whole milliseconds since the epoch; tests may replace the clock.
    qint64 nowMs() const;
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    // Now as the ops and work tables hold times: ISO-8601 in UTC, whole seconds, trailing Z.
    QString isoNow() const;
    // A uniformly random integer from 1000 through 9999; tests may replace the source.
    int randomSuffix() const;
    void setRandomSuffix(std::function<int()> random) { m_random = std::move(random); }
    // Inserts a row whose id is `prefix` + now + ":" + a random suffix, drawing again (same format) when the id is
    // taken. Gives the id that was stored, or none when the insert failed for another reason.
    std::optional<QString> insertWithFreshId(const QString& prefix,
                                             const std::function<WriteResult(const QString& id)>& insert);

    // A list of texts as compact JSON array text; "[]" when empty.
    static QString jsonString(const QStringList& values);
    // Local midnight of today in milliseconds since the epoch.
    static qint64 startOfTodayMs();
    // The list without values that differ only in letter case; the first spelling and order are kept.
    static QStringList orderedUnique(const QStringList& values);

    // ---- Schema and migrations ------------------------------------------------------------------------------------

    // Runs the two schema files, then creates and migrates the tables the application owns; safe to repeat. Every
    // step runs; the failure names the first that failed.
    Result<void> applySchema();

    // The substring search tables over message bodies and transcripts, which the triggers keep in step.
    static inline const QString messageSearchTable = QStringLiteral("unified_message_fts");
    static inline const QString transcriptSearchTable = QStringLiteral("audio_transcript_fts");

    // ---- Active workspace -----------------------------------------------------------------------------------------

    // Preference keys of the active workspace and of the one-time notice of a repaired choice.
    static inline const QString activeWorkspaceIdKey = QStringLiteral("qorv.activeWorkspaceId");
    static inline const QString workspaceSelectionNoticeKey = QStringLiteral("qorv.workspaceSelectionNotice");

    // The workspace that scopes nearly every operation; never empty, trimmed. With repair, a selection without
    // conversations moves to the workspace that has the most, leaving a one-time notice. A worker's connection
    // gives the same answer without writing anything. The answer is kept only while the file is unchanged.
    QString activeWorkspaceId(bool repairIfNeeded = true);
    // The notice of a repaired choice, once: it is removed as it is read.
    static std::optional<QString> consumeWorkspaceSelectionNotice();

    // The web workspaces known locally, by organisation name, the default first, then by workspace name.
    QList<WorkspaceRow> fetchWorkspaceRows() const;
    // Stores the directory in one transaction and makes the current, the preferred, the default or the first of its
    // workspaces active (moving rows still marked 'local' into it). Gives the active workspace id.
    QString storeWorkspaceRows(const QList<WorkspaceRow>& rows, const std::optional<QString>& preferredWorkspaceId);
    // Its two halves, so that a large directory is written on a worker's connection: the rows alone in one
    // transaction (false when rolled back), then, on the application's connection, the choice among them.
    bool storeDirectoryRows(const QList<WorkspaceRow>& rows);
    QString chooseWorkspaceFrom(const QList<WorkspaceRow>& rows, const std::optional<QString>& preferredWorkspaceId);
    // The user's choice of workspace (blank means "local"), with the same move of 'local' rows. Gives the active id,
    // which the repair may still move to a workspace with conversations; fails, keeping the workspace active as it
    // was, when the choice could not be stored.
    Result<QString> selectWorkspace(const QString& workspaceId, const std::optional<QString>& orgId);

private:
    // The statements kept prepared through a burst of engine events run like write() and scalar().
    friend class PreparedStatements;

    // Steps a bound statement once, as write() does: the result, a logged failure, the rows changed.
    WriteResult step(Statement& statement, const QString& sql);
    // The first column of the first row of a bound statement, as scalar() reads it.
    std::optional<QString> firstText(Statement& statement, const QString& sql);
    // One log line for a read that failed, with the start of its SQL; ReadCheck counts it.
    void noteReadFailure(const QString& sql, const QString& message) const;
    // Counts a failure with that result code for TransientCheck when its cause may pass.
    void noteFailureCode(int code) const;
    // After a commit: true when it went into a file that is gone, which is then logged and kept as lastError().
    bool committedToGoneFile();
    // Opens the connection and sets the log mode; false when SQLite could not open the file.
    bool openConnection(int flags);
    // At the first connection's open: a log that cannot be read into the file goes aside, and the user is told.
    // False when the file must not be opened: what had to be kept could not be, for now.
    bool keepLogAsideUnlessShown(const LogProof& proof);
    // Whether writes wait while a change of the file is being told; the failure is then this connection's last.
    bool writesPaused();
    // Copies the log into the file if it is still ours (DatabaseGuard::checkpoint); false when it failed.
    bool checkpointIfOurs(bool wait) const;

    // Waits for a lock in short steps, noting for the bulk writer that a writer is waiting.
    static int onBusy(void* self, int attempt);
    // After each commit: looks at the file, then copies the log into it past SQLite's threshold.
    static int onCommitted(void* self, sqlite3* connection, const char* database, int frames);

    sqlite3* m_db = nullptr;
    int m_busyTimeoutMs = 5000;
    bool m_bulkWriter = false;
    qint64 m_busySinceMs = 0;
    QString m_path;
    bool m_open = false;
    std::optional<QString> m_openError;
    std::optional<QString> m_openNotice;
    // The guard of the file, shared by this process's connections to it; none in memory.
    std::shared_ptr<DatabaseGuard> m_guard;
    mutable bool m_gone = false;
    // The last failure was a write held back while a change of the file was being told.
    bool m_failedPaused = false;
    bool m_walMode = false;
    bool m_autoCheckpoint = true;
    std::unique_ptr<WorkspaceSelection> m_workspaces;
    std::unique_ptr<KeptWrites> m_kept;
    int m_transactionDepth = 0;
    std::function<qint64()> m_clock;
    std::function<int()> m_random;
    mutable quint64 m_readFailures = 0;
    mutable quint64 m_transientFailures = 0;
    // The result code of the last statement that failed; a press tells a held lock by it.
    mutable int m_lastFailureCode = 0;
    mutable QString m_lastError;
};
