#include "terminal/LocalProcessTerminal.h"

#include "terminal/TerminalEmulator.h"
#include "terminal/TerminalTranscriptBuffer.h"

#include <QFile>
#include <QRegularExpression>

#include <cstring>

#include <sys/wait.h>

LocalProcessTerminal::LocalProcessTerminal(TerminalTranscriptBuffer* transcript, QObject* parent)
    : QObject(parent)
    , m_transcript(transcript)
{
    if (m_transcript)
        m_transcript->follow([this](qsizetype limit) { return recordText(limit); });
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
    releaseTranscript();
    m_pty->terminate();
}

void LocalProcessTerminal::releaseTranscript()
{
    // Its owner lets go of it now and may destroy it: what the screen shows is kept in it as earlier text.
    if (m_transcript)
        m_transcript->follow({});
    m_transcript = nullptr;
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
    noteKeys(bytes);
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
    releaseTranscript();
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
    const qint64 from = cursorLine();
    m_emulator->feed(bytes);
    // sudo and ssh turn echo off, then print their prompt: keys typed ahead were echoed before. A prompt whose answer
    // was typed ahead reads it at once and turns echo on again before this runs, so its words count as well.
    dropOldTypedLines();
    if ((!m_typedAhead.isEmpty() || !m_typedLines.isEmpty()) && (inputHidden() || promptShown(from)))
        hideTypedAhead();
    emit screenChanged();
}

bool LocalProcessTerminal::promptShown(qint64 from) const
{
    static const QRegularExpression prompt(
        QStringLiteral(R"((?i)\b(?:password|passwd|passphrase|passcode)\b.{0,120}:\s*$)"));
    const TerminalEmulator& screen = *m_emulator;
    const qint64 first = screen.linesScrolled() - screen.scrollbackCount();
    for (qint64 line = qMax(from, first); line <= cursorLine(); ++line) {
        if (prompt.match(screen.lineText(int(line - first))).hasMatch())
            return true;
    }
    return false;
}

bool LocalProcessTerminal::shellReads() const
{
    // The shell itself reads the command line while its process group has the terminal; a command it runs (also
    // one that asks for a password) gets a group of its own. Fields 5 and 8 of stat, after the name in parentheses.
    const qint64 pid = m_pty->pid();
    if (pid <= 0)
        return true;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.read(1024);
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 1).simplified().split(' ');
    return fields.size() > 5 && fields.at(2) == fields.at(5);
}

qint64 LocalProcessTerminal::cursorLine() const
{
    return m_emulator->linesScrolled() + m_emulator->cursor().line;
}

void LocalProcessTerminal::noteKeys(const QByteArray& bytes)
{
    if (!m_pty->isRunning())
        return;
    if (inputHidden()) {
        hideTypedAhead();
        return;
    }
    // Only a while of typing is kept: a prompt shows up within a few lines.
    constexpr qsizetype keptKeys = 4096;
    // A line editor reads keys one at a time, whichever shell runs it (one started by su, in the first one): its
    // Enter ends a command line. A shell without one reads whole lines while its process group has the terminal.
    // Where the terminal stays raw with our shell not reading (ssh), the far side decides what a line is, unseen: a
    // line typed ahead there is kept (m_typedLines).
    bool command = false;
    bool farSide = false;
    bool asked = false;
    for (const QChar key : QString::fromUtf8(bytes)) {
        if (key == u'\r' || key == u'\n') {
            if (!asked) {
                const bool raw = m_pty->readsKeys();
                const bool shell = shellReads();
                command = raw || shell;
                farSide = raw && !shell;
                asked = true;
            }
            if (command) {
                // A command line of our shell, or a line typed at a prompt of the far side, shows that what was typed
                // ahead before was read.
                const QString line = m_typedAhead.mid(m_typedAhead.lastIndexOf(u'\n') + 1);
                if (!farSide || (!m_lineAhead && !line.isEmpty()))
                    m_typedLines.clear();
                else if (m_lineAhead && !line.isEmpty())
                    m_typedLines.append({ *m_lineAhead, line });
                m_typedAhead.clear();
                m_commandLine = cursorLine();
            } else {
                m_typedAhead += u'\n';
            }
            m_lineAhead.reset();
        } else if (key == u'\x7f' || key == u'\b') {
            if (!m_typedAhead.isEmpty() && !m_typedAhead.endsWith(u'\n'))
                m_typedAhead.chop(1);
        } else if (key == u'\x15') {
            m_typedAhead.truncate(m_typedAhead.lastIndexOf(u'\n') + 1);
        } else if (key.unicode() >= 0x20) {
            if (m_typedAhead.isEmpty() || m_typedAhead.endsWith(u'\n'))
                m_lineAhead = aheadLine();
            m_typedAhead += key;
        }
    }
    if (m_typedAhead.size() > keptKeys)
        m_typedAhead = m_typedAhead.right(keptKeys);
}

