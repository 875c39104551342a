#pragma once

#include "db/LocalDB.h"

#include <QTemporaryDir>

#include <memory>

struct sqlite3;

// A LocalDB on a fresh file in a private temporary folder, plus a second raw connection to the same file that
// stands in for an engine process writing it at the same time.
class TempDatabase final
{
public:
    explicit TempDatabase(LocalDB::Schema schema = LocalDB::Schema::Apply);
    ~TempDatabase();

    LocalDB& db() { return *m_db; }
    QString path() const { return m_path; }

    // The engine's connection (opened on first use, WAL, busy timeout 5000 ms, foreign keys off as engines run).
    sqlite3* engine();
    // Runs SQL on the engine's connection; fails the calling test (QVERIFY) on error.
    bool engineExec(const QString& sql);
    // The first column of the first row of a query on the engine's connection, or none.
    std::optional<QString> engineScalar(const QString& sql);

    // Closes and opens the application's connection again (a restart).
    void reopen(LocalDB::Schema schema = LocalDB::Schema::Apply);

    // Another program sets the file's time, as `touch`, a backup or a sync tool does: the real `touch`, an hour ahead
    // so that any clock tick shows it. The application's next write finds the change, and from then on every write
    // fails until the file has been read and found to be the same database. Fails the calling test on error.
    bool touchFile();
    // Looks at the file and tells whether that check is over, the file still ours: wait for it with QTRY_VERIFY.
    bool fileChecked();
    // Why a press saved nothing meanwhile, after "<action> failed: ".
    static inline const QString checkingReason
        = QStringLiteral("the database file was changed by another program; try again in a moment");

private:
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<LocalDB> m_db;
    sqlite3* m_engine = nullptr;
};
