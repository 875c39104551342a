#include "base/WorkerRead.h"

#include <QThreadPool>

namespace {
struct DecodingPool
{
    DecodingPool() { pool.setMaxThreadCount(2); }
    QThreadPool pool;
};
Q_GLOBAL_STATIC(DecodingPool, decodingPool)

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
    case WorkerLane::Secrets:
        break;
    }
    return secretsPool();
}
} // namespace

void WorkerDetail::start(WorkerLane lane, std::function<void()> job)
{
    workerPool(lane)->start(std::move(job));
}

void waitForWorkers()
{
    workerPool(WorkerLane::Shared)->waitForDone();
    workerPool(WorkerLane::Decoding)->waitForDone();
}
