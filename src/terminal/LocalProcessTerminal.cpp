#include "terminal/LocalProcessTerminal.h"

#include "terminal/TerminalEmulator.h"
#include "terminal/TerminalTranscriptBuffer.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

#include <sys/wait.h>

namespace {
// Screen lines [first, last] (indices of lineCount()) that the record reads as one line, a row filled to its last
// column going on in the next; `starts` holds where each row's text begins in `text`.
struct RecordLine
{
    int first = 0;
    int last = 0;
    QString text;
    QList<qsizetype> starts;
};

bool goesOn(const TerminalEmulator& screen, int index, TerminalLine& row)
{
    const int cols = screen.cols();
    screen.readLine(index, row);
    return row.cells.size() >= cols
        && (row.cells.at(cols - 1).ch != 0 || row.cells.at(cols - 1).has(TerminalCell::WideTail));
}

RecordLine readRecordLine(const TerminalEmulator& screen, int first, int last)
{
    RecordLine line { first, last, {}, {} };
    TerminalLine row;
    for (int index = first; index <= last; ++index) {
        screen.readLine(index, row);
        line.starts.append(line.text.size());
        line.text += TerminalEmulator::textOf(row, index < last);
    }
    return line;
}

// The record's line that holds screen line `index`.
RecordLine recordLineAt(const TerminalEmulator& screen, int index)
{
    TerminalLine row;
    int first = index;
    while (first > 0 && goesOn(screen, first - 1, row))
        --first;
    int last = index;
    while (last + 1 < screen.lineCount() && goesOn(screen, last, row))
        ++last;
    return readRecordLine(screen, first, last);
}

// The characters of a row's text before cell `col`, as TerminalEmulator::textOf writes them.
qsizetype charactersBefore(const TerminalLine& row, int col)
{
    qsizetype count = 0;
    for (int cell = 0; cell < col; ++cell) {
        if (cell >= row.cells.size()) {
            ++count;
            continue;
        }
        if (!row.cells.at(cell).has(TerminalCell::WideTail))
            count += qMax<qsizetype>(1, row.text(cell).size());
    }
    return count;
}

// How much of `typed` stands at `at` in `text`: all of it, or all but blanks at the line's end, which a line's text
// leaves out; 0 when it does not stand there.
qsizetype standsAt(const QString& text, qsizetype at, const QString& typed)
{
    if (at < 0 || at > text.size())
        return 0;
    if (QStringView(text).mid(at, typed.size()) == typed)
        return typed.size();
    QStringView shown(typed);
    while (shown.endsWith(u' '))
        shown.chop(1);
    return !shown.isEmpty() && at + shown.size() == text.size() && QStringView(text).mid(at) == shown ? shown.size()
                                                                                                      : 0;
}
} // namespace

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
    // Only text typed ahead of a prompt needs the output looked at.
    const bool watching = !m_typed.isEmpty() || (m_current.ahead && !m_current.text.isEmpty());
    const qint64 from = cursorLine();
    const qint64 top = m_emulator->linesScrolled() - m_emulator->scrollbackCount();
    const QString before = watching ? recordLineAt(*m_emulator, int(from - top)).text : QString();
    m_emulator->feed(bytes);
    dropOldTypedLines();
    const bool editorBack = (!m_shellEditing || watching) && shellEditorBack();
    // sudo and ssh turn echo off, then print their prompt: keys typed ahead were echoed before. A prompt whose answer
    // was typed ahead reads it at once and turns echo on again before this runs, so its words count as well.
    const bool typingAtPrompt = m_shellEditing || editorBack || (!m_current.text.isEmpty() && !m_current.ahead);
    if (watching && (inputHidden() || promptShown(from, before, typingAtPrompt)))
        hideTypedAhead();
    if (editorBack) {
        // What no prompt took, the line editor reads now as the next command line.
        m_shellEditing = true;
        m_typed.clear();
        m_current = {};
    }
    emit screenChanged();
}

