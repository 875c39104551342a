#pragma once

#include "db/DbValue.h"

#include <QList>
#include <QString>

#include <optional>

struct sqlite3;
struct sqlite3_stmt;

// One prepared statement, finalized when it goes out of scope. Reads use it directly: prepare, bind, step while it
// yields rows, read columns by position. A statement that failed to prepare is invalid; stepping it yields no row.
class Statement final
{
public:
    Statement(sqlite3* db, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool isValid() const { return m_stmt != nullptr; }

    // Binds values[i] to parameter i + 1; surplus values are dropped, missing ones stay NULL.
    void bind(const QList<DbValue>& values);
    void bind(int position, const DbValue& value);

    // Steps once; true while a row is available. Any other result ends the rows.
    bool next();
    // The code of the last step (SQLITE_ROW, SQLITE_DONE or an error).
    int lastCode() const { return m_lastCode; }

    // Column readers, 0-based. NULL reads as empty text, as 0, or as absent for the optional forms.
    QString text(int column) const;
    std::optional<QString> optionalText(int column) const;
    qint64 int64(int column) const;
    int int32(int column) const;
    double real(int column) const;
    // True exactly when the column holds the integer 1.
    bool flag(int column) const;
    bool isNull(int column) const;

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_lastCode = 0;
};
