#include "base/WorkerRead.h"

#include <QThreadPool>

namespace {
struct DecodingPool
{
    DecodingPool() { pool.setMaxThreadCount(2); }
    QThreadPool pool;
};
Q_GLOBAL_STATIC(DecodingPool, decodingPool)

QThreadPool* workerPool(WorkerLane lane)
{
    if (lane == WorkerLane::Shared)
        return QThreadPool::globalInstance();
    return &decodingPool()->pool;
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
