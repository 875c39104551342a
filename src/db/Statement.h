#pragma once

#include "db/DbValue.h"

#include <QList>
#include <QString>

#include <optional>

struct sqlite3;
struct sqlite3_stmt;

// One prepared statement, finalized when it goes out of scope. Reads use it directly: prepare, bind, step while it
// yields rows, read columns by position. A statement that failed to prepare is invalid; stepping it yields no row.
// The one place where values are bound, for statements run once and for those kept prepared alike.
class Statement final
{
public:
    enum class Reuse {
        Once, // prepared, run and finalized
        Many, // kept prepared and run again after reset(); SQLite plans it for a long life
    };

    Statement(sqlite3* db, const QString& sql, Reuse reuse = Reuse::Once);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool isValid() const { return m_stmt != nullptr; }
    // True when running the statement cannot change the file.
    bool isReadOnly() const;

    // Binds values[i] to parameter i + 1; surplus values are dropped, missing ones stay NULL.
    void bind(const QList<DbValue>& values);
    void bind(int position, const DbValue& value);

    // Steps once; true while a row is available. Any other result ends the rows.
    bool next();
    // The code of the last step (SQLITE_ROW, SQLITE_DONE or an error).
    int lastCode() const { return m_lastCode; }
    // True when the statement could not be prepared or its last step ended in an error rather than a row or the
    // end of the rows.
    bool failed() const;
    // The library's message for that failure, kept from the moment it happened; empty when nothing failed.
    const QString& errorMessage() const { return m_error; }
    // Readies a kept statement for its next run: ends the current one and sets every parameter back to NULL.
    void reset();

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
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    int m_lastCode = 0;
    QString m_error;
};
