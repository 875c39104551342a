#pragma once

#include "platform/KeyInjector.h"

#include <QList>

// Records activations and paste chords; the test sets whether injection is possible and which window is active.
class FakeKeyInjector final : public KeyInjector
{
public:
    bool injectable = true;
    std::optional<quint64> active = 42;
    QList<quint64> activated;
    int pastes = 0;

    bool canInject() const override { return injectable; }
    std::optional<quint64> activeWindow() const override { return active; }
    void activateWindow(quint64 window) override { activated << window; }
    bool sendPasteChord() override
    {
        ++pastes;
        return injectable;
    }
};
