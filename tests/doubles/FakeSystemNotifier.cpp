#include "doubles/FakeSystemNotifier.h"

void FakeSystemNotifier::bootstrap()
{
    ++m_bootstraps;
    if (!m_unavailableReason.isEmpty())
        emit unavailable(m_unavailableReason);
}

void FakeSystemNotifier::post(const Request& request)
{
    m_posted << request;
}

bool FakeSystemNotifier::respond(const QString& identifier, const QString& actionId)
{
    for (auto it = m_posted.crbegin(); it != m_posted.crend(); ++it) {
        if (it->identifier == identifier) {
            emit responded(actionId, it->userInfo);
            return true;
        }
    }
    return false;
}
