#pragma once

#include "db/DbValue.h"
#include "db/Statement.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct sqlite3;

// Row records (declared in the headers of their domain).
struct WorkspaceRow;

// The application's one connection to the SQLite file it shares with the channel engines and the MCP worker, and
// the home of every named query and write on it. Used from the GUI thread, one statement at a time; another thread
// that needs the database opens its own LocalDB (WAL lets readers run beside the writer).
//
// Conventions: reads prepare, bind, step and finalize their own statement and give an empty result, silently, when
// anything fails; writes go through run() or write(), which log a failing statement with its SQL. A transaction that
// fails is rolled back; the connection is never left inside an open transaction.
class LocalDB final
{
public:
    enum class Schema {
        Apply, // the application's connection: creates and migrates its tables at open
        Skip, // a second connection of our own (a worker's reader) on a file whose schema is current
    };

    // "qorvlocal.db" in the application's data folder.
    static QString defaultPath();

    explicit LocalDB(const QString& path = defaultPath(), Schema schema = Schema::Apply);
    ~LocalDB();
    LocalDB(const LocalDB&) = delete;
    LocalDB& operator=(const LocalDB&) = delete;

    bool isOpen() const { return m_open; }
    const QString& path() const { return m_path; }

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
    bool run(const QString& sql, const QList<DbValue>& values = {});
    // The same, telling the result code and how many rows changed.
    WriteResult write(const QString& sql, const QList<DbValue>& values = {});
    // The first column of the first row as text; none for no row, a NULL value or a statement that fails.
    std::optional<QString> scalar(const QString& sql, const QList<DbValue>& values = {});

    // Every row of a read, each turned into a record by `read`; empty when the statement cannot be prepared.
    template<class Read> auto select(const QString& sql, const QList<DbValue>& values, Read read) const
    {
        using Row = std::invoke_result_t<Read, const Statement&>;
        QList<Row> rows;
        Statement statement(m_db, sql);
        statement.bind(values);
        while (statement.next())
            rows.append(read(static_cast<const Statement&>(statement)));
        return rows;
    }
    // The first row only.
    template<class Read> auto selectOne(const QString& sql, const QList<DbValue>& values, Read read) const
    {
        using Row = std::invoke_result_t<Read, const Statement&>;
        Statement statement(m_db, sql);
        statement.bind(values);
        return statement.next() ? std::optional<Row>(read(static_cast<const Statement&>(statement)))
                                : std::optional<Row>();
    }

    // A table that another process or the second schema file may not have created; checked before use.
    bool tableExists(const QString& table) const;
    bool columnExists(const QString& table, const QString& column) const;
    std::optional<QString> tableSQL(const QString& table) const;
    void addColumnIfMissing(const QString& table, const QString& column, const QString& definition);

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

    // ---- Time, ids and small helpers ------------------------------------------------------------------------------

    // Now in whole milliseconds since the epoch; tests may replace the clock.
    qint64 nowMs() const;
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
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

    // Runs the two schema files, then creates and migrates the tables the application owns; safe to repeat.
    void applySchema();

    // ---- Active workspace -----------------------------------------------------------------------------------------

    // The workspace that scopes nearly every operation; never empty. With repair, a selection without
    // conversations moves to the workspace that has the most, leaving a one-time notice.
    QString activeWorkspaceId(bool repairIfNeeded = true);

    // ---- Outbound drafts and handoff queues ------------------------------------------------------------------------

    // ---- Inbox contacts and conversations -------------------------------------------------------------------------

    // "ct:" + channel + ":" + handle, after upserting that contact and its identity in the active workspace.
    QString ensureContactId(const QString& channel, const QString& handle, const std::optional<QString>& title);

    // ---- Messages -------------------------------------------------------------------------------------------------

    // ---- Work records and sync health -----------------------------------------------------------------------------

    // ---- Contact merges -------------------------------------------------------------------------------------------

    // ---- Contact profile and identities ---------------------------------------------------------------------------

    // ---- Notes, deals and tasks -----------------------------------------------------------------------------------

    // Queues one pending CRM change for the web workspace; a second change with the same key while the first is
    // pending replaces its payload. False when the row could not be written.
    bool recordCRMMutation(const QString& entityType, const QString& entityId, const QString& action,
                           const QString& origin, const QJsonObject& payload);
    // True when the note was stored (its change is queued only then).
    bool addNote(const QString& contactId, const QString& body);
    // A task without contact (from a call); true when it was stored.
    bool insertCRMTask(const QString& title, const QString& due, const QString& priority, const QString& status);

    // ---- Contact activity and memory ------------------------------------------------------------------------------

    // ---- Today digest and meeting brief ---------------------------------------------------------------------------

    // ---- Call recordings and summaries ----------------------------------------------------------------------------

    // ---- CRM update proposals -------------------------------------------------------------------------------------

    // ---- Calendar mirror and commands -----------------------------------------------------------------------------

private:
    // Runs one or more statements without values; a failure is logged ("LocalDB exec error: ...").
    bool exec(const QString& sql);

    sqlite3* m_db = nullptr;
    QString m_path;
    bool m_open = false;
    int m_transactionDepth = 0;
    std::function<qint64()> m_clock;
    std::function<int()> m_random;
};
