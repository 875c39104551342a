#include "base/WorkerRead.h"

#include <QThreadPool>

void waitForWorkers()
{
    // QtConcurrent::run without a pool of its own runs on the global one.
    QThreadPool::globalInstance()->waitForDone();
}
