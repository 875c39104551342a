#include "engines/IngestWorker.h"

#include "db/IngestQueries.h"
#include "db/LocalDB.h"
#include "db/WorkerDbRead.h"
#include "engines/IngestBurst.h"

#include <QDebug>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <utility>

namespace {
// A long catch-up (a lock released after a flood) hands its results over in parts, so the inbox follows it; a few
// bursts go over together.
constexpr qint64 handOverEveryMs = 100;
constexpr qsizetype handOverAtLeast = 64;

qint64 retryDelayMs(int attempts)
{
    const int doublings = std::min(attempts - 1, 16);
    return std::min(IngestWorker::firstRetryDelayMs << doublings, IngestWorker::maxRetryDelayMs);
}

int eventCount(const QList<IngestJob>& jobs)
{
    int count = 0;
    for (const IngestJob& job : jobs)
        count += int(job.events.size());
    return count;
}
} // namespace

IngestWorker::IngestWorker(QString databasePath, QThread* home)
    : m_path(std::move(databasePath))
    , m_home(home)
    , m_retryTimer(new QTimer(this))
    , m_checkpoint(std::make_shared<Checkpoint>())
{
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, &IngestWorker::drain);
    m_clock.start();
}

IngestWorker::~IngestWorker() = default;

LocalDB& IngestWorker::connection()
{
    // Opened on the worker's thread, where it is used; a file that could not be opened is tried again next time.
    if (m_db && !m_db->isOpen()) {
        m_writes.reset();
        m_db.reset();
    }
    if (!m_db) {
        m_db = std::make_unique<LocalDB>(m_path, LocalDB::Schema::Skip, LocalDB::Threads::One, LocalDB::Missing::Fail);
        m_db->setBusyTimeout(busyTimeoutMs);
        m_db->setBulkWriter(true);
        // A commit waited for the disk twice, for its own sync and for copying the log back into the file. Both now
        // happen beside the next transactions: the checkpoint after each commit syncs the log first, so a commit is
        // on the disk a moment later, and a crash of the application loses nothing (see checkpointBeside()).
        m_db->setAutoCheckpoint(false);
        m_db->setSyncOnCommit(false);
        // A transaction of a thousand messages with their search index outgrows the default 2 MB of pages.
        m_db->setPageCacheKiB(32 * 1024);
        m_writes = std::make_unique<IngestQueries>(*m_db);
    }
    return *m_db;
}

void IngestWorker::accept(const QList<IngestJob>& jobs)
{
    m_queue.append(jobs);
    // Hand-overs posted while the last transaction ran are queued before this drain runs, and share its commits.
    if (std::exchange(m_drainPosted, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_drainPosted = false;
            drain();
        },
        Qt::QueuedConnection);
}

void IngestWorker::mergeQueue()
{
    QList<IngestJob> merged;
    // Account -> the place of its last burst in `merged`, which later bursts of the account may join.
    QHash<QUuid, qsizetype> last;
    for (IngestJob& job : m_queue) {
        const auto open = last.constFind(job.accountId);
        if (open != last.cend()) {
            IngestJob& into = merged[*open];
            if (into.events.size() + job.events.size() <= maxEventsPerTransaction && into.slug == job.slug
                && into.channel == job.channel && into.photoAccount == job.photoAccount) {
                into.events += job.events;
                into.addressBook.insert(job.addressBook);
                into.bursts += job.bursts;
                continue;
            }
        }
        last.insert(job.accountId, merged.size());
        merged.append(std::move(job));
    }
    m_queue = std::move(merged);
}

