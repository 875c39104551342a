#include "doubles/ShellTyping.h"

#include "platform/PtyProcess.h"
#include "terminal/LocalProcessTerminal.h"
#include "terminal/TerminalEmulator.h"

#include "TestWait.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

QByteArray typedIntoShell(const QString& program, const QStringList& arguments, const QString& line,
                          const QString& home)
{
    PtyProcess pty;
    QByteArray output;
    QObject::connect(&pty, &PtyProcess::received, &pty, [&output](const QByteArray& bytes) { output += bytes; });
    PtyProcess::Launch launch;
    launch.program = program;
    launch.arguments = arguments;
    launch.environment
        = { u"PATH=/usr/bin:/bin"_s, u"TERM=xterm-256color"_s, u"HOME="_s + home, u"PS1=$ "_s, u"LANG=C.UTF-8"_s };
    launch.workingDirectory = home;
    if (!pty.start(launch).ok())
        return "start failed";
    pty.write((u"stty -onlcr; printf '%s%s' BEG IN; "_s + line + u"; printf '%s%s' EN D\n"_s).toUtf8());
    if (!QTest::qWaitFor([&] { return output.contains("END"); }, TestWait::timeoutMs))
        return "no answer: " + output;
    const qsizetype begin = output.lastIndexOf("BEGIN") + 5;
    return output.mid(begin, output.lastIndexOf("END") - begin);
}

QList<std::pair<QString, QStringList>> interactiveShells()
{
    QList<std::pair<QString, QStringList>> shells = {
        { u"/bin/sh"_s, { u"-i"_s } },
        { u"/bin/bash"_s, { u"--norc"_s, u"--noprofile"_s, u"-i"_s } },
    };
    if (QFileInfo(u"/usr/bin/zsh"_s).isExecutable())
        shells.append({ u"/usr/bin/zsh"_s, { u"-f"_s, u"-i"_s } });
    return shells;
}

bool typeLikeAPerson(LocalProcessTerminal& terminal, const QString& keys)
{
    const auto cursor = [&terminal] {
        const TerminalEmulator& screen = terminal.emulator();
        return std::pair(screen.linesScrolled() + screen.cursor().line, screen.cursor().col);
    };
    for (const QChar key : keys) {
        const QDeadlineTimer deadline(TestWait::timeoutMs);
        const auto before = cursor();
        // Made before the key goes: its echo is read by the event loop, which runs only inside wait().
        QSignalSpy changed(&terminal, &LocalProcessTerminal::screenChanged);
        terminal.sendText(QString(key));
        while (cursor() == before) {
            if (deadline.hasExpired())
                return false;
            changed.wait(int(qMax<qint64>(1, deadline.remainingTime())));
        }
    }
    return true;
}
