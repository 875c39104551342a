#pragma once

#include "work/console/WorkConsoleTab.h"

#include <QWidget>

#include <functional>

class EngineManager;
class LocalDB;
class ModuleRail;
class OpsHubController;
class QHBoxLayout;

// What the Ops hub builds its modules with: the database for the home and finance screens, and the work console,
// which the composition root makes on the tab a module asks for.
struct OpsHubDependencies
{
    LocalDB* db = nullptr;
    QString dbPath;
    // Its inbox changes make the home and finance screens read again; may be null.
    EngineManager* engine = nullptr;
    std::function<QWidget*(WorkConsoleTab tab, QWidget* parent)> workConsole;
};

// The Ops area of the main window: a rail of six modules on the left, the chosen module's screen beside it (the Ops
// home, the finance screen or the work console on one of four tabs). A module's screen is built when it is chosen
// and dropped when another is, so a console module always starts on its own tab.
class OpsHub final : public QWidget
{
    Q_OBJECT

public:
    // The Ops accent: sRGB 169, 155, 207.
    static constexpr unsigned accentRgb = 0xA99BCF;

    explicit OpsHub(OpsHubDependencies dependencies, QWidget* parent = nullptr);

    OpsHubController* controller() const { return m_controller; }
    QWidget* currentScreen() const { return m_screen; }
    ModuleRail* rail() const { return m_rail; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showModule();
    QWidget* makeModule(const QString& id);

    OpsHubDependencies m_dependencies;
    OpsHubController* m_controller;
    QHBoxLayout* m_layout;
    ModuleRail* m_rail;
    QWidget* m_screen = nullptr;
};
