#include "app/AppDelegate.h"

#include "calendar/CallRecorder.h"
#include "engines/EngineManager.h"

#include <QScreen>
#include <QWidget>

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

void AppDelegate::applicationDidFinishLaunching(QWidget* window)
{
    if (!window)
        return;
    window->setMinimumSize(minimumWindowSize);
    const auto resized = launchResize(window->size());
    if (!resized)
        return;
    window->resize(*resized);
    if (const QScreen* screen = window->screen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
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
