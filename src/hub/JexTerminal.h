#pragma once

#include <QWidget>

class Clipboard;
class EngineManager;
class JexTermView;
class JexTerminalController;
class QLabel;
class QToolButton;

// The assistant terminal panel: a header with the MCP server's state and the "Quick start" menu above an embedded
// shell for the command-line assistants. Each panel starts its own shell, which ends with the panel.
class JexTerminal final : public QWidget
{
    Q_OBJECT

public:
    JexTerminal(EngineManager* engine, Clipboard* clipboard, QWidget* parent = nullptr);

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
