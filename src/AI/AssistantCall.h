#pragma once

#include "base/Result.h"

#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <type_traits>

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

// `done` wrapped so that it runs only while `context` lives and `call` is not cancelled.
template<class T>
std::function<void(Result<T>)> guarded(QObject* context, AssistantCall call, std::function<void(Result<T>)> done)
{
    QPointer<QObject> guard(context);
    return [guard, call, done = std::move(done)](Result<T> outcome) {
        if (guard && !call.isCancelled())
            done(std::move(outcome));
    };
}

// Hands `outcome` to `done` on the next event-loop turn, unless the returned call is cancelled first or `context` is
// gone. Never from inside the caller: callers store the call after it returns.
template<class T>
AssistantCall reportSoon(QObject* context, std::function<void(Result<T>)> done, std::type_identity_t<Result<T>> outcome)
{
    AssistantCall call;
    auto report = guarded<T>(context, call, std::move(done));
    QTimer::singleShot(0, context, [report, outcome] { report(outcome); });
    return call;
}
