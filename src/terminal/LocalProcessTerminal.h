#pragma once

#include "base/Result.h"
#include "platform/Appearance.h"
#include "platform/PtyProcess.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class TerminalEmulator;
class TerminalTranscriptBuffer;

// A terminal that runs one local child process in a pseudo-terminal: the process, its emulated screen with the
// scroll-back, and the record of what it shows for a transcript when it has one. Every TerminalView that shows it
// draws this object's state, so the terminal keeps its shell, screen and scroll-back whichever container (or none)
// shows it.
//
// Contract: GUI thread. The child's output is fed to the screen on the GUI thread as the event loop reads it, in
// bounded slices; screenChanged() says that the screen changed (views coalesce it into repaints). Bytes for the child
// (keys, pastes, programmatic text, the terminal's answers) all pass through send(), which writes them in order and
// records none of them: the record holds the lines as shown, typed text only as the terminal echoed it, and what was
// typed after a command's Enter, ahead of a password prompt of the program it started (while the line discipline
// still echoed it), leaves the record when the prompt turns echo off or shows its words. Where the terminal stays raw
// and the far side echoes (ssh), each Enter ends a line: a line typed ahead (before a prompt came back) is kept for a
// few lines of output and leaves the record when a password prompt's words follow. After terminate(), or once
// the child is gone, sends are dropped. A child that ends by itself leaves a line on the screen that says how it
// ended and that Enter starts it again (restart()). Destroying the terminal terminates its child.
class LocalProcessTerminal final : public QObject
{
    Q_OBJECT

public:
    // Rows and columns until a view gives it a size.
    static constexpr int defaultRows = 24;
    static constexpr int defaultCols = 100;

    // `transcript`, when given, must outlive the terminal or be let go by terminate().
    explicit LocalProcessTerminal(TerminalTranscriptBuffer* transcript = nullptr, QObject* parent = nullptr);
    ~LocalProcessTerminal() override;

    // Starts the child at the terminal's current size. Fails when no pty or process could be made; a program that
    // cannot run shows why on the screen.
    Result<void> startProcess(PtyProcess::Launch launch);
    bool isRunning() const { return m_pty->isRunning(); }
    qint64 pid() const { return m_pty->pid(); }
    // The child reads a line with echo off (a password prompt).
    bool inputHidden() const { return m_pty->inputHidden(); }
    // The child ended by itself and its end is shown: restart() can start it again.
    bool hasExited() const { return m_exitShown; }
    // Starts the program of the last startProcess() again, under the screen and scroll-back as they are.
    Result<void> restart();

    // Bytes from the terminal to the child.
    void send(const QByteArray& bytes);
    // Text as if typed: its UTF-8 bytes go through send().
    void sendText(const QString& text);
    // Types a command line for the shell to run: the shell's line is cleared first (whatever the user left half
    // typed there would otherwise run joined to it), then the command and a line feed follow.
    void typeCommand(const QString& command);
    // Closes the pty and sends SIGTERM to the child; the screen keeps what it shows, and nothing more is recorded.
    void terminate();

    void resize(int rows, int cols);
    TerminalEmulator& emulator() { return *m_emulator; }
    const TerminalEmulator& emulator() const { return *m_emulator; }
    QString title() const;

    // The record: the text of the scroll-back and screen as shown, from the newest line back until at least `limit`
    // characters are taken (whole lines). A row filled to its last column goes on in the next, so a wrapped line
    // reads as one; trailing blank lines are left out; typed-ahead echo of a password prompt is removed.
    QString recordText(qsizetype limit) const;

    // The default colours of `appearance`: the view sets those of the appearance it draws in, and sets them again
    // when that appearance changes.
    void setAppearance(Appearance appearance);
    static quint32 backgroundFor(Appearance appearance);
    static quint32 foregroundFor(Appearance appearance);

signals:
    void screenChanged();
    void titleChanged(const QString& title);
    void bell();
    // The child hung up its terminal (it exited or was terminated).
    void processEnded();

private:
    void dataReceived(const QByteArray& bytes);
    void makePty();
    void childFinished(int status);
    void showExit();
    // Keys on their way to the child, and whether a prompt now hides them: see the class comment.
    void noteKeys(const QByteArray& bytes);
    void hideTypedAhead();
    // Where the echo of a line whose first key is typed now starts, when it is typed ahead: see m_typedLines.
    std::optional<qint64> aheadLine() const;
    void dropOldTypedLines();
    bool shellReads() const;
    // A password prompt is on a line from `from` (an absolute line) to the cursor's.
    bool promptShown(qint64 from) const;
    qint64 cursorLine() const;
    void releaseTranscript();

    // What was typed since the last command's Enter, and the echo of it on lines after `first`, up to `last`, that
    // the record leaves out.
    struct Hidden
    {
        qint64 first = 0;
        qint64 last = 0;
        QStringList texts;
    };

    // A line typed ahead where the terminal stays raw, and the line its echo starts on.
    struct TypedLine
    {
        qint64 first = 0;
        QString text;
    };

    TerminalTranscriptBuffer* m_transcript;
    std::unique_ptr<PtyProcess> m_pty;
    std::optional<PtyProcess::Launch> m_launch;
    bool m_terminated = false;
    bool m_hungUp = false;
    std::optional<int> m_exitStatus; // as waitpid gives it, once the child was reaped
    bool m_exitShown = false;
    std::unique_ptr<TerminalEmulator> m_emulator;
    QString m_typedAhead;
    std::optional<qint64> m_commandLine; // where the cursor was at the last command's Enter
    std::optional<qint64> m_lineAhead; // aheadLine() at the first key of the line being typed
    QList<TypedLine> m_typedLines;
    QList<Hidden> m_hidden;
};
