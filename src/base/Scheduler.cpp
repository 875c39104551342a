#include "base/Scheduler.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {
class TimerScheduler final : public Scheduler
{
public:
    quint64 schedule(qint64 delayMs, QObject* context, std::function<void()> task) override
    {
        const quint64 id = ++m_lastId;
        auto* timer = new QTimer(context);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, timer, [this, id, timer, task = std::move(task)] {
            m_timers.remove(id);
            timer->deleteLater();
            task();
        });
        m_timers.insert(id, timer);
        timer->start(int(std::clamp<qint64>(delayMs, 0, std::numeric_limits<int>::max())));
        return id;
    }

    void cancel(quint64 id) override
    {
        // Stopped at once: a timer only waiting for its deletion could still fire within this turn.
        if (QPointer<QTimer> timer = m_timers.take(id)) {
            timer->stop();
            timer->deleteLater();
        }
    }

    qint64 nowMs() const override { return QDateTime::currentMSecsSinceEpoch(); }

private:
    quint64 m_lastId = 0;
    QHash<quint64, QPointer<QTimer>> m_timers;
};
} // namespace

Scheduler& Scheduler::system()
{
    static TimerScheduler scheduler;
    return scheduler;
}
