#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <optional>

class CallRecorder;
class EngineManager;
class QWidget;

// Application-level behaviour: the main window's size at launch, staying alive without windows, and the orderly
// shutdown. It holds the engine manager and the call recorder weakly, from the first start-up sequence on.
class AppDelegate final : public QObject
{
    Q_OBJECT

public:
    static constexpr QSize minimumWindowSize { 1040, 660 };
    static constexpr QSize launchWindowSize { 1320, 820 };

    explicit AppDelegate(QObject* parent = nullptr);

    EngineManager* engine() const;
    CallRecorder* calls() const;
    void setEngine(EngineManager* engine);
    void setCalls(CallRecorder* calls);

    // The size a window of `current` size gets at launch, when it is narrower than 1100 or lower than 700.
    static std::optional<QSize> launchResize(QSize current);
    // Where a window of `current` geometry (without its frame) goes at launch on a screen whose free area is
    // `available`: resized as launchResize says and centred, but never larger than that area with the window's
    // `frame` around it, and moved into it, so that a small screen shows the whole window.
    static QRect launchGeometry(const QRect& current, const QMargins& frame, const QRect& available);
    // Sets the minimum size (no larger than the screen's free area) and, where needed, the launch size centred on
    // the window's screen.
    void applicationDidFinishLaunching(QWidget* window);
    // Closing the last window keeps the application in the tray; without a tray it would be unreachable, so then
    // closing the window quits.
    static bool applicationShouldTerminateAfterLastWindowClosed(bool trayAvailable);
    // Stops a running recording first, then every engine and the MCP server.
    void applicationWillTerminate();

private:
    QPointer<EngineManager> m_engine;
    QPointer<CallRecorder> m_calls;
};
