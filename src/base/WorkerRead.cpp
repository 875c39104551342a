#include "base/WorkerRead.h"

#include <QThreadPool>

namespace {
struct DecodingPool
{
    DecodingPool() { pool.setMaxThreadCount(2); }
    QThreadPool pool;
};
Q_GLOBAL_STATIC(DecodingPool, decodingPool)

struct SecretsPool
{
    SecretsPool() { pool.setMaxThreadCount(1); }
    QThreadPool pool;
};
Q_GLOBAL_STATIC(SecretsPool, secretsPool)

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
    return &secretsPool()->pool;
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
    workerPool(WorkerLane::Secrets)->waitForDone();
}
