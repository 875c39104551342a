#pragma once

#include "terminal/JexTermHandle.h"
#include "terminal/TerminalTranscriptBuffer.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class LocalProcessTerminal;

// One long-lived local shell: its terminal, built and started the first time view() is called and reused after
// that, and the transcript of what it printed. The developer workspace opens one per terminal tab
// and the work console one per local shell; they show it with JexTerminalSessionView, type into view(), read
// transcript snapshots and close it with terminate().
//
// Contract: GUI thread (the transcript may be read from any thread). Nothing starts in the constructor. The shell
// runs from the first view() until terminate() or the session's destruction, whether or not anything shows it; a
// shell that exits by itself leaves the last screen in place, and later sends are dropped.
class JexTerminalSession final : public QObject
{
    Q_OBJECT

public:
    // How long after the shell starts the initial command is typed: a login shell needs a moment before it reads.
    static constexpr int initialCommandDelayMs = 350;

    JexTerminalSession(const QString& title, const std::optional<QString>& projectId, const QString& projectSlug,
                       const QString& currentDirectory, const std::optional<QString>& initialCommand,
                       QObject* parent = nullptr);
    ~JexTerminalSession() override;

    const QString& id() const { return m_id; }
    const QString& title() const { return m_title; }
    const std::optional<QString>& projectId() const { return m_projectId; }
    const QString& projectSlug() const { return m_projectSlug; }
    const QString& currentDirectory() const { return m_currentDirectory; }
    const std::optional<QString>& initialCommand() const { return m_initialCommand; }
    const QDateTime& startedAt() const { return m_startedAt; }
    JexTermHandle& handle() { return m_handle; }
    TerminalTranscriptBuffer& transcript() { return m_transcript; }

    // The session's terminal, with its shell running: built and started on the first call, the same one after.
    LocalProcessTerminal* view();
    // Stops the shell and forgets the terminal; a later view() starts a new shell and types the command again.
    void terminate();

private:
    QString m_id;
    QString m_title;
    std::optional<QString> m_projectId;
    QString m_projectSlug;
    QString m_currentDirectory;
    std::optional<QString> m_initialCommand;
    JexTermHandle m_handle;
    QDateTime m_startedAt;
    TerminalTranscriptBuffer m_transcript;
    std::unique_ptr<LocalProcessTerminal> m_terminal;
};

// Types `command` into the terminal as a command line (typeCommand) after the shell had time to start, unless the
// command is blank or the terminal is gone by then. The command goes as stored, untrimmed.
void typeInitialCommand(LocalProcessTerminal* terminal, const std::optional<QString>& command);
