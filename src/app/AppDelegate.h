#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QTimer>

#include <optional>

class CallRecorder;
class EngineManager;
class QWidget;

// Application-level behaviour: the main window's size and place at launch (the last one the user left it in, when it
// still fits a screen), staying alive without windows, and the orderly shutdown. It holds the engine manager and the
// call recorder weakly, from the first start-up sequence on.
class AppDelegate final : public QObject
{
    Q_OBJECT

public:
    static constexpr QSize minimumWindowSize { 1040, 660 };
    static constexpr QSize launchWindowSize { 1320, 820 };
    static inline const QString windowGeometryKey = QStringLiteral("Pavonet.window.geometry");
    static inline const QString windowMaximizedKey = QStringLiteral("Pavonet.window.maximized");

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
    // Where a window last left at `stored` (without its frame) goes back to on screens whose free areas are
    // `available`: nowhere when no screen holds its centre (that screen was removed, or the value is broken);
    // otherwise cut to that screen's free area with the `frame` around it, and moved into it.
    static std::optional<QRect> restoredGeometry(const QRect& stored, const QMargins& frame,
                                                 const QList<QRect>& available);
    // Sets the minimum size (no larger than the screen's free area) and puts the window where the user last left it
    // (see restoredGeometry), else, where needed, gives it the launch size centred on its screen; a window shown
    // before the window manager framed it is fitted again, frame included, once the frame is known. From then on its
    // size and place are kept whenever it is closed and when the application ends.
    void applicationDidFinishLaunching(QWidget* window);
    // Keeps the window's size, place and maximized state for the next launch.
    static void rememberGeometry(const QWidget& window);
    // Closing the last window keeps the application in the tray; without a tray it would be unreachable, so then
    // closing the window quits.
    static bool applicationShouldTerminateAfterLastWindowClosed(bool trayAvailable);
    // Stops a running recording first, then every engine and the MCP server.
    void applicationWillTerminate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Applies the stored geometry when it still fits a screen; says whether it did.
    static bool restoreGeometry(QWidget& window, const QMargins& frame);
    // Once the window manager has put its frame around the window, moves and cuts the window so that the frame too is
    // on the screen's free area.
    void fitWithFrame();

    QPointer<QWidget> m_window;
    QPointer<EngineManager> m_engine;
    QPointer<CallRecorder> m_calls;
    // The geometry given at launch; looked for the frame from then on while it is unknown.
    QRect m_placed;
    QTimer m_frameWatch;
    QElapsedTimer m_frameWatched;
};
