#include "terminal/LocalProcessTerminal.h"

#include "TestRegistry.h"
#include "doubles/ShellTyping.h"
#include "terminal/TerminalEmulator.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;

// Whether some line of the scroll-back and screen is exactly `text`: output, not the echo of the line typed.
bool hasLine(const TerminalEmulator& emulator, const QString& text)
{
    for (int line = 0; line < emulator.lineCount(); ++line) {
        if (emulator.lineText(line) == text)
            return true;
    }
    return false;
}
} // namespace

class TestLocalProcessTerminal final : public QObject
{
    Q_OBJECT

private slots:
    void typedCommandStartsOnAnEmptyLine_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        for (const auto& [program, arguments] : interactiveShells())
            QTest::newRow(qPrintable(program)) << program << arguments;
    }

    void typedCommandStartsOnAnEmptyLine()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QTemporaryDir home;
        LocalProcessTerminal terminal;
        PtyProcess::Launch launch;
        launch.program = program;
        launch.arguments = arguments;
        launch.environment = { u"PATH=/usr/bin:/bin"_s, u"TERM=xterm-256color"_s, u"HOME="_s + home.path(), u"PS1=$ "_s,
                               u"LANG=C.UTF-8"_s };
        launch.workingDirectory = home.path();
        QVERIFY(terminal.startProcess(launch).ok());
        // The shell may print its first prompt after this line's echo: the answer starts on a line of its own.
        terminal.sendText(u"echo; echo re\"\"ady\n"_s);
        QTRY_VERIFY_WITH_TIMEOUT(hasLine(terminal.emulator(), u"ready"_s), 20000);

        // The user left a line half typed, the cursor not even at its end.
        terminal.sendText(u"echo PARTIAL-\x1b[D\x1b[D"_s);
        QTRY_VERIFY_WITH_TIMEOUT(terminal.emulator().screenText().contains(u"PARTIAL-"_s), 20000);
        terminal.typeCommand(u"echo typed-$((20+22))"_s);
        // Joined to the half line, the shell would print "PARTIAL-echo typed-42", or worse.
        QTRY_VERIFY_WITH_TIMEOUT(hasLine(terminal.emulator(), u"typed-42"_s), 20000);
    }
};

PAVONET_TEST_CLASS(TestLocalProcessTerminal)
#include "TestLocalProcessTerminal.moc"
