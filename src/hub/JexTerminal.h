#pragma once

#include <QString>
#include <QWidget>

class Clipboard;
class EngineManager;
class JexTermView;
class JexTerminalController;
class QLabel;
class QToolButton;
class TerminalSessionStore;

// The assistant terminal panel: a header with the MCP server's state and the "Quick start" menu above an embedded
// shell for the command-line assistants. The shell is the session store's, so a panel built again shows it as it was,
// running jobs, screen and scroll-back included; without a store the panel starts a shell that ends with it.
class JexTerminal final : public QWidget
{
    Q_OBJECT

public:
    // The key of the panel's terminal in the session store.
    static inline const QString sessionOwner = QStringLiteral("jex-terminal");

    JexTerminal(EngineManager* engine, Clipboard* clipboard, TerminalSessionStore* sessions, QWidget* parent = nullptr);

    JexTerminalController* controller() const { return m_controller; }
    JexTermView* termView() const { return m_term; }
    QToolButton* quickStartButton() const { return m_quickStart; }
    QLabel* mcpLabel() const { return m_mcpText; }

private:
    void refreshMcpState();

    JexTerminalController* m_controller;
    QWidget* m_mcpDot;
    QLabel* m_mcpText;
    QToolButton* m_quickStart;
    JexTermView* m_term;
};
