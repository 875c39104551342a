#pragma once

#include <QtGlobal>

#include <functional>

class QObject;
class Scheduler;

// The periodic reads of a screen that is kept while another shows: `tick` runs every `intervalMs` on `scheduler`
// while the screen is on screen, and not at all while it is hidden; shown again, the screen reads at once, since
// what others wrote meanwhile is what the user comes back to see, and the interval starts over.
//
// A screen counts as shown from start(): its owner reads once by itself when it is made, then starts the ticks, so
// the first showing of the screen reads nothing more. GUI thread only; held by value by `context`, whose tasks go
// with it.
class ScreenTicks final
{
public:
    ScreenTicks(QObject* context, Scheduler& scheduler, qint64 intervalMs, std::function<void()> tick);
    ~ScreenTicks();
    ScreenTicks(const ScreenTicks&) = delete;
    ScreenTicks& operator=(const ScreenTicks&) = delete;

    void start();
    // The screen came on screen: after a hidden spell, `tick` now and then at the interval; nothing while shown.
    void appeared();
    // The screen went off screen: no tick runs until it comes back.
    void disappeared();
    bool ticking() const { return m_task != 0; }

private:
    void schedule();

    QObject* m_context;
    Scheduler& m_scheduler;
    qint64 m_intervalMs;
    std::function<void()> m_tick;
    bool m_shown = false;
    quint64 m_task = 0;
};
