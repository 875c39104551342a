#include "terminal/LocalProcessTerminal.h"

#include "terminal/TerminalEmulator.h"
#include "terminal/TerminalTranscriptBuffer.h"

#include <cstring>

#include <sys/wait.h>

LocalProcessTerminal::LocalProcessTerminal(TerminalTranscriptBuffer* transcript, QObject* parent)
    : QObject(parent)
    , m_transcript(transcript)
{
    TerminalEmulator::Callbacks callbacks;
    callbacks.output = [this](const QByteArray& bytes) { send(bytes); };
    callbacks.titleChanged = [this](const QString& title) { emit titleChanged(title); };
    callbacks.bell = [this] { emit bell(); };
    m_emulator = std::make_unique<TerminalEmulator>(defaultRows, defaultCols, std::move(callbacks));
    m_emulator->setDefaultColors(foregroundFor(Appearance::Dark), backgroundFor(Appearance::Dark));
    makePty();
}

LocalProcessTerminal::~LocalProcessTerminal()
{
    m_pty->terminate();
}

void LocalProcessTerminal::makePty()
{
    m_pty = std::make_unique<PtyProcess>();
    m_hungUp = false;
    m_exitStatus.reset();
    m_exitShown = false;
    connect(m_pty.get(), &PtyProcess::received, this, &LocalProcessTerminal::dataReceived);
    connect(m_pty.get(), &PtyProcess::hungUp, this, [this] {
        m_hungUp = true;
        showExit();
        emit processEnded();
    });
    connect(m_pty.get(), &PtyProcess::finished, this, &LocalProcessTerminal::childFinished);
}

Result<void> LocalProcessTerminal::startProcess(PtyProcess::Launch launch)
{
    launch.rows = m_emulator->rows();
    launch.cols = m_emulator->cols();
    m_launch = launch;
    return m_pty->start(launch);
}

Result<void> LocalProcessTerminal::restart()
{
    if (!m_launch || m_terminated || isRunning())
        return Failure { QStringLiteral("Restarting the terminal failed: it is running or was closed") };
    // The old child is reaped without its object.
    makePty();
    m_emulator->feed("\x1b[0m\r\n");
    emit screenChanged();
    return startProcess(*m_launch);
}

void LocalProcessTerminal::childFinished(int status)
{
    m_exitStatus = status;
    showExit();
}

void LocalProcessTerminal::showExit()
{
    // Both the end of its output (the hang-up) and its status are in, so the line comes after the last output.
    if (m_terminated || m_exitShown || !m_hungUp || !m_exitStatus)
        return;
    m_exitShown = true;
    const int status = *m_exitStatus;
    QString how;
    if (WIFSIGNALED(status))
        how = QStringLiteral("Process ended by signal %1 (%2)")
                  .arg(WTERMSIG(status))
                  .arg(QString::fromLocal8Bit(::strsignal(WTERMSIG(status))));
    else
        how = QStringLiteral("Process exited with status %1").arg(WEXITSTATUS(status));
    // Its own line, in grey; not the child's output, so not recorded.
    QByteArray line = m_emulator->cursor().col > 0 ? "\x1b[0m\r\n" : "\x1b[0m";
    line += "\x1b[90m[" + how.toUtf8() + ". Press Enter to restart.]\x1b[0m";
    m_emulator->feed(line);
    emit screenChanged();
}

void LocalProcessTerminal::send(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    // Keys are not recorded: what the terminal echoes comes back as output, and what it does not echo (a password,
    // a raw-mode prompt) must not be kept.
    m_pty->write(bytes);
}

void LocalProcessTerminal::sendText(const QString& text)
{
    send(text.toUtf8());
}

void LocalProcessTerminal::typeCommand(const QString& command)
{
    // Ctrl+E moves a line editor to the end of the line and Ctrl+U then kills the line before it (the whole line in
    // zsh); the space first leaves it something to kill, as readline rings the bell on an empty line. Without a line
    // editor the terminal's own line discipline reads Ctrl+U as its kill character and drops the line. Ctrl+C would
    // clear it too, but also interrupt a program running in the foreground.
    sendText(QStringLiteral(" \x05\x15") + command + QLatin1Char('\n'));
}

void LocalProcessTerminal::terminate()
{
    // Its owner lets go of it now; the transcript may go with the owner.
    m_transcript = nullptr;
    m_terminated = true;
    m_pty->terminate();
}

void LocalProcessTerminal::resize(int rows, int cols)
{
    if (rows == m_emulator->rows() && cols == m_emulator->cols())
        return;
    m_emulator->resize(rows, cols);
    m_pty->resize(m_emulator->rows(), m_emulator->cols());
    emit screenChanged();
}

QString LocalProcessTerminal::title() const
{
    return m_emulator->title();
}

quint32 LocalProcessTerminal::backgroundFor(Appearance appearance)
{
    return appearance == Appearance::Dark ? 0x111113 : 0xFAFAFC;
}

quint32 LocalProcessTerminal::foregroundFor(Appearance appearance)
{
    return appearance == Appearance::Dark ? 0xE0E0E6 : 0x1F1F21;
}

void LocalProcessTerminal::setAppearance(Appearance appearance)
{
    const quint32 foreground = foregroundFor(appearance);
    const quint32 background = backgroundFor(appearance);
    if (foreground == m_emulator->defaultForeground() && background == m_emulator->defaultBackground())
        return;
    m_emulator->setDefaultColors(foreground, background);
    emit screenChanged();
}

void LocalProcessTerminal::dataReceived(const QByteArray& bytes)
{
    if (m_transcript)
        m_transcript->record(bytes);
    m_emulator->feed(bytes);
    emit screenChanged();
}
