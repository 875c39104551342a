#include "doubles/TempDatabase.h"

#include <QDebug>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <sqlite3.h>

TempDatabase::TempDatabase(LocalDB::Schema schema)
    : m_path(m_dir.filePath(QStringLiteral("qorvlocal.db")))
    , m_db(std::make_unique<LocalDB>(m_path, schema))
{
}

TempDatabase::~TempDatabase()
{
    m_db.reset();
    if (m_engine)
        sqlite3_close(m_engine);
}

sqlite3* TempDatabase::engine()
{
    if (!m_engine) {
        if (sqlite3_open(QFile::encodeName(m_path).constData(), &m_engine) != SQLITE_OK)
            qWarning("TempDatabase.engine: cannot open the second connection");
        // The wait first: the mode statement can meet the application's lock, and a failed one ends the batch.
        sqlite3_busy_timeout(m_engine, 5000);
        sqlite3_exec(m_engine, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
    }
    return m_engine;
}

bool TempDatabase::engineExec(const QString& sql)
{
    char* error = nullptr;
    const int code = sqlite3_exec(engine(), sql.toUtf8().constData(), nullptr, nullptr, &error);
    const QString message = error ? QString::fromUtf8(error) : QString();
    sqlite3_free(error);
    if (code != SQLITE_OK) {
        QTest::qFail(qPrintable(QStringLiteral("engine SQL failed: %1 \u2014 %2").arg(message, sql)), __FILE__,
                     __LINE__);
        return false;
    }
    return true;
}

std::optional<QString> TempDatabase::engineScalar(const QString& sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(engine(), sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
        return std::nullopt;
    std::optional<QString> value;
    if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_type(statement, 0) != SQLITE_NULL)
        value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    return value;
}

bool TempDatabase::touchFile()
{
    const int code
        = QProcess::execute(QStringLiteral("touch"), { QStringLiteral("-d"), QStringLiteral("+1 hour"), m_path });
    if (code != 0) {
        QTest::qFail(qPrintable(QStringLiteral("touch %1 exited with %2").arg(m_path).arg(code)), __FILE__, __LINE__);
        return false;
    }
    return true;
}

bool TempDatabase::fileChecked()
{
    return !m_db->fileGone() && m_db->fileSettled();
}

void TempDatabase::reopen(LocalDB::Schema schema)
{
    m_db.reset();
    m_db = std::make_unique<LocalDB>(m_path, schema);
}
