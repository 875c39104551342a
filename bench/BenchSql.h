#pragma once

#include "db/LocalDB.h"

#include <QByteArray>
#include <QDebug>
#include <QFile>
#include <QString>

#include <functional>

#include <sqlite3.h>

// The bare SQLite the data generators write with: one prepared statement bound and stepped again and again, and
// plain statements run once. Failures are logged under the generator's name.
class BenchStatement final
{
public:
    BenchStatement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            qWarning() << "BenchStatement:" << sqlite3_errmsg(db);
    }
    BenchStatement(sqlite3* db, const QByteArray& sql)
        : BenchStatement(db, sql.constData())
    {
    }
    ~BenchStatement() { sqlite3_finalize(m_stmt); }
    BenchStatement(const BenchStatement&) = delete;
    BenchStatement& operator=(const BenchStatement&) = delete;

    BenchStatement& text(int i, const QByteArray& value)
    {
        sqlite3_bind_text(m_stmt, i, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    BenchStatement& integer(int i, qint64 value)
    {
        sqlite3_bind_int64(m_stmt, i, value);
        return *this;
    }
    BenchStatement& null(int i)
    {
        sqlite3_bind_null(m_stmt, i);
        return *this;
    }
    // Runs the statement and resets it for the next values; true when it finished.
    bool step()
    {
        const int code = sqlite3_step(m_stmt);
        sqlite3_reset(m_stmt);
        return code == SQLITE_DONE;
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

inline bool benchExecute(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    const int code = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    if (code != SQLITE_OK)
        qWarning() << "benchExecute:" << error;
    sqlite3_free(error);
    return code == SQLITE_OK;
}

// Generates a database once. The application's own open creates the schema the queries expect; unless the file
// already holds `wanted` rows of `countSql`, `fill` then writes on a bare connection in one transaction, which is
// rolled back when anything fails.
inline bool benchGenerate(const QString& path, const QString& countSql, int wanted,
                          const std::function<bool(sqlite3*)>& fill)
{
    {
        LocalDB schema(path);
        if (!schema.isOpen())
            return false;
        const auto count = schema.scalar(countSql);
        if (count && count->toInt() >= wanted)
            return true;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    bool ok = benchExecute(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF; BEGIN;") && fill(db);
    ok = ok && benchExecute(db, "COMMIT; PRAGMA synchronous=FULL;");
    if (!ok)
        benchExecute(db, "ROLLBACK;");
    sqlite3_close(db);
    return ok;
}