void IngestWorker::drain()
{
    mergeQueue();
    QList<IngestOutcome> stored;
    QList<IngestJob> kept;
    QSet<QUuid> blocked;
    qint64 lastHandOver = m_clock.elapsed();
    for (IngestJob& job : m_queue) {
        const QUuid account = job.accountId;
        auto waiting = m_waiting.find(account);
        if (blocked.contains(account) || (waiting != m_waiting.end() && waiting->dueMs > m_clock.elapsed())) {
            blocked.insert(account);
            kept.append(std::move(job));
            continue;
        }
        IngestOutcome outcome;
        if (!store(job, outcome)) {
            if (waiting == m_waiting.end())
                waiting = m_waiting.insert(account, {});
            ++waiting->attempts;
            waiting->dueMs = m_clock.elapsed() + retryDelayMs(waiting->attempts);
            if (waiting->attempts == 1)
                qWarning("IngestWorker.store: the %d event(s) of %s could not be stored: %s; kept for another try",
                         int(job.events.size()), qUtf8Printable(job.slug), qUtf8Printable(connection().lastError()));
            blocked.insert(account);
            kept.append(std::move(job));
            continue;
        }
        if (waiting != m_waiting.end()) {
            qInfo("IngestWorker.store: the events of %s were stored after %d more tries", qUtf8Printable(job.slug),
                  waiting->attempts);
            m_waiting.erase(waiting);
        }
        stored.append(std::move(outcome));
        if (stored.size() >= handOverAtLeast && m_clock.elapsed() - lastHandOver >= handOverEveryMs) {
            emit committed(std::exchange(stored, {}));
            lastHandOver = m_clock.elapsed();
        }
    }
    m_queue = std::move(kept);
    if (!stored.isEmpty())
        emit committed(stored);
    scheduleRetry();
}

bool IngestWorker::store(const IngestJob& job, IngestOutcome& outcome)
{
    LocalDB& db = connection();
    // A write of the GUI thread (mark read, approve) goes first instead of waiting behind a whole flood.
    LocalDB::giveWayToBlockedWriters(giveWayMs);
    // BEGIN IMMEDIATE: the write lock now, or busy now, rather than a failed upgrade halfway through the burst.
    LocalDB::Transaction transaction(db);
    if (!transaction.isActive())
        return false;
    // Under the write lock: nobody else writes while the burst runs.
    const std::optional<qint64> version = db.othersVersion();
    if (!version || version != m_memoryVersion || m_clock.elapsed() - m_memorySinceMs > memoryLifetimeMs) {
        m_memory.forget();
        m_memorySinceMs = m_clock.elapsed();
    }
    m_memoryVersion = std::nullopt;
    IngestBurst burst(db, *m_writes, job, m_memory);
    std::optional<IngestOutcome> applied = burst.apply();
    // Leaving the scope without a commit rolls back whatever of the burst was written, and what it remembered.
    if (!applied || !transaction.commit())
        return false;
    m_memoryVersion = version;
    checkpointBeside();
    if (burst.failedWrites() > 0)
        qWarning("IngestWorker.store: %d write(s) for the %d event(s) of %s failed", burst.failedWrites(),
                 int(job.events.size()), qUtf8Printable(job.slug));
    outcome = std::move(*applied);
    return true;
}

void IngestWorker::checkpointBeside()
{
    // One checkpoint at a time; a commit while it runs sends it round once more. Whoever lowers `running` looks for a
    // request once more, so the last commit of a flood is never left waiting for one.
    m_checkpoint->requested.store(true);
    if (m_checkpoint->running.exchange(true))
        return;
    runOnWorker(
        this,
        [path = m_path, state = m_checkpoint] {
            LocalDB db(path, LocalDB::Schema::Skip, LocalDB::Threads::One, LocalDB::Missing::Fail);
            // It never waits for the write lock: nothing of the application need give way to it.
            db.setBulkWriter(true);
            for (;;) {
                while (state->requested.exchange(false)) {
                    if (!db.checkpoint())
                        qWarning("IngestWorker.checkpoint: %s", qUtf8Printable(db.lastError()));
                }
                state->running.store(false);
                if (!state->requested.load() || state->running.exchange(true))
                    return;
            }
        },
        [] {});
}

void IngestWorker::scheduleRetry()
{
    if (m_waiting.isEmpty()) {
        m_retryTimer->stop();
        return;
    }
    qint64 due = std::numeric_limits<qint64>::max();
    for (const Waiting& waiting : std::as_const(m_waiting))
        due = std::min(due, waiting.dueMs);
    m_retryTimer->start(int(std::clamp<qint64>(due - m_clock.elapsed(), 0, maxRetryDelayMs)));
}

void IngestWorker::finish()
{
    m_retryTimer->stop();
    if (!m_queue.isEmpty()) {
        m_waiting.clear();
        connection().setBusyTimeout(finalBusyTimeoutMs);
        drain();
        m_retryTimer->stop();
        if (!m_queue.isEmpty())
            qWarning("IngestWorker.finish: %d burst(s) with %d event(s) could not be stored before the end",
                     int(m_queue.size()), eventCount(m_queue));
        m_queue.clear();
        m_waiting.clear();
    }
    m_writes.reset();
    m_db.reset();
    moveToThread(m_home);
}
