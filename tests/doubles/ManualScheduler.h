#pragma once

#include "base/Scheduler.h"

#include <QList>
#include <QPointer>

// A scheduler whose clock moves only when the test advances it; due tasks run in order of their due time.
class ManualScheduler final : public Scheduler
{
public:
    explicit ManualScheduler(qint64 startMs = 1'700'000'000'000);

    quint64 schedule(qint64 delayMs, QObject* context, std::function<void()> task) override;
    void cancel(quint64 id) override;
    qint64 nowMs() const override { return m_now; }

    // Moves the clock forward, running every task that falls due on the way.
    void advance(qint64 ms);
    // Delays of the tasks still waiting, in the order they were scheduled.
    QList<qint64> pendingDelays() const;
    int pendingCount() const;

private:
    struct Task
    {
        quint64 id;
        qint64 due;
        qint64 delay;
        QPointer<QObject> context;
        bool hasContext;
        std::function<void()> run;
    };
    qint64 m_now;
    quint64 m_lastId = 0;
    QList<Task> m_tasks;
};
