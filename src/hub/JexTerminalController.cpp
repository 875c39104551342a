#include "hub/JexTerminalController.h"

#include "engines/EngineManager.h"
#include "platform/Clipboard.h"
#include "terminal/LocalProcessTerminal.h"

JexTerminalController::JexTerminalController(EngineManager* engine, Clipboard* clipboard, QObject* parent)
    : QObject(parent)
    , m_engine(engine)
    , m_clipboard(clipboard)
{
    connect(engine, &EngineManager::mcpRunningChanged, this, &JexTerminalController::mcpStateChanged);
    connect(engine, &EngineManager::mcpPortChanged, this, &JexTerminalController::mcpStateChanged);
}

bool JexTerminalController::mcpRunning() const
{
    return m_engine->mcpRunning();
}

QString JexTerminalController::mcpStateText() const
{
    return m_engine->mcpRunning() ? QStringLiteral("MCP :") + QString::number(m_engine->mcpPort())
                                  : QStringLiteral("MCP off");
}

QString JexTerminalController::mcpAddCommand() const
{
    return mcpAddPrefix + m_engine->mcpURL();
}

void JexTerminalController::addInboxMcpToClaudeCode()
{
    type(mcpAddCommand());
}

void JexTerminalController::launchClaudeCode()
{
    type(QStringLiteral("claude"));
}

void JexTerminalController::launchCodex()
{
    type(QStringLiteral("codex"));
}

void JexTerminalController::copyMcpAddCommand()
{
    m_clipboard->setText(mcpAddCommand());
}

void JexTerminalController::type(const QString& command)
{
    if (m_handle.term)
        m_handle.term->typeCommand(command);
}
