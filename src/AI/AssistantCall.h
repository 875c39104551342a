#pragma once

#include <functional>
#include <memory>

// One running assistant answer, as its caller holds it. Cancelling stops the work (a child process is killed) and
// guarantees that the caller's callback never runs; copies share the one call.
class AssistantCall final
{
public:
    AssistantCall();

    void cancel() const;
    bool isCancelled() const;
    // For the back-end: how to stop the work. Runs at most once, at the first cancel; at once when already cancelled.
    void setStopHook(std::function<void()> hook) const;
    // For the back-end: the work ended, so a later cancel has nothing to stop.
    void clearStopHook() const;

private:
    struct State
    {
        bool cancelled = false;
        std::function<void()> stop;
    };
    std::shared_ptr<State> m_state;
};
