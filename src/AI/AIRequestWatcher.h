#pragma once

#include "AI/AssistantCall.h"

#include <QObject>
#include <QTimer>

class JexAI;
class LocalDB;

// Answers the assistant requests that engine-side tools post in the shared database. Each second it expires the
// requests nobody answered in time, releases the claims of ended processes, then claims the oldest waiting rows one
// at a time, expiring again before each claim, and writes each answer or error back, kept while another program holds
// the write lock (LocalDB::kept()). Claims this process holds are never released as stale, so a slow answer is not
// asked for twice. The GUI thread only, on the connection it is given.
class AIRequestWatcher final : public QObject
{
    Q_OBJECT

public:
    static constexpr int intervalMs = 1000;
    static constexpr qint64 staleAfterMs = 120'000;
    static constexpr int rowsPerPass = 5;

    // The assistant outlives the watcher.
    AIRequestWatcher(LocalDB& db, const JexAI& ai, QObject* parent = nullptr);
    ~AIRequestWatcher() override;

    // Expires stale rows, runs a pass at once and then every second; a second call restarts the one timer.
    void start();
    bool isActive() const { return m_timer.isActive(); }
    // A pass is answering rows; ticks meanwhile do nothing.
    bool isProcessing() const { return m_processing; }
    QString claimOwner() const;
    // One pass over the queue: up to five rows, answered one after another.
    void processPending();

    static QString noBackendText();

signals:
    // A pass has written its last row.
    void passFinished();

private:
    void answerNext();

    LocalDB& m_db;
    const JexAI& m_ai;
    QTimer m_timer;
    bool m_processing = false;
    int m_rowsThisPass = 0;
    AssistantCall m_current;
};
