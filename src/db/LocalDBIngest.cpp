#include "db/LocalDB.h"

#include <QDebug>
#include <QHash>

#include <sqlite3.h>

struct LocalDB::PreparedStatements::Cache
{
    // A text that failed to prepare is not kept: the next use tries again, as run() would.
    QHash<QString, sqlite3_stmt*> statements;
};

namespace {
// Binds as Statement does: values[i] to parameter i + 1, surplus values dropped, missing ones NULL.
void bindAll(sqlite3_stmt* statement, const QList<DbValue>& values)
{
    sqlite3_clear_bindings(statement);
    const int parameters = sqlite3_bind_parameter_count(statement);
    for (int i = 0; i < values.size() && i < parameters; ++i) {
        const DbValue& value = values.at(i);
        if (const QString* text = value.text())
            sqlite3_bind_text(statement, i + 1, text->toUtf8().constData(), -1, SQLITE_TRANSIENT);
        else if (const qint64* integer = value.integer())
            sqlite3_bind_int64(statement, i + 1, *integer);
        else if (const double* real = value.real())
            sqlite3_bind_double(statement, i + 1, *real);
    }
}

// The kept statement of the text, prepared now when it is not kept yet; none when it cannot be prepared.
sqlite3_stmt* prepared(QHash<QString, sqlite3_stmt*>& statements, sqlite3* db, const QString& sql)
{
    if (sqlite3_stmt* kept = statements.value(sql))
        return kept;
    sqlite3_stmt* statement = nullptr;
    if (!db
        || sqlite3_prepare_v3(db, sql.toUtf8().constData(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr)
            != SQLITE_OK) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    statements.insert(sql, statement);
    return statement;
}
} // namespace

LocalDB::PreparedStatements::PreparedStatements(LocalDB& db)
    : m_db(db)
    , m_cache(std::make_unique<Cache>())
{
}

LocalDB::PreparedStatements::~PreparedStatements()
{
    for (sqlite3_stmt* statement : std::as_const(m_cache->statements))
        sqlite3_finalize(statement);
}

LocalDB::WriteResult LocalDB::PreparedStatements::write(const QString& sql, const QList<DbValue>& values)
{
    sqlite3* db = m_db.m_db;
    sqlite3_stmt* statement = prepared(m_cache->statements, db, sql);
    // The runner reports what went wrong, in its words.
    if (!statement)
        return m_db.write(sql, values);

    bindAll(statement, values);
    const int code = sqlite3_step(statement);
    WriteResult result { code, 0 };
    if (result.ok()) {
        result.changes = sqlite3_changes(db);
    } else {
        qWarning().noquote() << QStringLiteral("LocalDB.run step failed (rc=%1):").arg(code & 0xff)
                             << QString::fromUtf8(sqlite3_errmsg(db)) << "\u2014" << sql;
    }
    sqlite3_reset(statement);
    return result;
}

std::optional<QString> LocalDB::PreparedStatements::scalar(const QString& sql, const QList<DbValue>& values)
{
    sqlite3_stmt* statement = prepared(m_cache->statements, m_db.m_db, sql);
    if (!statement)
        return std::nullopt;

    bindAll(statement, values);
    std::optional<QString> value;
    if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_type(statement, 0) != SQLITE_NULL)
        value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                                  sqlite3_column_bytes(statement, 0));
    sqlite3_reset(statement);
    return value;
}
