#include "base/CoalescedCall.h"

CoalescedCall::CoalescedCall(QObject* context, std::function<void()> call)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    QObject::connect(&m_timer, &QTimer::timeout, context, std::move(call));
}

void CoalescedCall::request()
{
    if (!m_timer.isActive())
        m_timer.start();
}
