#include "base/ScreenTicks.h"

#include "base/Scheduler.h"

#include <utility>

ScreenTicks::ScreenTicks(QObject* context, Scheduler& scheduler, qint64 intervalMs, std::function<void()> tick)
    : m_context(context)
    , m_scheduler(scheduler)
    , m_intervalMs(intervalMs)
    , m_tick(std::move(tick))
{
}

ScreenTicks::~ScreenTicks()
{
    m_scheduler.cancel(m_task);
}

void ScreenTicks::start()
{
    m_shown = true;
    if (!m_task)
        schedule();
}

void ScreenTicks::appeared()
{
    if (std::exchange(m_shown, true))
        return;
    schedule();
    m_tick();
}

void ScreenTicks::disappeared()
{
    m_shown = false;
    m_scheduler.cancel(std::exchange(m_task, 0));
}

void ScreenTicks::schedule()
{
    m_task = m_scheduler.schedule(m_intervalMs, m_context, [this] {
        schedule();
        m_tick();
    });
}
