#pragma once

#include <QFutureInterface>
#include <QFutureWatcher>
#include <QObject>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

class QThread;

// Work off the GUI thread whose result comes back to an object that may be gone by then.
//
// runOnWorker(receiver, work, deliver) runs `work` (a callable that takes copies of what it needs, touches no QObject
// and opens its own database connection) on a worker pool and calls `deliver(result)` on the receiver's thread, only
// while the receiver lives. A receiver that goes away abandons its running work: it finishes on its own and its
// result goes nowhere. No destructor waits; waitForWorkers() at shutdown does, once, for everything.
//
// WorkerRead adds "the newest read wins" for one kind of read of a receiver: a result is delivered only if no newer
// read of the same kind started after it.

// Blocks until every piece of work started through this header has finished, except the keyring's: only the
// application's shutdown calls it, after the event loop has ended, so no worker outlives the objects it reads files
// for. A keyring call may wait on the user for good (an unlock prompt); it touches nothing of ours and is abandoned.
void waitForWorkers();

// Lets a thread of an object's own (one that runs an event loop for it) end without its owner waiting: the thread is
// deleted once it has finished, and waitForWorkers() waits for it. Its owner has already asked its loop to quit.
// GUI thread.
void letThreadFinish(QThread* thread);

// Where work runs. Decoding has two threads of its own, so that a screenful of pictures to decode never holds back
// the database reads queued on the shared pool.
enum class WorkerLane {
    Shared,
    Decoding,
    // One thread, so work is done in the order it was started: a secret stored and then read back is read after it
    // was stored. Also keeps a wait on the desktop's keyring (an unlock prompt) from holding a shared thread. Work
    // here must touch nothing but the keyring: shutdown does not wait for it.
    Secrets,
    // The database file's watch: work that waits (for the file to stand still, for a step of another thread), and that
    // a connection closing on any thread, a shared one among them, waits for. It never queues behind shared work.
    DatabaseFile,
};

namespace WorkerDetail {
template<class T, class Deliver> void deliverFrom(QFutureWatcher<T>* watcher, Deliver& deliver)
{
    if constexpr (std::is_void_v<T>) {
        deliver();
    } else {
        if (!watcher->future().isResultReadyAt(0))
            return;
        deliver(watcher->future().takeResult());
    }
}

// Hands the job to the pool; the job is held by a shared pointer because the pool copies what it runs.
void start(WorkerLane lane, std::function<void()> job);
} // namespace WorkerDetail

template<class Work, class Deliver>
void runOnWorker(QObject* receiver, Work&& work, Deliver&& deliver, WorkerLane lane = WorkerLane::Shared)
{
    using T = std::invoke_result_t<std::decay_t<Work>>;
    Q_ASSERT(receiver);
    // The watcher is the receiver's child: it dies with it and then delivers nothing, without waiting.
    auto* watcher = new QFutureWatcher<T>(receiver);
    QObject::connect(watcher, &QFutureWatcherBase::finished, receiver,
                     [watcher, deliver = std::forward<Deliver>(deliver)]() mutable {
                         watcher->deleteLater();
                         WorkerDetail::deliverFrom(watcher, deliver);
                     });
    QFutureInterface<T> promise;
    promise.reportStarted();
    watcher->setFuture(promise.future());
    auto job = std::make_shared<std::decay_t<Work>>(std::forward<Work>(work));
    WorkerDetail::start(lane, [promise, job]() mutable {
        if constexpr (std::is_void_v<T>)
            (*job)();
        else
            promise.reportAndMoveResult((*job)());
        promise.reportFinished();
    });
}

// One kind of read of one receiver (the contact list, a thread, a snapshot): keep it as a member of the receiver and
// start every read of that kind through it. Used on the receiver's thread only.
class WorkerRead final
{
public:
    explicit WorkerRead(QObject* receiver)
        : m_receiver(receiver)
    {
    }
    WorkerRead(const WorkerRead&) = delete;
    WorkerRead& operator=(const WorkerRead&) = delete;

    // Starts `work` on a worker; `deliver(result)` runs only if this is still the newest read when it finishes.
    template<class Work, class Deliver> void start(Work&& work, Deliver&& deliver, WorkerLane lane = WorkerLane::Shared)
    {
        const quint64 generation = ++m_started;
        // `this` outlives the delivery: it is a member of the receiver, whose children (the watcher) deliver only
        // from the event loop while the receiver is whole.
        runOnWorker(
            m_receiver, std::forward<Work>(work),
            [this, generation, deliver = std::forward<Deliver>(deliver)](auto&&... result) mutable {
                if (generation != m_started)
                    return;
                m_finished = generation;
                deliver(std::forward<decltype(result)>(result)...);
            },
            lane);
    }

    // Results of the reads started so far go nowhere (the source changed, the screen was cleared).
    void drop() { m_finished = ++m_started; }
    // True while the newest read has neither delivered nor been dropped.
    bool running() const { return m_finished != m_started; }

private:
    QObject* m_receiver;
    quint64 m_started = 0;
    quint64 m_finished = 0;
};
