#include "menubar/MenuBarExtra.h"

#include "menubar/CallStatusSource.h"
#include "menubar/DictationAnywhereSwitch.h"
#include "menubar/PavonetMenuBarLabel.h"
#include "menubar/PavonetMenuBarView.h"
#include "platform/GlobalHotKeys.h"
#include "platform/X11Compositing.h"
#include "ui/GlassFrame.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QShortcut>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

MenuBarExtra::MenuBarExtra(const MenuBarPanelStores& panelStores, const MenuBarLabelStores& labelStores,
                           DictationAnywhere* dictation, QObject* parent)
    : QObject(parent)
    , m_panelStores(panelStores)
    , m_sources { PavonetMenuBarView::makeCalendarSource(panelStores, this),
                  PavonetMenuBarView::makeCallStatus(panelStores, this),
                  dictation ? new DictationAnywhereSwitch(dictation, this) : nullptr }
    , m_tray(new QSystemTrayIcon(this))
    , m_menu(new QMenu)
    , m_label(new PavonetMenuBarLabel(labelStores, m_sources.calendar, m_sources.callStatus, m_tray, this))
{
    m_sources.callStatus->refresh();
    connect(m_menu->addAction(QStringLiteral("Open Pavonet")), &QAction::triggered, this,
            &MenuBarExtra::openMainWindowRequested);
    m_menu->addSeparator();
    connect(m_menu->addAction(QStringLiteral("Quit Pavonet")), &QAction::triggered, this, &MenuBarExtra::quitRequested);
    m_tray->setContextMenu(m_menu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            togglePanel();
    });
}

MenuBarExtra::~MenuBarExtra()
{
    delete m_panel;
    delete m_menu;
}

bool MenuBarExtra::isAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void MenuBarExtra::show()
{
    m_tray->show();
    // The panel is made, laid out and given its window a little after start, when the main window has painted, so
    // the first click only shows it.
    QTimer::singleShot(panelPreparedAfterMs, this, [this] {
        QWidget* window = panel();
        window->adjustSize();
        window->winId();
    });
}

QWidget* MenuBarExtra::panel()
{
    if (!m_panel) {
        // A tool window, not a popup: screen readers list an application's windows but leave its popups out, so the
        // panel could not be found. It closes as a popup would: when another window takes the keyboard, and on Esc.
        m_panel = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        // Qt counts a tool window without parent as always active, so the focus window is what tells it was left.
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, m_panel, [this](QWindow* focus) {
            if (focus && focus->type() == Qt::Popup)
                return; // a menu of the panel's own
            const bool onPanel = focus && focus == m_panel->windowHandle();
            if (m_panelHadFocus && !onPanel)
                m_panel->hide();
            m_panelHadFocus = onPanel;
        });
        connect(new QShortcut(QKeySequence::Cancel, m_panel), &QShortcut::activated, m_panel, &QWidget::hide);
        // Its glass corners and shadow see through only where a compositor draws them; without one the see-through
        // parts came out dark grey and the header's muted text could hardly be read on them.
        if (X11Compositing::managerRunning())
            m_panel->setAttribute(Qt::WA_TranslucentBackground);
        m_panel->setObjectName(QStringLiteral("menuBarWindow"));
        // What a screen reader says when the panel opens; the window manager shows no title for it.
        m_panel->setWindowTitle(QStringLiteral("Pavonet tray panel"));
        auto* layout = new QVBoxLayout(m_panel);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* view = new PavonetMenuBarView(m_panelStores, m_sources);
        connect(view, &PavonetMenuBarView::openMainWindowRequested, this, [this] {
            m_panel->hide();
            emit openMainWindowRequested();
        });
        connect(view, &PavonetMenuBarView::quitRequested, this, [this] {
            m_panel->hide();
            emit quitRequested();
        });
        if (m_quickCapture) {
            // The popup goes first, so the capture panel gets the keyboard.
            view->setQuickCapture([this] {
                m_panel->hide();
                m_quickCapture();
            });
        }
        layout->addWidget(jexGlassPopover(view, 18));
    }
    return m_panel;
}

void MenuBarExtra::setQuickCapture(std::function<void()> toggle)
{
    m_quickCapture = std::move(toggle);
}

void MenuBarExtra::attachHotKey(GlobalHotKeys& hotKeys)
{
    if (m_hotKeys != &hotKeys) {
        m_hotKeys = &hotKeys;
        connect(&hotKeys, &GlobalHotKeys::pressed, this, [this](int id) {
            // On the next turn of the loop, after the key event has been handled.
            if (id == hotKeyId)
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        togglePanel();
                        // Opened from the keyboard, the panel shows where the focus is at once, as after a Tab.
                        if (m_panel && m_panel->isVisible()) {
                            m_panel->setAttribute(Qt::WA_KeyboardFocusChange);
                            if (QWidget* focused = m_panel->focusWidget())
                                focused->update();
                        }
                    },
                    Qt::QueuedConnection);
        });
    }
    if (hotKeys.isRegistered(hotKeyId))
        return;
    if (hotKeys.registerHotKey(hotKeyId, Qt::Key_P, Qt::ControlModifier | Qt::AltModifier))
        qInfo("MenuBarExtra.attachHotKey: registered (Ctrl+Alt+P)");
    else
        qWarning("MenuBarExtra.attachHotKey: Ctrl+Alt+P not registered: %s", qPrintable(hotKeys.errorString()));
}

void MenuBarExtra::togglePanel()
{
    QWidget* window = panel();
    if (window->isVisible()) {
        window->hide();
        return;
    }
    window->adjustSize();
    placePanel();
    window->show();
    window->raise();
    window->activateWindow();
}

void MenuBarExtra::placePanel()
{
    // Below the tray icon when the desktop tells where it is, else at the pointer; kept on the screen.
    QRect anchor = m_tray->geometry();
    if (!anchor.isValid())
        anchor = QRect(QCursor::pos(), QSize(1, 1));
    const QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    QRect frame(QPoint(anchor.center().x() - m_panel->width() / 2, anchor.bottom() + 4), m_panel->size());
    if (frame.bottom() > area.bottom())
        frame.moveBottom(anchor.top() - 4);
    frame.moveLeft(qBound(area.left(), frame.left(), qMax(area.left(), area.right() - frame.width())));
    frame.moveTop(qBound(area.top(), frame.top(), qMax(area.top(), area.bottom() - frame.height())));
    m_panel->move(frame.topLeft());
}
