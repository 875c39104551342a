#pragma once

#include <QObject>
#include <QTimer>

class LocalDB;

// Watches the assistant requests that engine-side tools post in the shared database. Each second it expires the
// requests nobody answered in time and releases the claims of ended processes. Answering them comes with the
// assistant back-end. The GUI thread only, on the connection it is given.
class AIRequestWatcher final : public QObject
{
    Q_OBJECT

public:
    static constexpr int intervalMs = 1000;
    static constexpr qint64 staleAfterMs = 120'000;

    explicit AIRequestWatcher(LocalDB& db, QObject* parent = nullptr);

    // Runs a pass at once and then every second; a second call restarts the one timer.
    void start();
    bool isActive() const { return m_timer.isActive(); }

private:
    void tick();

    LocalDB& m_db;
    QTimer m_timer;
};
