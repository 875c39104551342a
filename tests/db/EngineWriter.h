#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <thread>

// Writes the database file from another thread over a connection of its own, as an engine process does while the
// application works: each statement is its own transaction. It waits for the lock as long as the suite waits for
// anything, not the engines' 5 s: the tests write in a tight loop beside it, which on a loaded machine, where this
// thread waits for a core between its tries, held it off for longer.
class EngineWriter final
{
public:
    EngineWriter(const QString& path, const QStringList& statements);
    ~EngineWriter();
    EngineWriter(const EngineWriter&) = delete;
    EngineWriter& operator=(const EngineWriter&) = delete;

    // Waits for the last statement; the messages of the statements that failed.
    QStringList finish();
    // False once the last statement has run (or the connection could not be opened).
    bool running() const { return m_running.load(); }

private:
    std::thread m_thread;
    QStringList m_errors;
    std::atomic<bool> m_running { true };
};
