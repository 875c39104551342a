#pragma once

#include <QString>

// Whether a compositing manager draws the X11 screen, so a window with see-through parts shows what lies behind it.
// Without one (a plain window manager, or none) the X server shows such a window's pixels as they are, and the
// see-through parts come out dark. Asks once over a display connection of its own, on the calling thread; a Wayland
// session always composites, and a display that cannot be opened counts as composited (nothing changes there).
class X11Compositing final
{
public:
    X11Compositing() = delete;

    // `display` names the X display; empty means $DISPLAY.
    static bool managerRunning(const QString& display = {});
};