std::optional<qint64> LocalProcessTerminal::aheadLine() const
{
    // Still on the line of the last Enter, whose line break the far side has not echoed yet, or at the start of a line
    // after it: no prompt came back, so the echo of what is typed now starts on a line of its own. At a prompt (the
    // cursor after it on a later line) a command is typed, which stays in the record.
    const qint64 line = cursorLine();
    if (m_commandLine && line == *m_commandLine)
        return line + 1;
    if (m_emulator->cursor().col == 0)
        return line;
    return std::nullopt;
}

void LocalProcessTerminal::dropOldTypedLines()
{
    // A password prompt shows within a few lines of its command, sudo's first lecture included.
    constexpr qint64 keptLines = 12;
    const qint64 now = cursorLine();
    m_typedLines.removeIf([now](const TypedLine& typed) { return now - typed.first > keptLines; });
}

void LocalProcessTerminal::hideTypedAhead()
{
    dropOldTypedLines();
    for (TypedLine& typed : m_typedLines)
        m_hidden.append({ typed.first, cursorLine(), { std::move(typed.text) } });
    m_typedLines.clear();
    QStringList texts = m_typedAhead.split(u'\n', Qt::SkipEmptyParts);
    m_typedAhead.clear();
    if (texts.isEmpty() || !m_commandLine)
        return;
    // The echo starts on the line after the command's.
    m_hidden.append({ *m_commandLine + 1, cursorLine(), std::move(texts) });
    const qint64 oldest = m_emulator->linesScrolled() - m_emulator->scrollbackCount();
    m_hidden.removeIf([oldest](const Hidden& hidden) { return hidden.last < oldest; });
}

QString LocalProcessTerminal::recordText(qsizetype limit) const
{
    const TerminalEmulator& screen = *m_emulator;
    const int cols = screen.cols();
    const qint64 first = screen.linesScrolled() - screen.scrollbackCount();
    TerminalLine line;
    const auto goesOn = [&](int index) {
        screen.readLine(index, line);
        return line.cells.size() >= cols
            && (line.cells.at(cols - 1).ch != 0 || line.cells.at(cols - 1).has(TerminalCell::WideTail));
    };
    QStringList lines; // newest first
    qsizetype taken = 0;
    int index = screen.lineCount() - 1;
    while (index >= 0 && screen.lineText(index).isEmpty())
        --index;
    while (index >= 0 && taken < limit) {
        int start = index;
        while (start > 0 && goesOn(start - 1))
            --start;
        QString text;
        for (int row = start; row <= index; ++row) {
            screen.readLine(row, line);
            text += TerminalEmulator::textOf(line, row < index);
        }
        for (const Hidden& hidden : m_hidden) {
            if (hidden.first <= first + index && first + start <= hidden.last) {
                for (const QString& typed : hidden.texts)
                    text.remove(typed);
            }
        }
        taken += text.size() + 1;
        lines.append(std::move(text));
        index = start - 1;
    }
    std::reverse(lines.begin(), lines.end());
    return lines.join(u'\n');
}
