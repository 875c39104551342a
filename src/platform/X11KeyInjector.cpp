#include "platform/X11KeyInjector.h"

#include <QtGlobal>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// The window a root property names, such as _NET_ACTIVE_WINDOW; nothing when the window manager does not set it.
std::optional<Window> windowProperty(Display* display, Window root, Atom property)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, root, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data)
            != Success
        || !data)
        return std::nullopt;
    std::optional<Window> window;
    if (type == XA_WINDOW && format == 32 && count == 1)
        window = *reinterpret_cast<Window*>(data);
    XFree(data);
    if (window && *window == 0)
        return std::nullopt;
    return window;
}

} // namespace

struct X11KeyInjector::Private
{
    Display* display = nullptr;
    Window root = 0;
    bool xtest = false;
    Atom activeWindow = 0;
};

X11KeyInjector::X11KeyInjector(const QString& display)
    : d(std::make_unique<Private>())
{
    const QByteArray name = display.toLocal8Bit();
    d->display = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    if (!d->display)
        return;
    d->root = DefaultRootWindow(d->display);
    int event = 0, error = 0, major = 0, minor = 0;
    d->xtest = XTestQueryExtension(d->display, &event, &error, &major, &minor);
    d->activeWindow = XInternAtom(d->display, "_NET_ACTIVE_WINDOW", False);
}

X11KeyInjector::~X11KeyInjector()
{
    if (d->display)
        XCloseDisplay(d->display);
}

bool X11KeyInjector::waylandSession()
{
    return qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

bool X11KeyInjector::canInject() const
{
    return d->display && d->xtest && !waylandSession();
}

std::optional<quint64> X11KeyInjector::activeWindow() const
{
    if (!d->display)
        return std::nullopt;
    if (const std::optional<Window> active = windowProperty(d->display, d->root, d->activeWindow))
        return quint64(*active);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d->display, &focus, &revert);
    if (focus == None || focus == PointerRoot)
        return std::nullopt;
    return quint64(focus);
}

void X11KeyInjector::activateWindow(quint64 window)
{
    if (!d->display)
        return;
    // A window that is gone would raise BadWindow and end the process through Xlib's default handler.
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    if (windowProperty(d->display, d->root, d->activeWindow)) {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = Window(window);
        event.xclient.message_type = d->activeWindow;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2; // from a pager: the window manager obeys without focus-stealing checks
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(d->display, d->root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    } else {
        XRaiseWindow(d->display, Window(window));
        XSetInputFocus(d->display, Window(window), RevertToParent, CurrentTime);
    }
    XSync(d->display, False);
    XSetErrorHandler(previous);
}

bool X11KeyInjector::sendPasteChord()
{
    if (!canInject())
        return false;
    const KeyCode control = XKeysymToKeycode(d->display, XK_Control_L);
    const KeyCode v = XKeysymToKeycode(d->display, XK_v);
    if (control == 0 || v == 0)
        return false;
    XTestFakeKeyEvent(d->display, control, True, CurrentTime);
    XTestFakeKeyEvent(d->display, v, True, CurrentTime);
    XTestFakeKeyEvent(d->display, v, False, CurrentTime);
    XTestFakeKeyEvent(d->display, control, False, CurrentTime);
    XFlush(d->display);
    return true;
}
