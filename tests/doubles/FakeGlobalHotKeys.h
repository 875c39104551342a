#pragma once

#include "platform/GlobalHotKeys.h"

#include <map>

// Hot keys the test presses by id; remembers what is registered and how often registration was asked for.
class FakeGlobalHotKeys final : public GlobalHotKeys
{
    Q_OBJECT

public:
    bool refuse = false;
    int registrations = 0;

    bool registerHotKey(int id, int key, Qt::KeyboardModifiers modifiers) override
    {
        ++registrations;
        if (refuse)
            return false;
        m_keys[id] = { key, modifiers };
        return true;
    }
    void unregisterHotKey(int id) override { m_keys.erase(id); }
    bool isRegistered(int id) const override { return m_keys.count(id) > 0; }
    QString errorString() const override { return refuse ? QStringLiteral("refused by the test") : QString(); }

    std::pair<int, Qt::KeyboardModifiers> chord(int id) const { return m_keys.at(id); }
    // A press of the chord registered under `id`, or of another feature's key when nothing is.
    void press(int id) { emit pressed(id); }

private:
    std::map<int, std::pair<int, Qt::KeyboardModifiers>> m_keys;
};
