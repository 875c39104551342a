#pragma once

#include <QTimer>

#include <functional>

// One call per event-loop turn, however often it is asked for: the first request starts a zero-interval single-shot
// timer, later ones see it running. A burst of changes (a page logging 10,000 errors in a loop, a flood of engine
// events) then costs one redraw. Held by value by the object whose work it runs; dies with it.
class CoalescedCall final
{
public:
    CoalescedCall(QObject* context, std::function<void()> call);

    void request();
    bool isPending() const { return m_timer.isActive(); }

private:
    QTimer m_timer;
};
