#pragma once

#include "engines/IngestBurst.h"
#include "engines/IngestJob.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <atomic>
#include <memory>
#include <optional>

class IngestQueries;
class LocalDB;
class QThread;
class QTimer;

// Stores bursts of engine events on a thread of its own, over a connection of its own, each burst in one
// transaction; bursts of one account that queued up while the worker was busy go into one transaction together, up
// to a bound, since each commit costs a sync of the file. A burst that cannot commit (another process holds the write
// lock, the disk is full, the COMMIT fails) is rolled back, kept and tried again after a growing delay until it
// commits; later bursts of the same account wait behind it, so an account's events are stored in the order they came.
// Other accounts go on meanwhile. What the GUI thread must do after a commit comes back through `committed`. Lives on
// its thread from construction to finish().
class IngestWorker final : public QObject
{
    Q_OBJECT

public:
    // Short, so that one locked burst does not hold the thread: the retries do the waiting.
    static constexpr int busyTimeoutMs = 250;
    // How long a transaction waits at most for a writer of the GUI thread that is waiting for the lock.
    static constexpr int giveWayMs = 250;
    // The last try before the end waits longer for a writer that is about to let go.
    static constexpr int finalBusyTimeoutMs = 2000;
    static constexpr qint64 firstRetryDelayMs = 50;
    static constexpr qint64 maxRetryDelayMs = 2000;
    // Events stored in one transaction at most: the engines write the same file and wait while it is held.
    static constexpr qsizetype maxEventsPerTransaction = 1000;
    // What the bursts remember of each other is forgotten this often at least.
    static constexpr qint64 memoryLifetimeMs = 1000;

    // `databasePath` is the application's file, whose schema is already in place. `home` is the thread that takes
    // the worker back at finish() and deletes it.
    IngestWorker(QString databasePath, QThread* home);
    ~IngestWorker() override;

    // Worker thread: queues the bursts behind those of their accounts still waiting; what it can is stored once the
    // hand-overs already on their way have queued too.
    void accept(const QList<IngestJob>& jobs);
    // Worker thread, last call: one more try for every burst still queued; what fails then is logged as lost. Closes
    // the connection and hands the worker back to its home thread.
    void finish();

signals:
    // Bursts that committed, in the order they committed.
    void committed(const QList<IngestOutcome>& outcomes);

private:
    struct Waiting
    {
        int attempts = 0;
        qint64 dueMs = 0;
    };

    void drain();
    // Joins the queued bursts of each account, in their order, into as few as the bound allows.
    void mergeQueue();
    // One burst in one transaction; false when nothing of it is stored and it has to be tried again.
    bool store(const IngestJob& job, IngestOutcome& outcome);
    void scheduleRetry();
    // Copies the committed log into the file on a worker of the pool over a connection of its own, so that the next
    // transaction does not wait for it.
    void checkpointBeside();
    LocalDB& connection();

    QString m_path;
    QThread* m_home;
    std::unique_ptr<LocalDB> m_db;
    // The ingestion's statements, kept prepared for as long as the connection lives.
    std::unique_ptr<IngestQueries> m_writes;
    // Bursts not stored yet, in the order they came.
    QList<IngestJob> m_queue;
    // Accounts whose first queued burst failed, with its tries so far and when to try again.
    QHash<QUuid, Waiting> m_waiting;
    QTimer* m_retryTimer;
    // Shared with the checkpoint running on the pool, which may outlive the worker.
    struct Checkpoint
    {
        std::atomic<bool> requested = false;
        std::atomic<bool> running = false;
    };
    std::shared_ptr<Checkpoint> m_checkpoint;
    bool m_drainPosted = false;
    IngestBurst::Memory m_memory;
    // Other connections' commits as of the last commit of ours, and when the memory was started.
    std::optional<qint64> m_memoryVersion;
    qint64 m_memorySinceMs = 0;
    QElapsedTimer m_clock;
};
