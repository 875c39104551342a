#include "app/AppShell.h"

#include "app/NavTab.h"
#include "app/ShellController.h"
#include "app/TopHubBar.h"
#include "ui/QorvTheme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

#include <utility>

namespace {
// A one-pixel line in the border colour.
class Divider final : public QWidget
{
public:
    explicit Divider(QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), QorvTheme::border().resolve(QorvTheme::appearanceOf(this)));
    }
};
} // namespace

AppShell::AppShell(const MainWindowStores& stores, ShellScreens screens, QWidget* parent)
    : QWidget(parent)
    , m_controller(new ShellController(this))
    , m_screens(std::move(screens))
    , m_topBar(new TopHubBar(m_controller, stores.engine, stores.session, stores.webSync, this))
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_topBar);
    m_layout->addWidget(new Divider(this));

    for (const NavItem item : allNavItems()) {
        auto* shortcut = new QShortcut(NavTab::shortcut(item), this);
        connect(shortcut, &QShortcut::activated, this, [this, item] { enterArea(item); });
    }
    connect(m_controller, &ShellController::navChanged, this, &AppShell::scheduleScreen);
    connect(m_controller, &ShellController::settingsChanged, this, &AppShell::scheduleScreen);
    connect(m_controller, &ShellController::settingsSectionChanged, this, &AppShell::scheduleScreen);
    showScreen();
}

void AppShell::enterArea(NavItem item)
{
    // The key that chooses an area takes the keyboard into it, from a tab of the top bar too; a press on a tab itself
    // leaves the keyboard on the tab.
    m_focusIntoScreen = true;
    m_controller->selectArea(item);
    scheduleScreen();
}

void AppShell::scheduleScreen()
{
    // A notification changes the area and the Settings flag one after the other; build only the screen they end on.
    if (m_screenScheduled)
        return;
    m_screenScheduled = true;
    QMetaObject::invokeMethod(this, &AppShell::showScreen, Qt::QueuedConnection);
}

void AppShell::showScreen()
{
    m_screenScheduled = false;
    const bool settings = m_controller->settings();
    const NavItem area = m_controller->nav();
    const QString section = m_controller->settingsSection();
    const bool sameSettings = section.isEmpty() || section == m_shownSection;
    const bool intoScreen = std::exchange(m_focusIntoScreen, false);
    if (m_screen && settings == m_shownSettings && (settings ? sameSettings : area == m_shownArea)) {
        if (intoScreen && !m_screen->isAncestorOf(QApplication::focusWidget()))
            focusFirstControl(m_screen);
        return;
    }
    const bool leavesSettings = m_shownSettings;
    m_shownSettings = settings;
    m_shownArea = area;
    m_shownSection = section;
    // Hiding the screen that holds the focus hands it to the next widget in the chain, the first area tab; the
    // user's own place outside the screen (the top bar) is kept.
    const QWidget* focus = QApplication::focusWidget();
    const bool focusLeaves = !focus || focus->window() != window() || (m_screen && m_screen->isAncestorOf(focus));
    if (m_screen) {
        m_screen->hide();
        // An area's screen waits hidden for the next visit; only Settings goes.
        if (leavesSettings) {
            m_layout->removeWidget(m_screen);
            m_screen->deleteLater();
        }
    }
    if (settings) {
        m_screen = m_screens.settings(section, this);
        m_layout->addWidget(m_screen, 1);
    } else {
        m_screen = areaScreen(area);
    }
    m_screen->show();
    if (focusLeaves || intoScreen)
        focusFirstControl(m_screen);
}

QWidget* AppShell::areaScreen(NavItem area)
{
    QWidget*& screen = m_areas[area];
    if (!screen) {
        screen = m_screens.area(area, this);
        m_layout->addWidget(screen, 1);
    }
    return screen;
}

void AppShell::focusFirstControl(QWidget* screen)
{
    screen->show();
    for (QWidget* at = screen->nextInFocusChain(); at != screen; at = at->nextInFocusChain()) {
        if (screen->isAncestorOf(at) && (at->focusPolicy() & Qt::TabFocus) && at->isEnabled()
            && at->isVisibleTo(window())) {
            at->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // A screen without a control takes the focus itself, so no tab of the top bar looks chosen.
    screen->setFocusPolicy(Qt::ClickFocus);
    screen->setFocus(Qt::OtherFocusReason);
}

void AppShell::keyPressEvent(QKeyEvent* event)
{
    // Qt matches no shortcut while the window is not active (a display without a window manager activates none), yet
    // keys still reach its focused control: an area key that control left alone switches here.
    const Qt::KeyboardModifiers modifiers
        = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    const QKeySequence pressed(QKeyCombination(modifiers, Qt::Key(event->key())));
    for (const NavItem item : allNavItems()) {
        if (NavTab::shortcut(item) == pressed) {
            enterArea(item);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void AppShell::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QorvTheme::background().resolve(QorvTheme::appearanceOf(this)));
}
