#include "db/PreparedStatements.h"

#include "db/Statement.h"

#include <sqlite3.h>

PreparedStatements::PreparedStatements(LocalDB& db)
    : m_db(db)
{
}

PreparedStatements::~PreparedStatements() = default;

Statement* PreparedStatements::prepared(const QString& sql)
{
    if (const auto kept = m_statements.find(sql); kept != m_statements.end())
        return kept->second.get();
    auto statement = std::make_unique<Statement>(m_db.m_db, sql, Statement::Reuse::Many);
    if (!statement->isValid())
        return nullptr;
    return m_statements.emplace(sql, std::move(statement)).first->second.get();
}

LocalDB::WriteResult PreparedStatements::write(const QString& sql, const QList<DbValue>& values)
{
    Statement* statement = prepared(sql);
    // The runner reports what went wrong, in its words.
    if (!statement)
        return m_db.write(sql, values);
    statement->bind(values);
    const LocalDB::WriteResult result = m_db.step(*statement, sql);
    // Reset at once, so a kept statement holds no lock between events.
    statement->reset();
    return result;
}

LocalDB::WriteResult PreparedStatements::write(const QString& sql, const QList<DbValue>& values, QStringList& returned)
{
    Statement* statement = prepared(sql);
    if (!statement)
        return m_db.write(sql, values);
    statement->bind(values);
    // The first step makes every change; the rows it returns follow one per step.
    LocalDB::WriteResult result = m_db.step(*statement, sql);
    while (result.code == SQLITE_ROW) {
        returned.append(statement->text(0));
        result = m_db.step(*statement, sql);
    }
    statement->reset();
    return result;
}

std::optional<QString> PreparedStatements::scalar(const QString& sql, const QList<DbValue>& values)
{
    Statement* statement = prepared(sql);
    if (!statement)
        return m_db.scalar(sql, values);
    statement->bind(values);
    std::optional<QString> value = m_db.firstText(*statement, sql);
    statement->reset();
    return value;
}
