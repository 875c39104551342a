#include "platform/X11Compositing.h"

#include "platform/X11KeyInjector.h"

#include <QByteArray>

#include <X11/Xlib.h>

bool X11Compositing::managerRunning(const QString& display)
{
    if (X11KeyInjector::waylandSession())
        return true;
    const QByteArray name = display.toLocal8Bit();
    Display* connection = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    if (!connection)
        return true;
    // The manager of screen N owns the selection _NET_WM_CM_Sn (EWMH, "Compositing Managers").
    const QByteArray selection = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(connection));
    const bool running = XGetSelectionOwner(connection, XInternAtom(connection, selection.constData(), False)) != 0;
    XCloseDisplay(connection);
    return running;
}
