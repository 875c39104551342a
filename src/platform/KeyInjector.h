#pragma once

#include <QString>

#include <optional>

// Sends keystrokes to other applications and finds the window the user works in. Possible only on an X11 session
// with the XTest extension; under Wayland, or without a display, canInject() is false and the caller leaves text on
// the clipboard for the user to paste. The GUI thread only; nothing blocks.
class KeyInjector
{
public:
    virtual ~KeyInjector() = default;

    virtual bool canInject() const = 0;
    // The window that has the keyboard now (the active window, else the input focus); nothing when unknown.
    virtual std::optional<quint64> activeWindow() const = 0;
    // Brings the window to the front with the keyboard; a window that is gone is ignored.
    virtual void activateWindow(quint64 window) = 0;
    // Ctrl+V, pressed and released, to whatever has the keyboard.
    virtual bool sendPasteChord() = 0;
};
