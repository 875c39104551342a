#pragma once

#include <QObject>

#include <functional>

// Runs work after a delay on the GUI thread. Stores that wait (restart back-off, undo windows, highlights) take one
// of these, so tests can move time forward instead of sleeping.
class Scheduler
{
public:
    virtual ~Scheduler() = default;

    // Runs `task` once after `delayMs`, unless `context` is destroyed first. The returned id cancels it.
    virtual quint64 schedule(qint64 delayMs, QObject* context, std::function<void()> task) = 0;
    virtual void cancel(quint64 id) = 0;
    // Milliseconds on this scheduler's clock (wall clock for the real one).
    virtual qint64 nowMs() const = 0;

    // The process-wide scheduler backed by QTimer.
    static Scheduler& system();
};