bool LocalProcessTerminal::promptShown(qint64 from, const QString& before, bool typingAtPrompt) const
{
    // The prompt ends its line, or what the program printed after it lands on its row in the same read: a prompt
    // that read an answer typed ahead at once and printed no line break ("Password: done").
    static const QRegularExpression prompt(
        QStringLiteral(R"((?i)\b(?:password|passwd|passphrase|passcode)\b.{0,120}?:(?:\s*$|\s+\S))"));
    const TerminalEmulator& screen = *m_emulator;
    const qint64 top = screen.linesScrolled() - screen.scrollbackCount();
    const int cursor = int(cursorLine() - top);
    const int start = int(qMax(from, top) - top);
    // What was typed is no prompt, wherever its echo stands.
    QList<Hidden> echoes = m_hidden;
    for (const Typed& typed : m_typed) {
        if (const std::optional<Hidden> echo = findEcho(typed, false))
            echoes.append(*echo);
    }
    if (const std::optional<Hidden> echo = findEcho(m_current, false))
        echoes.append(*echo);
    for (int index = start; index <= cursor;) {
        RecordLine line = recordLineAt(screen, index);
        index = line.last + 1;
        if (typingAtPrompt && line.first <= cursor && cursor <= line.last)
            continue;
        // A line as it was before this output shows no new prompt.
        if (from >= top && line.first <= start && start <= line.last && line.text == before)
            continue;
        for (const Hidden& echo : std::as_const(echoes)) {
            const qint64 row = echo.line - top - line.first;
            if (row < 0 || row > line.last - line.first)
                continue;
            const qsizetype at = line.starts.at(row) + echo.offset;
            if (const qsizetype size = standsAt(line.text, at, echo.text))
                line.text.replace(at, size, QString(size, u' '));
        }
        if (prompt.match(line.text).hasMatch())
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

bool LocalProcessTerminal::shellEditorBack() const
{
    // A line editor takes the terminal (raw) before it prompts; its prompt leaves the cursor after it, on a line after
    // the Enter's, where the Enter's own line break leaves it at the start.
    if (m_emulator->cursor().col == 0 || (m_enterLine && cursorLine() <= *m_enterLine))
        return false;
    return m_pty->readsKeys() && shellReads();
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
    // Asked once a write, when a key needs it: a person's keys come one a write.
    std::optional<Reader> reader;
    const QString keys = QString::fromUtf8(bytes);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QChar key = keys.at(i);
        if (key == u'\x1b') {
            // A key's sequence (an arrow, Alt with a key, the terminal's answers) types no text.
            if (i + 1 < keys.size() && (keys.at(i + 1) == u'[' || keys.at(i + 1) == u'O')) {
                const bool csi = keys.at(i + 1) == u'[';
                i += 2;
                while (csi && i < keys.size() && !(keys.at(i) >= u'\x40' && keys.at(i) <= u'\x7e'))
                    ++i;
            } else {
                ++i;
            }
            continue;
        }
        const bool enter = key == u'\r' || key == u'\n';
        const bool erase = key == u'\x7f' || key == u'\b';
        const bool kill = key == u'\x15';
        if (!enter && !erase && !kill && key.unicode() < 0x20)
            continue;
        if (!reader)
            reader = keyReader();
        if (*reader == Reader::ShellEditor || (enter && *reader == Reader::ShellRaw)) {
            // Its command line stays as shown. What follows its Enter in the same write is typed ahead of the command.
            // An Enter of its own write where the shell reads raw is the line editor's too, whose prompt went unseen
            // (one that leaves the cursor at a line's start): only a paste or a program types that fast after an Enter.
            if (enter) {
                commandEntered();
                reader = Reader::Shell;
            }
            continue;
        }
        if (enter) {
            endTypedLine(*reader);
        } else if (erase) {
            m_current.text.chop(1);
        } else if (kill) {
            m_current.text.clear();
        } else {
            if (m_current.text.isEmpty())
                startTypedLine(*reader);
            m_current.text += key;
        }
    }
    // A line longer than that is no password: what is typed on it next is followed from where the cursor is then.
    if (m_current.text.size() > keptKeys)
        m_current = {};
    qsizetype kept = 0;
    for (const Typed& typed : std::as_const(m_typed))
        kept += typed.text.size();
    while (kept > keptKeys && !m_typed.isEmpty())
        kept -= m_typed.takeFirst().text.size();
}

LocalProcessTerminal::Reader LocalProcessTerminal::keyReader() const
{
    // A line editor reads keys one at a time in raw mode, whichever shell runs it; one in a shell started inside this
    // one (su -) reads while another process group has the terminal, as the far side of ssh does.
    const bool raw = m_pty->readsKeys();
    if (shellReads())
        return !raw ? Reader::Shell : m_shellEditing ? Reader::ShellEditor : Reader::ShellRaw;
    return raw ? Reader::FarSide : Reader::Program;
}

void LocalProcessTerminal::startTypedLine(Reader reader)
{
    const qint64 line = cursorLine();
    // Still on the line of the last Enter, whose line break has not come back yet: the echo starts on the next line.
    const bool enterLine = m_enterLine && line == *m_enterLine;
    m_current = {};
    m_current.line = enterLine ? line + 1 : line;
    m_current.col = enterLine ? 0 : m_emulator->cursor().col;
    // A program that reads lines with echo reads whatever is typed ahead of it. Where the shell or the far side reads,
    // text typed after a prompt (the cursor after it) is a command or its answer, which stays: only where no prompt
    // came back since the Enter is it typed ahead.
    m_current.ahead = reader == Reader::Program || m_current.col == 0;
}

void LocalProcessTerminal::endTypedLine(Reader reader)
{
    m_enterLine = cursorLine();
    Typed typed = std::exchange(m_current, {});
    if (typed.text.isEmpty())
        return;
    if (!typed.ahead) {
        // A line typed at a prompt of the shell or the far side shows that what was typed ahead before was read.
        m_typed.clear();
        return;
    }
    typed.ended = true;
    typed.far = reader == Reader::FarSide;
    m_typed.append(std::move(typed));
}

void LocalProcessTerminal::commandEntered()
{
    m_enterLine = cursorLine();
    m_shellEditing = false;
    m_typed.clear();
    m_current = {};
}

void LocalProcessTerminal::dropOldTypedLines()
{
    // A password prompt shows within a few lines of its command, sudo's first lecture included.
    constexpr qint64 keptLines = 12;
    const qint64 now = cursorLine();
    const qint64 oldest = m_emulator->linesScrolled() - m_emulator->scrollbackCount();
    m_typed.removeIf([now, oldest](const Typed& typed) {
        return typed.line < oldest || (typed.far && now - typed.line > keptLines);
    });
}

void LocalProcessTerminal::hideTypedAhead()
{
    dropOldTypedLines();
    QList<Typed> typed = std::exchange(m_typed, {});
    if (m_current.ahead && !m_current.text.isEmpty())
        typed.append(std::exchange(m_current, {}));
    for (const Typed& line : std::as_const(typed)) {
        if (std::optional<Hidden> echo = findEcho(line, true))
            m_hidden.append(std::move(*echo));
    }
    const qint64 oldest = m_emulator->linesScrolled() - m_emulator->scrollbackCount();
    m_hidden.removeIf([oldest](const Hidden& hidden) { return hidden.line < oldest; });
}

std::optional<LocalProcessTerminal::Hidden> LocalProcessTerminal::findEcho(const Typed& typed, bool searched) const
{
    const TerminalEmulator& screen = *m_emulator;
    const qint64 top = screen.linesScrolled() - screen.scrollbackCount();
    const qint64 cursor = cursorLine();
    if (typed.text.isEmpty() || typed.line < top || typed.line > cursor)
        return std::nullopt;
    const int index = int(typed.line - top);
    RecordLine line = recordLineAt(screen, index);
    TerminalLine row;
    screen.readLine(index, row);
    qsizetype at = line.starts.at(index - line.first) + charactersBefore(row, typed.col);
    const auto place = [&line, top](qsizetype offset, qsizetype size, const QString& text) {
        qsizetype rowIndex = line.starts.size() - 1;
        while (rowIndex > 0 && line.starts.at(rowIndex) > offset)
            --rowIndex;
        return Hidden { top + line.first + rowIndex, offset - line.starts.at(rowIndex), text.left(size) };
    };
    // Where the cursor stood at its first key, unless output still on its way came first.
    if (const qsizetype size = standsAt(line.text, at, typed.text))
        return place(at, size, typed.text);
    if (!searched || !typed.ended)
        return std::nullopt;
    // The echo of a line typed with its Enter ends a line: the first such after where the cursor stood.
    QStringView shown(typed.text);
    while (shown.endsWith(u' '))
        shown.chop(1);
    if (shown.isEmpty())
        return std::nullopt;
    for (;;) {
        const qsizetype from = line.text.size() - shown.size();
        if (from >= at && QStringView(line.text).mid(from) == shown)
            return place(from, shown.size(), typed.text);
        if (top + line.last >= cursor)
            return std::nullopt;
        line = recordLineAt(screen, line.last + 1);
        at = 0;
    }
}

QString LocalProcessTerminal::recordText(qsizetype limit) const
{
    const TerminalEmulator& screen = *m_emulator;
    const qint64 top = screen.linesScrolled() - screen.scrollbackCount();
    TerminalLine row;
    QStringList lines; // newest first
    qsizetype taken = 0;
    int index = screen.lineCount() - 1;
    while (index >= 0 && screen.lineText(index).isEmpty())
        --index;
    while (index >= 0 && taken < limit) {
        int start = index;
        while (start > 0 && goesOn(screen, start - 1, row))
            --start;
        RecordLine line = readRecordLine(screen, start, index);
        // A hidden echo leaves only where it stands, and only while it still stands there.
        QList<std::pair<qsizetype, qsizetype>> cuts;
        for (const Hidden& hidden : m_hidden) {
            const qint64 rowIndex = hidden.line - top - start;
            if (rowIndex < 0 || rowIndex > index - start)
                continue;
            const qsizetype at = line.starts.at(rowIndex) + hidden.offset;
            if (QStringView(line.text).mid(at, hidden.text.size()) == hidden.text)
                cuts.append({ at, hidden.text.size() });
        }
        std::sort(cuts.begin(), cuts.end(), std::greater<>());
        qsizetype end = line.text.size();
        for (const auto& [at, size] : std::as_const(cuts)) {
            if (at + size > end)
                continue;
            line.text.remove(at, size);
            end = at;
        }
        taken += line.text.size() + 1;
        lines.append(std::move(line.text));
        index = start - 1;
    }
    std::reverse(lines.begin(), lines.end());
    return lines.join(u'\n');
}
