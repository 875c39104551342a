#pragma once

#include <functional>

class EngineManager;

// What the thread pane needs of the engine manager: raising the inbox's change counter after mark-read, which also
// refreshes the unread badge, and the manager itself for the message list's media download states (none in tests
// that only count the raises). The GUI thread only.
class ThreadPaneEngine final
{
public:
    explicit ThreadPaneEngine(EngineManager& engine);
    explicit ThreadPaneEngine(std::function<void()> raiseInboxRevision);

    // The inbox revision plus one, then the unread badge refreshed.
    void raiseInboxRevision() const;
    // The engine manager behind the facade; null for a facade built from a function.
    EngineManager* manager() const { return m_manager; }

private:
    EngineManager* m_manager = nullptr;
    std::function<void()> m_raiseInboxRevision;
};
