#include "base/WorkerRead.h"

#include <QMutex>
#include <QThread>
#include <QThreadPool>

namespace {
struct DecodingPool
{
    DecodingPool() { pool.setMaxThreadCount(2); }
    QThreadPool pool;
};
Q_GLOBAL_STATIC(DecodingPool, decodingPool)

// Threads as the work needs them, however few cores: a connection closing on a shared thread waits for this work,
// and a pool as small as the shared one could have that thread and every other one waiting.
struct DatabaseFilePool
{
    DatabaseFilePool() { pool.setMaxThreadCount(64); }
    QThreadPool pool;
};
Q_GLOBAL_STATIC(DatabaseFilePool, databaseFilePool)

// Never destroyed: a pool's destructor waits for its work, and a call waiting on a locked keyring (an unlock prompt
// nobody answers) would hold the process at exit for good. The thread goes with the process.
QThreadPool* secretsPool()
{
    static QThreadPool* const pool = [] {
        auto* secrets = new QThreadPool;
        secrets->setMaxThreadCount(1);
        return secrets;
    }();
    return pool;
}

QThreadPool* workerPool(WorkerLane lane)
{
    switch (lane) {
    case WorkerLane::Shared:
        return QThreadPool::globalInstance();
    case WorkerLane::Decoding:
        return &decodingPool()->pool;
    case WorkerLane::DatabaseFile:
        return &databaseFilePool()->pool;
    case WorkerLane::Secrets:
        break;
    }
    return secretsPool();
}
} // namespace

namespace {
// The threads let finish that have not finished yet, as far as the GUI thread has heard.
struct FinishingThreads
{
    QMutex mutex;
    QList<QThread*> threads;
};
Q_GLOBAL_STATIC(FinishingThreads, finishingThreads)

bool forget(QThread* thread)
{
    const QMutexLocker lock(&finishingThreads()->mutex);
    return finishingThreads()->threads.removeOne(thread);
}
} // namespace

void letThreadFinish(QThread* thread)
{
    {
        const QMutexLocker lock(&finishingThreads()->mutex);
        finishingThreads()->threads.append(thread);
    }
    // Said on the thread itself; deleted from the GUI thread, whose object it is.
    QObject::connect(thread, &QThread::finished, thread, [thread] {
        if (forget(thread))
            thread->deleteLater();
    });
    if (thread->isFinished() && forget(thread))
        thread->deleteLater();
}

void WorkerDetail::start(WorkerLane lane, std::function<void()> job)
{
    workerPool(lane)->start(std::move(job));
}

void waitForWorkers()
{
    workerPool(WorkerLane::Shared)->waitForDone();
    workerPool(WorkerLane::Decoding)->waitForDone();
    workerPool(WorkerLane::DatabaseFile)->waitForDone();
    QList<QThread*> threads;
    {
        const QMutexLocker lock(&finishingThreads()->mutex);
        threads.swap(finishingThreads()->threads);
    }
    for (QThread* thread : std::as_const(threads)) {
        thread->wait();
        delete thread;
    }
}
