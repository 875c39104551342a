#include "app/AppDelegate.h"

#include "calendar/CallRecorder.h"
#include "engines/EngineManager.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

AppDelegate::AppDelegate(QObject* parent)
    : QObject(parent)
{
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

QRect AppDelegate::launchGeometry(const QRect& current, const QMargins& frame, const QRect& available)
{
    const QRect room = available.marginsRemoved(frame);
    const std::optional<QSize> resized = launchResize(current.size());
    QRect geometry(current.topLeft(), resized.value_or(current.size()).boundedTo(room.size()));
    if (resized)
        geometry.moveCenter(room.center());
    // Where the window stands out on the right or bottom it moves left or up; the top left corner wins, so that the
    // title bar stays reachable.
    geometry.moveLeft(std::max(room.left(), std::min(geometry.left(), room.right() - geometry.width() + 1)));
    geometry.moveTop(std::max(room.top(), std::min(geometry.top(), room.bottom() - geometry.height() + 1)));
    return geometry;
}

void AppDelegate::applicationDidFinishLaunching(QWidget* window)
{
    if (!window)
        return;
    const QScreen* screen = window->screen();
    const QRect current = window->geometry();
    const QMargins frame(current.left() - window->frameGeometry().left(), current.top() - window->frameGeometry().top(),
                         window->frameGeometry().right() - current.right(),
                         window->frameGeometry().bottom() - current.bottom());
    if (!screen) {
        window->setMinimumSize(minimumWindowSize);
        if (const auto resized = launchResize(window->size()))
            window->resize(*resized);
        return;
    }
    const QRect available = screen->availableGeometry();
    window->setMinimumSize(minimumWindowSize.boundedTo(available.marginsRemoved(frame).size()));
    const QRect geometry = launchGeometry(current, frame, available);
    if (geometry != current)
        window->setGeometry(geometry);
}

bool AppDelegate::applicationShouldTerminateAfterLastWindowClosed(bool trayAvailable)
{
    return !trayAvailable;
}

void AppDelegate::applicationWillTerminate()
{
    qInfo("AppDelegate.applicationWillTerminate: shutting down");
    if (m_calls)
        m_calls->stopForQuit();
    if (m_engine)
        m_engine->stopAll();
}
