#pragma once

#include "platform/GlobalHotKeys.h"

#include <memory>

// Global hot keys through X11 key grabs on the root window, over a display connection of its own (so it works
// whatever Qt platform plugin draws the windows). A grab matches the exact modifier state, so each chord is grabbed
// once for every combination of Caps Lock, Num Lock and Scroll Lock: the chord works whichever lock is on. Without
// a display (or under Wayland, where X11 grabs see only X11 windows) registration fails with a reason.
class X11GlobalHotKeys final : public GlobalHotKeys
{
    Q_OBJECT

public:
    // `display` names the X display; empty means $DISPLAY.
    explicit X11GlobalHotKeys(const QString& display = {}, QObject* parent = nullptr);
    ~X11GlobalHotKeys() override;

    bool registerHotKey(int id, int key, Qt::KeyboardModifiers modifiers) override;
    void unregisterHotKey(int id) override;
    bool isRegistered(int id) const override;
    QString errorString() const override { return m_error; }

private:
    struct Private;
    void readEvents();

    std::unique_ptr<Private> d;
    QString m_error;
};
