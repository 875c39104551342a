#include "platform/X11GlobalHotKeys.h"

#include <QSocketNotifier>
#include <QtGlobal>

#include <map>
#include <set>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

// X reports a refused grab asynchronously, through the error handler; the handler is swapped in around each grab.
bool s_grabRefused = false;
int recordGrabError(Display*, XErrorEvent* event)
{
    if (event->error_code == BadAccess)
        s_grabRefused = true;
    return 0;
}

KeySym keySymFor(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return XK_a + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return XK_0 + (key - Qt::Key_0);
    return NoSymbol;
}

unsigned int maskFor(Qt::KeyboardModifiers modifiers)
{
    unsigned int mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= ShiftMask;
    if (modifiers & Qt::ControlModifier)
        mask |= ControlMask;
    if (modifiers & Qt::AltModifier)
        mask |= Mod1Mask;
    if (modifiers & Qt::MetaModifier)
        mask |= Mod4Mask;
    return mask;
}

// The modifier bit a lock key sets on this server (Num Lock is usually Mod2, Scroll Lock varies); 0 when unmapped.
unsigned int lockMask(Display* display, KeySym lock)
{
    const KeyCode code = XKeysymToKeycode(display, lock);
    if (code == 0)
        return 0;
    unsigned int mask = 0;
    if (XModifierKeymap* map = XGetModifierMapping(display)) {
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int i = 0; i < map->max_keypermod; ++i) {
                if (map->modifiermap[modifier * map->max_keypermod + i] == code)
                    mask = 1u << modifier;
            }
        }
        XFreeModifiermap(map);
    }
    return mask;
}

} // namespace

struct X11GlobalHotKeys::Private
{
    struct Grab
    {
        KeyCode code = 0;
        unsigned int mask = 0;
    };

    Display* display = nullptr;
    Window root = 0;
    QSocketNotifier* notifier = nullptr;
    std::map<int, Grab> grabs;
    // Keys held down now: a key held long repeats its press, and one press must toggle only once.
    std::set<unsigned int> down;
    // Every combination of the lock keys' bits, 0 first.
    QList<unsigned int> lockVariants;
    unsigned int lockBits = 0;

    void ungrab(const Grab& grab)
    {
        for (unsigned int locks : std::as_const(lockVariants))
            XUngrabKey(display, grab.code, grab.mask | locks, root);
        XFlush(display);
    }
};

X11GlobalHotKeys::X11GlobalHotKeys(const QString& display, QObject* parent)
    : GlobalHotKeys(parent)
    , d(std::make_unique<Private>())
{
    const QByteArray name = display.toLocal8Bit();
    d->display = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    if (!d->display) {
        m_error = QStringLiteral("Global hot keys need an X11 display; none could be opened.");
        return;
    }
    d->root = DefaultRootWindow(d->display);
    // Held keys then repeat presses without releases in between, so a release means the key really went up.
    XkbSetDetectableAutoRepeat(d->display, True, nullptr);
    const unsigned int locks[] = { LockMask, lockMask(d->display, XK_Num_Lock), lockMask(d->display, XK_Scroll_Lock) };
    d->lockVariants = { 0 };
    for (unsigned int lock : locks) {
        if (lock == 0 || (d->lockBits & lock))
            continue;
        d->lockBits |= lock;
        const QList<unsigned int> current = d->lockVariants;
        for (unsigned int variant : current)
            d->lockVariants << (variant | lock);
    }
    d->notifier = new QSocketNotifier(ConnectionNumber(d->display), QSocketNotifier::Read, this);
    connect(d->notifier, &QSocketNotifier::activated, this, &X11GlobalHotKeys::readEvents);
}

X11GlobalHotKeys::~X11GlobalHotKeys()
{
    if (!d->display)
        return;
    for (const auto& [id, grab] : d->grabs)
        d->ungrab(grab);
    XCloseDisplay(d->display);
}

bool X11GlobalHotKeys::registerHotKey(int id, int key, Qt::KeyboardModifiers modifiers)
{
    if (!d->display)
        return false;
    unregisterHotKey(id);
    const KeySym sym = keySymFor(key);
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d->display, sym);
    if (code == 0) {
        m_error = QStringLiteral("This keyboard has no key for the hot key.");
        return false;
    }
    const Private::Grab grab { code, maskFor(modifiers) };

    XSync(d->display, False);
    s_grabRefused = false;
    XErrorHandler previous = XSetErrorHandler(recordGrabError);
    for (unsigned int locks : std::as_const(d->lockVariants))
        XGrabKey(d->display, code, grab.mask | locks, d->root, False, GrabModeAsync, GrabModeAsync);
    XSync(d->display, False);
    XSetErrorHandler(previous);
    if (s_grabRefused) {
        d->ungrab(grab);
        m_error = QStringLiteral("Another application already uses this hot key.");
        return false;
    }
    d->grabs[id] = grab;
    m_error.clear();
    // XSync may have moved events into Xlib's queue, where the socket no longer signals them.
    QMetaObject::invokeMethod(this, &X11GlobalHotKeys::readEvents, Qt::QueuedConnection);
    return true;
}

void X11GlobalHotKeys::unregisterHotKey(int id)
{
    const auto found = d->grabs.find(id);
    if (found == d->grabs.end())
        return;
    d->ungrab(found->second);
    d->grabs.erase(found);
}

bool X11GlobalHotKeys::isRegistered(int id) const
{
    return d->grabs.count(id) > 0;
}

void X11GlobalHotKeys::readEvents()
{
    QList<int> hits;
    while (XPending(d->display) > 0) {
        XEvent event;
        XNextEvent(d->display, &event);
        if (event.type == KeyRelease) {
            d->down.erase(event.xkey.keycode);
            continue;
        }
        if (event.type != KeyPress || !d->down.insert(event.xkey.keycode).second)
            continue;
        const unsigned int state = event.xkey.state & ~d->lockBits;
        for (const auto& [id, grab] : d->grabs) {
            if (grab.code == event.xkey.keycode && grab.mask == state)
                hits << id;
        }
    }
    // Emitted after the queue is drained: a receiver may register or unregister keys.
    for (int id : std::as_const(hits))
        emit pressed(id);
}
