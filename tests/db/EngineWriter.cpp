#include "EngineWriter.h"

#include "TestWait.h"

#include <QFile>

#include <sqlite3.h>

EngineWriter::EngineWriter(const QString& path, const QStringList& statements)
{
    m_thread = std::thread([this, file = QFile::encodeName(path), statements] {
        sqlite3* db = nullptr;
        if (sqlite3_open(file.constData(), &db) != SQLITE_OK) {
            m_errors << QStringLiteral("cannot open the engine's connection");
            sqlite3_close(db);
            m_running = false;
            return;
        }
        sqlite3_busy_timeout(db, TestWait::timeoutMs);
        for (const QString& sql : statements) {
            char* error = nullptr;
            if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK)
                m_errors << QString::fromUtf8(error ? error : "unknown error") + QStringLiteral(" \u2014 ") + sql;
            sqlite3_free(error);
        }
        sqlite3_close(db);
        m_running = false;
    });
}

EngineWriter::~EngineWriter()
{
    if (m_thread.joinable())
        m_thread.join();
}

QStringList EngineWriter::finish()
{
    if (m_thread.joinable())
        m_thread.join();
    return m_errors;
}
