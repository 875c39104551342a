#pragma once

#include "platform/KeyInjector.h"

#include <QString>

#include <memory>

// Keystrokes through the XTest extension and the active window through the window manager's _NET_ACTIVE_WINDOW
// (or the input focus where no window manager runs), over a display connection of its own. The paste chord is found
// by key symbol, so it is Ctrl+V on any keyboard layout. A Wayland session cannot inject: synthetic X11 keys reach
// only X11 windows there.
class X11KeyInjector final : public KeyInjector
{
public:
    // `display` names the X display; empty means $DISPLAY.
    explicit X11KeyInjector(const QString& display = {});
    ~X11KeyInjector() override;

    // True on a Wayland session (XDG_SESSION_TYPE or WAYLAND_DISPLAY says so).
    static bool waylandSession();

    bool canInject() const override;
    std::optional<quint64> activeWindow() const override;
    void activateWindow(quint64 window) override;
    bool sendPasteChord() override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
