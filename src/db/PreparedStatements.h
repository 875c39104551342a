#pragma once

#include "db/DbValue.h"
#include "db/LocalDB.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <unordered_map>

// Statements kept prepared through a burst of engine events: each text is parsed on its first use and reused until
// this object goes. A history import runs the same few statements thousands of times, and parsing them anew each
// time costs more than the writes. Runs like LocalDB::write() and scalar() and logs like them; on the thread of its
// connection only.
class PreparedStatements final
{
public:
    explicit PreparedStatements(LocalDB& db);
    ~PreparedStatements();
    PreparedStatements(const PreparedStatements&) = delete;
    PreparedStatements& operator=(const PreparedStatements&) = delete;

    LocalDB::WriteResult write(const QString& sql, const QList<DbValue>& values);
    // A write with a RETURNING clause: the first column of each row it returns is appended to `returned`.
    LocalDB::WriteResult write(const QString& sql, const QList<DbValue>& values, QStringList& returned);
    std::optional<QString> scalar(const QString& sql, const QList<DbValue>& values);

private:
    // The kept statement of the text, prepared now when it is not kept yet; none when it cannot be prepared.
    Statement* prepared(const QString& sql);

    LocalDB& m_db;
    // A text that failed to prepare is not kept: the next use tries again, as LocalDB::write() would.
    std::unordered_map<QString, std::unique_ptr<Statement>> m_statements;
};
