#pragma once

#include "menubar/MenuBarStores.h"

#include <QObject>
#include <QPointer>

#include <functional>

class CalendarSource;
class DictationAnywhere;
class CallStatusSource;
class GlobalHotKeys;
class PavonetMenuBarLabel;
class PavonetMenuBarView;
class QMenu;
class QSystemTrayIcon;
class QWidget;

// The tray presence for the whole run: the icon with its label, a panel that opens on click or on Ctrl+Alt+P, and a
// small context menu to bring the main window back or quit.
class MenuBarExtra final : public QObject
{
    Q_OBJECT

public:
    // `dictation`, when given, is the application's system-wide dictation for the panel's dictation row.
    MenuBarExtra(const MenuBarPanelStores& panelStores, const MenuBarLabelStores& labelStores,
                 DictationAnywhere* dictation = nullptr, QObject* parent = nullptr);
    ~MenuBarExtra() override;

    // How long after show() the panel is made in advance.
    static constexpr int panelPreparedAfterMs = 1500;
    // The panel's key among the hot keys that dictation and quick capture share.
    static constexpr int hotKeyId = 3;

    static bool isAvailable();
    // Shows the icon, and makes the panel in advance.
    void show();

    // The panel window; built on first use.
    QWidget* panel();
    void togglePanel();
    // Start-up: Ctrl+Alt+P from any application opens or closes the panel with the keyboard focus in it, the
    // keyboard's way to what a click on the icon opens. Takes the key unless it holds it already; a key another
    // application holds is only logged, and the next call tries again.
    void attachHotKey(GlobalHotKeys& hotKeys);
    // The quick-capture toggle behind the panel header's bolt button, which stays hidden without one.
    void setQuickCapture(std::function<void()> toggle);

signals:
    void openMainWindowRequested();
    void quitRequested();

private:
    void placePanel();

    MenuBarPanelStores m_panelStores;
    MenuBarSources m_sources;
    QSystemTrayIcon* m_tray;
    QMenu* m_menu;
    PavonetMenuBarLabel* m_label;
    QPointer<QWidget> m_panel;
    bool m_panelHadFocus = false;
    std::function<void()> m_quickCapture;
    GlobalHotKeys* m_hotKeys = nullptr;
};
