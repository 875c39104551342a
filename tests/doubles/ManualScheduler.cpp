#include "doubles/ManualScheduler.h"

#include <algorithm>

ManualScheduler::ManualScheduler(qint64 startMs)
    : m_now(startMs)
{
}

quint64 ManualScheduler::schedule(qint64 delayMs, QObject* context, std::function<void()> task)
{
    const quint64 id = ++m_lastId;
    m_tasks.append({ id, m_now + delayMs, delayMs, context, context != nullptr, std::move(task) });
    return id;
}

void ManualScheduler::cancel(quint64 id)
{
    m_tasks.removeIf([id](const Task& task) { return task.id == id; });
}

void ManualScheduler::advance(qint64 ms)
{
    const qint64 target = m_now + ms;
    for (;;) {
        auto next = std::min_element(m_tasks.begin(), m_tasks.end(), [](const Task& a, const Task& b) {
            return a.due < b.due || (a.due == b.due && a.id < b.id);
        });
        if (next == m_tasks.end() || next->due > target)
            break;
        Task task = *next;
        m_tasks.erase(next);
        m_now = std::max(m_now, task.due);
        if (!task.hasContext || task.context)
            task.run();
    }
    m_now = target;
}

QList<qint64> ManualScheduler::pendingDelays() const
{
    QList<qint64> delays;
    for (const Task& task : m_tasks)
        delays << task.delay;
    return delays;
}

int ManualScheduler::pendingCount() const
{
    return int(m_tasks.size());
}
