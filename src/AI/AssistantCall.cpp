#include "AI/AssistantCall.h"

AssistantCall::AssistantCall()
    : m_state(std::make_shared<State>())
{
}

void AssistantCall::cancel() const
{
    if (m_state->cancelled)
        return;
    m_state->cancelled = true;
    if (auto stop = std::exchange(m_state->stop, nullptr))
        stop();
}

bool AssistantCall::isCancelled() const
{
    return m_state->cancelled;
}

void AssistantCall::setStopHook(std::function<void()> hook) const
{
    if (m_state->cancelled) {
        if (hook)
            hook();
        return;
    }
    m_state->stop = std::move(hook);
}

void AssistantCall::clearStopHook() const
{
    m_state->stop = nullptr;
}
