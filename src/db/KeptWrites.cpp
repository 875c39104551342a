#include "db/KeptWrites.h"

#include "base/WorkerRead.h"
#include "db/LocalDB.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

KeptWrites::KeptWrites(LocalDB& db)
    : m_db(db)
{
}

KeptWrites::~KeptWrites()
{
    finish();
}

bool KeptWrites::add(std::shared_ptr<Kept> kept)
{
    // Behind writes already kept the lock is taken anyway, and trying this one first would store it before them.
    if (m_queue.isEmpty() || m_finished) {
        const Outcome outcome = attempt(m_db, *kept, LocalDB::pressLockWaitMs, m_finished);
        if (outcome == Outcome::Again && m_finished)
            qWarning().noquote() << "KeptWrites:" << kept->action
                                 << "came after the end and is lost:" << kept->lastFailure;
        if (outcome != Outcome::Again || m_finished) {
            kept->deliver();
            return false;
        }
        qWarning().noquote() << "KeptWrites:" << kept->action
                             << "waits for the database to be free:" << kept->lastFailure;
    }
    m_queue.append(std::move(kept));
    emit pendingChanged();
    if (!m_trying)
        tryFirstOnWorker();
    return true;
}

KeptWrites::Outcome KeptWrites::attempt(LocalDB& db, Kept& kept, int waitMs, bool last)
{
    const std::lock_guard lock(kept.mutex);
    if (kept.settled)
        return *kept.settled;
    ++kept.tries;
    const int ownWaitMs = db.busyTimeout();
    db.setBusyTimeout(std::min(ownWaitMs, waitMs));
    const LocalDB::TransientCheck transient(db);
    std::optional<QString> failure;
    {
        LocalDB::Transaction transaction(db);
        if (!transaction.isActive()) {
            failure = db.failure(kept.action).message;
            kept.fail({ *failure });
        } else if ((failure = kept.writes(db))) {
            // Rolled back as the transaction goes.
        } else if (!transaction.commit()) {
            failure = db.failure(kept.action).message;
            kept.fail({ *failure });
        }
    }
    db.setBusyTimeout(ownWaitMs);
    if (!failure) {
        kept.settled = Outcome::Landed;
        return Outcome::Landed;
    }
    kept.lastFailure = *failure;
    if (transient.failed()) {
        // Given up: a try still queued on a worker must not store it after it was logged as lost.
        if (last)
            kept.settled = Outcome::Again;
        return Outcome::Again;
    }
    kept.settled = Outcome::Failed;
    return Outcome::Failed;
}

void KeptWrites::tryFirstOnWorker()
{
    if (m_queue.isEmpty() || m_finished)
        return;
    m_trying = true;
    runOnWorker(
        this,
        [path = m_db.path(), kept = m_queue.first()] {
            {
                const std::lock_guard lock(kept->mutex);
                if (kept->settled)
                    return *kept->settled;
            }
            // Skips the schema and makes no file: a file deleted meanwhile fails the try rather than taking the rows.
            LocalDB db(path, LocalDB::Schema::Skip, LocalDB::Threads::One, LocalDB::Missing::Fail);
            if (!db.isOpen()) {
                const std::lock_guard lock(kept->mutex);
                if (!kept->settled) {
                    kept->lastFailure = db.openError().value_or(kept->action + QStringLiteral(" failed"));
                    kept->fail({ kept->lastFailure });
                    kept->settled = Outcome::Failed;
                }
                return *kept->settled;
            }
            return attempt(db, *kept, LocalDB::pressLockWaitMs);
        },
        [this](Outcome outcome) { settleFirst(outcome); });
}

void KeptWrites::settleFirst(Outcome outcome)
{
    if (m_finished || m_queue.isEmpty())
        return;
    if (outcome == Outcome::Again) {
        QTimer::singleShot(retryPauseMs, this, &KeptWrites::tryFirstOnWorker);
        return;
    }
    m_trying = false;
    const std::shared_ptr<Kept> kept = m_queue.takeFirst();
    if (outcome == Outcome::Landed)
        qInfo().noquote() << "KeptWrites:" << kept->action << "stored after" << kept->tries << "tries";
    else
        qWarning().noquote() << "KeptWrites:" << kept->action << "failed:" << kept->lastFailure;
    emit pendingChanged();
    // The receiver may keep more writes from here: they queue behind those still waiting.
    kept->deliver();
    if (!m_trying)
        tryFirstOnWorker();
}

void KeptWrites::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    QElapsedTimer clock;
    clock.start();
    for (const std::shared_ptr<Kept>& kept : std::as_const(m_queue)) {
        // Waits for a try of it still running on a worker: if that one committed, this one writes nothing. Whatever
        // is queued on a worker after this writes nothing either.
        const Outcome outcome = attempt(m_db, *kept, int(std::max<qint64>(0, finalWaitMs - clock.elapsed())), true);
        if (outcome == Outcome::Again)
            qWarning().noquote() << "KeptWrites.finish:" << kept->action
                                 << "could not be stored before the end and is lost:" << kept->lastFailure;
        else if (outcome == Outcome::Failed)
            qWarning().noquote() << "KeptWrites.finish:" << kept->action << "failed:" << kept->lastFailure;
    }
    m_queue.clear();
}
