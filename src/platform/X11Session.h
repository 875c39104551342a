#pragma once

#include <QSet>
#include <QString>

// What holds an X11 desktop session up, as found from outside it: the socket its X server listens on, and the
// processes of its window manager and compositing manager. Each call asks over a display connection of its own, on
// the calling thread (any thread); a display that cannot be reached gives nothing.
class X11Session final
{
public:
    X11Session() = delete;

    // The file the X server of `display` (":1", ":1.0", "unix:1", empty for $DISPLAY) listens on, as
    // "/tmp/.X11-unix/X1"; empty for a display reached over the network or a name it cannot read.
    static QString socketPath(const QString& display = {});
    // The window manager, as the process that made the window the root names in _NET_SUPPORTING_WM_CHECK (the X
    // server knows the process of each local client), and the pid that window gives in _NET_WM_PID; and the process
    // that owns the compositing manager's selection (_NET_WM_CM_S<screen>). Empty without a display or managers.
    static QSet<qint64> managerPids(const QString& display = {});
};
