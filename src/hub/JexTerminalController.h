#pragma once

#include "terminal/JexTermHandle.h"

#include <QObject>
#include <QString>

class Clipboard;
class EngineManager;

// The assistant terminal panel: whether the MCP server runs and on which port, and the "Quick start" actions, which
// type a command line into the panel's terminal (nothing happens while there is none) or copy the MCP registration
// command. Nothing checks that the server runs: the command carries the address of the current port.
class JexTerminalController final : public QObject
{
    Q_OBJECT

public:
    static inline const QString mcpAddPrefix = QStringLiteral("claude mcp add -t http qorv ");

    JexTerminalController(EngineManager* engine, Clipboard* clipboard, QObject* parent = nullptr);

    JexTermHandle* handle() { return &m_handle; }
    bool mcpRunning() const;
    // "MCP :8765" while the server runs, else "MCP off".
    QString mcpStateText() const;
    // The registration command, without a line feed.
    QString mcpAddCommand() const;

    void addInboxMcpToClaudeCode();
    void launchClaudeCode();
    void launchCodex();
    void copyMcpAddCommand();

signals:
    // The MCP server started or stopped, or moved to another port.
    void mcpStateChanged();

private:
    void type(const QString& command);

    EngineManager* m_engine;
    Clipboard* m_clipboard;
    JexTermHandle m_handle;
};
