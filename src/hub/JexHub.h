#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class Clipboard;
class DraftDispatcher;
class EngineManager;
class JexHubController;
class ModuleRail;
class LocalDB;
class QHBoxLayout;
class TerminalSessionStore;

// What the assistant area needs: the database (its connection for writes, its path for reads on a worker), the
// engine manager (MCP state, change notices), the draft dispatcher (change notices), the clipboard, the developer
// workspace in its assistant context, which another screen builds (none: the module shows a placeholder), and the
// application's session store, which keeps the terminal panel's shell (none: the panel's shell ends with it).
struct JexHubDependencies
{
    LocalDB* db = nullptr;
    QString dbPath;
    EngineManager* engine = nullptr;
    DraftDispatcher* dispatcher = nullptr;
    Clipboard* clipboard = nullptr;
    std::function<QWidget*(QWidget* parent)> workConsole;
    TerminalSessionStore* sessions = nullptr;
};

// The assistant area of the main window: a rail of five module buttons and the chosen module's screen. Choosing
// another module builds its screen afresh; the terminal panel's shell goes on in the session store and shows again
// when the panel does.
class JexHub final : public QWidget
{
    Q_OBJECT

public:
    explicit JexHub(JexHubDependencies dependencies, QWidget* parent = nullptr);

    JexHubController* controller() const { return m_controller; }
    QWidget* moduleScreen() const { return m_screen; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showModule();
    QWidget* makeModule(const QString& id);

    JexHubDependencies m_dependencies;
    JexHubController* m_controller;
    QHBoxLayout* m_layout;
    ModuleRail* m_rail = nullptr;
    QWidget* m_screen = nullptr;
};
