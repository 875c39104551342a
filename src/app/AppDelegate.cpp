#include "app/AppDelegate.h"

#include "calendar/CallRecorder.h"
#include "engines/EngineManager.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include <algorithm>

namespace {
// How often, and how long at most, a new window's frame is looked for.
constexpr int frameLookMs = 50;
constexpr qint64 frameWaitMs = 10000;
} // namespace

AppDelegate::AppDelegate(QObject* parent)
    : QObject(parent)
{
    m_frameWatch.setInterval(frameLookMs);
    connect(&m_frameWatch, &QTimer::timeout, this, &AppDelegate::fitWithFrame);
}

EngineManager* AppDelegate::engine() const
{
    return m_engine;
}

CallRecorder* AppDelegate::calls() const
{
    return m_calls;
}

void AppDelegate::setEngine(EngineManager* engine)
{
    m_engine = engine;
}

void AppDelegate::setCalls(CallRecorder* calls)
{
    m_calls = calls;
}

std::optional<QSize> AppDelegate::launchResize(QSize current)
{
    if (current.width() < 1100 || current.height() < 700)
        return launchWindowSize;
    return std::nullopt;
}

namespace {
// `geometry` cut to `room` and moved into it. Where the window stands out on the right or bottom it moves left or up;
// the top left corner wins, so that the title bar stays reachable.
QRect fitInto(QRect geometry, const QRect& room)
{
    geometry.setSize(geometry.size().boundedTo(room.size()));
    geometry.moveLeft(std::max(room.left(), std::min(geometry.left(), room.right() - geometry.width() + 1)));
    geometry.moveTop(std::max(room.top(), std::min(geometry.top(), room.bottom() - geometry.height() + 1)));
    return geometry;
}

QMargins frameOf(const QWidget& window)
{
    const QRect inner = window.geometry();
    const QRect outer = window.frameGeometry();
    return { inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
             outer.bottom() - inner.bottom() };
}
} // namespace

QRect AppDelegate::launchGeometry(const QRect& current, const QMargins& frame, const QRect& available)
{
    const QRect room = available.marginsRemoved(frame);
    const std::optional<QSize> resized = launchResize(current.size());
    QRect geometry(current.topLeft(), resized.value_or(current.size()));
    if (resized)
        geometry.moveCenter(room.center());
    return fitInto(geometry, room);
}

std::optional<QRect> AppDelegate::restoredGeometry(const QRect& stored, const QMargins& frame,
                                                   const QList<QRect>& available)
{
    if (!stored.isValid())
        return std::nullopt;
    for (const QRect& area : available) {
        if (area.contains(stored.marginsAdded(frame).center()))
            return fitInto(stored, area.marginsRemoved(frame));
    }
    return std::nullopt;
}

bool AppDelegate::restoreGeometry(QWidget& window, const QMargins& frame)
{
    const QSettings settings;
    const QRect stored = settings.value(windowGeometryKey).toRect();
    QList<QRect> available;
    for (const QScreen* screen : QGuiApplication::screens())
        available << screen->availableGeometry();
    const std::optional<QRect> geometry = restoredGeometry(stored, frame, available);
    if (!geometry)
        return false;
    window.setGeometry(*geometry);
    if (settings.value(windowMaximizedKey, false).toBool())
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
    return true;
}

void AppDelegate::rememberGeometry(const QWidget& window)
{
    QSettings settings;
    // The size and place a maximized window returns to, so that it is not maximized again over the whole screen.
    settings.setValue(windowGeometryKey, window.normalGeometry());
    settings.setValue(windowMaximizedKey, window.isMaximized());
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event)
{
    // With a tray, closing only hides the window and the application may end much later, or be killed.
    if (watched == m_window && event->type() == QEvent::Close)
        rememberGeometry(*m_window);
    return QObject::eventFilter(watched, event);
}

void AppDelegate::fitWithFrame()
{
    if (!m_window) {
        m_frameWatch.stop();
        return;
    }
    const QMargins frame = frameOf(*m_window);
    const QScreen* screen = m_window->screen();
    if (frame.isNull() || !screen) {
        // A window manager that draws no frame never tells one.
        if (m_frameWatched.hasExpired(frameWaitMs))
            m_frameWatch.stop();
        return;
    }
    m_frameWatch.stop();
    if (m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const QRect room = screen->availableGeometry().marginsRemoved(frame);
    m_window->setMinimumSize(minimumWindowSize.boundedTo(room.size()));
    // The place given at launch, not the one the window has now: the window manager may report where it first put
    // the window before it takes that place.
    if (const QRect fitted = fitInto(m_placed, room); fitted != m_placed)
        m_window->setGeometry(fitted);
}

void AppDelegate::applicationDidFinishLaunching(QWidget* window)
{
    if (!window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    window->installEventFilter(this);
    const QScreen* screen = window->screen();
    const QRect current = window->geometry();
    const QMargins frame = frameOf(*window);
    if (!screen) {
        window->setMinimumSize(minimumWindowSize);
        if (const auto resized = launchResize(window->size()))
            window->resize(*resized);
        return;
    }
    const QRect available = screen->availableGeometry();
    window->setMinimumSize(minimumWindowSize.boundedTo(available.marginsRemoved(frame).size()));
    if (!restoreGeometry(*window, frame)) {
        const QRect geometry = launchGeometry(current, frame, available);
        if (geometry != current)
            window->setGeometry(geometry);
    }
    m_placed = window->geometry();
    // A window the window manager has not framed yet has no frame so far: its place is checked again once it has. No
    // event says so (the window may keep its place and size), so the frame is looked for until it is there.
    if (frame.isNull()) {
        m_frameWatched.start();
        m_frameWatch.start();
    }
}

bool AppDelegate::applicationShouldTerminateAfterLastWindowClosed(bool trayAvailable)
{
    return !trayAvailable;
}

void AppDelegate::applicationWillTerminate()
{
    qInfo("AppDelegate.applicationWillTerminate: shutting down");
    if (m_window)
        rememberGeometry(*m_window);
    if (m_calls)
        m_calls->stopForQuit();
    if (m_engine)
        m_engine->stopAll();
}
