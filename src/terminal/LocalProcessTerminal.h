#pragma once

#include "base/Result.h"
#include "platform/Appearance.h"
#include "platform/PtyProcess.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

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
// records none of them: the record holds the lines as shown, typed text only as the terminal echoed it. What is typed
// while the shell's own line editor reads is a command line and stays as shown. What is typed while another program
// reads (a command the shell runs, from its Enter until the line editor has its prompt back, or the far side of ssh)
// and was echoed ahead of a password prompt leaves the record where its echo stands, nowhere else, once the prompt
// turns echo off or shows its words. A prompt is what a program printed: the echo of typed text is none, and neither
// is a line being typed at a prompt. Where the terminal stays raw and the far side echoes (ssh), each Enter ends a
// line: only a line typed before a prompt came back is typed ahead, and it is kept for a few lines of output. After
// terminate(), or once the child is gone, sends are dropped. A child that ends by itself leaves a line on the screen
// that says how it ended and that Enter starts it again (restart()). Destroying the terminal terminates its child.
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
    // reads as one; trailing blank lines are left out; the echo of text typed ahead of a password prompt is removed
    // where it stands.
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

    // Who reads the keys typed now.
    enum class Reader {
        ShellEditor, // the shell's line editor, its prompt back since the last command's Enter
        ShellRaw, // the terminal raw in the shell's hands, no prompt back yet: just after an Enter, or a prompt unseen
        Shell, // the shell with the terminal not raw: before its command takes it, or a shell without a line editor
        FarSide, // a program that keeps the terminal raw: ssh, script, a shell started inside this one
        Program, // a program that reads lines with the terminal's echo
    };

    // A line typed where a program other than the shell's line editor reads it, and where its echo starts.
    struct Typed
    {
        qint64 line = 0;
        int col = 0;
        QString text;
        bool ahead = false; // typed where no prompt came back: a password prompt may read it
        bool ended = false; // its Enter was typed
        bool far = false; // the far side's: kept for a few lines of output only
    };

    // The echo of typed text that a password prompt read: `text`, `offset` characters into line `line`'s text.
    struct Hidden
    {
        qint64 line = 0;
        qsizetype offset = 0;
        QString text;
    };

    // Keys on their way to the child, and whether a prompt now hides them: see the class comment.
    void noteKeys(const QByteArray& bytes);
    Reader keyReader() const;
    void startTypedLine(Reader reader);
    void endTypedLine(Reader reader);
    void commandEntered();
    void hideTypedAhead();
    void dropOldTypedLines();
    bool shellReads() const;
    // The shell's line editor reads again: the terminal raw in the shell's hands and a prompt out after the Enter.
    bool shellEditorBack() const;
    // A password prompt is on a line from `from` (an absolute line, whose text was `before`) to the cursor's, other
    // than the line being typed at a prompt when `typingAtPrompt`.
    bool promptShown(qint64 from, const QString& before, bool typingAtPrompt) const;
    // Where the echo of `typed` stands on the screen: where the cursor was at its first key, or, `searched`, for a
    // line typed with its Enter, the first line's end after it up to the cursor.
    std::optional<Hidden> findEcho(const Typed& typed, bool searched) const;
    qint64 cursorLine() const;
    void releaseTranscript();

    TerminalTranscriptBuffer* m_transcript;
    std::unique_ptr<PtyProcess> m_pty;
    std::optional<PtyProcess::Launch> m_launch;
    bool m_terminated = false;
    bool m_hungUp = false;
    std::optional<int> m_exitStatus; // as waitpid gives it, once the child was reaped
    bool m_exitShown = false;
    std::unique_ptr<TerminalEmulator> m_emulator;
    bool m_shellEditing = true; // its prompt is back; at the start, whatever reads the raw terminal in its hands is it
    std::optional<qint64> m_enterLine; // where the cursor was at the last Enter
    Typed m_current; // the line being typed, while the shell's line editor does not read it
    QList<Typed> m_typed; // lines typed ahead, their Enter typed
    QList<Hidden> m_hidden;
};
