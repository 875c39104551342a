#include "db/Statement.h"

#include <sqlite3.h>

Statement::Statement(sqlite3* db, const QString& sql, Reuse reuse)
    : m_db(db)
{
    if (!db) {
        m_error = QStringLiteral("no database");
        return;
    }
    const QByteArray utf8 = sql.toUtf8();
    const unsigned int flags = reuse == Reuse::Many ? SQLITE_PREPARE_PERSISTENT : 0;
    if (sqlite3_prepare_v3(db, utf8.constData(), -1, flags, &m_stmt, nullptr) != SQLITE_OK) {
        m_error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

bool Statement::isReadOnly() const
{
    return !m_stmt || sqlite3_stmt_readonly(m_stmt);
}

void Statement::bind(const QList<DbValue>& values)
{
    if (!m_stmt)
        return;
    const int parameters = sqlite3_bind_parameter_count(m_stmt);
    for (int i = 0; i < values.size() && i < parameters; ++i)
        bind(i + 1, values.at(i));
}

void Statement::bind(int position, const DbValue& value)
{
    if (!m_stmt)
        return;
    if (const QString* text = value.text()) {
        // With its length: a NUL inside pasted text is kept, as is everything after it.
        const QByteArray utf8 = text->toUtf8();
        sqlite3_bind_text64(m_stmt, position, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                            SQLITE_UTF8);
    } else if (const qint64* integer = value.integer()) {
        sqlite3_bind_int64(m_stmt, position, *integer);
    } else if (const double* real = value.real()) {
        sqlite3_bind_double(m_stmt, position, *real);
    } else {
        sqlite3_bind_null(m_stmt, position);
    }
}

bool Statement::next()
{
    if (!m_stmt)
        return false;
    m_lastCode = sqlite3_step(m_stmt);
    if (m_lastCode != SQLITE_ROW && m_lastCode != SQLITE_DONE)
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
    return m_lastCode == SQLITE_ROW;
}

bool Statement::failed() const
{
    return !m_stmt || (m_lastCode != 0 && m_lastCode != SQLITE_ROW && m_lastCode != SQLITE_DONE);
}

void Statement::reset()
{
    if (!m_stmt)
        return;
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    m_lastCode = 0;
    m_error.clear();
}

QString Statement::text(int column) const
{
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    if (!bytes)
        return QString();
    return QString::fromUtf8(bytes, sqlite3_column_bytes(m_stmt, column));
}

std::optional<QString> Statement::optionalText(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return text(column);
}

qint64 Statement::int64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

int Statement::int32(int column) const
{
    return sqlite3_column_int(m_stmt, column);
}

double Statement::real(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

bool Statement::flag(int column) const
{
    return sqlite3_column_int64(m_stmt, column) == 1;
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}
