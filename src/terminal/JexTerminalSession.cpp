#include "terminal/JexTerminalSession.h"

#include "terminal/JexTermFactory.h"
#include "terminal/LocalProcessTerminal.h"

#include <QTimer>
#include <QUuid>

void typeInitialCommand(LocalProcessTerminal* terminal, const std::optional<QString>& command)
{
    if (!terminal || !command || command->trimmed().isEmpty())
        return;
    // The terminal is the timer's context: one released meanwhile receives nothing.
    QTimer::singleShot(JexTerminalSession::initialCommandDelayMs, terminal,
                       [terminal, command = *command] { terminal->typeCommand(command); });
}

JexTerminalSession::JexTerminalSession(const QString& title, const std::optional<QString>& projectId,
                                       const QString& projectSlug, const QString& currentDirectory,
                                       const std::optional<QString>& initialCommand, QObject* parent)
    : QObject(parent)
    , m_id(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper())
    , m_title(title)
    , m_projectId(projectId)
    , m_projectSlug(projectSlug)
    , m_currentDirectory(currentDirectory)
    , m_initialCommand(initialCommand)
    , m_startedAt(QDateTime::currentDateTime())
{
}

JexTerminalSession::~JexTerminalSession()
{
    terminate();
}

LocalProcessTerminal* JexTerminalSession::view()
{
    if (m_terminal)
        return m_terminal.get();
    m_terminal = JexTermFactory::makeTerminal(m_currentDirectory, &m_transcript);
    m_handle.term = m_terminal.get();
    typeInitialCommand(m_terminal.get(), m_initialCommand);
    return m_terminal.get();
}

void JexTerminalSession::terminate()
{
    if (m_terminal) {
        m_terminal->terminate();
        // A view may still be drawing it; it goes at the next turn of the event loop.
        m_terminal.release()->deleteLater();
    }
    m_handle.term = nullptr;
}
