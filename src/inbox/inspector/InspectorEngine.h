#pragma once

#include <functional>

class EngineManager;
class LocalDB;

// What the contact inspector works over: the application's database connection, and the engine manager's raise of
// the inbox's change counter, which also refreshes the unread badge. Tests build it over a bare database and count
// the raises. The GUI thread only.
class InspectorEngine final
{
public:
    InspectorEngine(LocalDB& db, EngineManager& engine);
    InspectorEngine(LocalDB& db, std::function<void()> raiseInboxRevision);

    LocalDB& db() const { return *m_db; }
    // The inbox revision plus one, then the unread badge refreshed.
    void raiseInboxRevision() const;

private:
    LocalDB* m_db;
    std::function<void()> m_raiseInboxRevision;
};
