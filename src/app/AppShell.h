#pragma once

#include "app/NavItem.h"
#include "app/StoreSets.h"

#include <QWidget>

#include <functional>
#include <map>

class QVBoxLayout;
class ShellController;
class TopHubBar;

// The screens the shell can show. The application object supplies them, so each area's screen is built with the
// stores it needs; an area without a screen yet shows a placeholder.
struct ShellScreens
{
    std::function<QWidget*(NavItem area, QWidget* parent)> area;
    // `section`: the raw name of the section to show first; empty for the screen's own choice.
    std::function<QWidget*(const QString& section, QWidget* parent)> settings;
};

// The signed-in main window: the top hub bar, a hairline, and the screen of the selected area or Settings in its
// place. An area's screen is built on its first visit and kept, hidden, while another shows, so its tab, its fields and
// its selection outlive a glance elsewhere; Settings is built afresh each time it opens.
class AppShell final : public QWidget
{
    Q_OBJECT

public:
    AppShell(const MainWindowStores& stores, ShellScreens screens, QWidget* parent = nullptr);

    ShellController* controller() const { return m_controller; }
    TopHubBar* topBar() const { return m_topBar; }
    QWidget* currentScreen() const { return m_screen; }
    // What the shell shows: Settings, or the screen of this area.
    bool showsSettings() const { return m_shownSettings; }
    NavItem shownArea() const { return m_shownArea; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void enterArea(NavItem item);
    void scheduleScreen();
    void showScreen();
    QWidget* areaScreen(NavItem area);
    void focusFirstControl(QWidget* screen);

    ShellController* m_controller;
    ShellScreens m_screens;
    TopHubBar* m_topBar;
    QVBoxLayout* m_layout;
    QWidget* m_screen = nullptr;
    // The areas' screens built so far, children of the shell.
    std::map<NavItem, QWidget*> m_areas;
    bool m_shownSettings = false;
    QString m_shownSection;
    NavItem m_shownArea = NavItem::Inbox;
    bool m_screenScheduled = false;
    // An area key was pressed: the screen it shows takes the keyboard.
    bool m_focusIntoScreen = false;
};
