#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <ctime>

// The GUI thread's clocks for benchmarks that time what a user waits for on it: processor time, the longest stall of
// its event loop, and a keystroke with the event-loop turns it causes.
namespace BenchStall {

inline qint64 cpuNs(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The calling thread's own processor time, which does not count the time a loaded machine leaves it waiting for a
// core.
inline qint64 threadCpuNs()
{
    return cpuNs(CLOCK_THREAD_CPUTIME_ID);
}

// The processor time of the whole process, its workers included.
inline qint64 processCpuNs()
{
    return cpuNs(CLOCK_PROCESS_CPUTIME_ID);
}

// Runs the event loop until what is posted now and what that posts in turn is handled: the layouts and the paint of
// the window that a change asks for, as the event loop's next turns run them for a user.
inline void settle()
{
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
}

} // namespace BenchStall

// Records how late each tick of a 5 ms timer comes, from its making: the GUI thread was busy for that long, or (on a
// shared machine) was not given a core. The processor time the thread used between two ticks tells the two apart: it
// is the longest stretch of work that held the event loop.
class StallProbe final : public QObject
{
public:
    static constexpr int probeMs = 5;

    StallProbe()
    {
        m_timer.setInterval(probeMs);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_clock.start();
        m_last = m_clock.nsecsElapsed();
        m_lastCpu = BenchStall::threadCpuNs();
        m_timer.start();
    }

    // The longest wait so far, in milliseconds, and the most processor time the thread spent within one wait. The
    // wait that is running counts too.
    double worst()
    {
        tick();
        return m_worst;
    }
    double worstBusy()
    {
        tick();
        return m_worstBusy;
    }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 cpu = BenchStall::threadCpuNs();
        m_worst = std::max(m_worst, double(now - m_last) / 1e6 - probeMs);
        m_worstBusy = std::max(m_worstBusy, double(cpu - m_lastCpu) / 1e6);
        m_last = now;
        m_lastCpu = cpu;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_lastCpu = 0;
    double m_worst = 0;
    double m_worstBusy = 0;
};
