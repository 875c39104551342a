#include "hub/JexTerminalController.h"

#include "TestRegistry.h"
#include "base/Scheduler.h"
#include "db/LocalDB.h"
#include "doubles/FakeClipboard.h"
#include "doubles/FakeSecretStore.h"
#include "engines/EngineManager.h"
#include "engines/Keychain.h"
#include "platform/PtyProcess.h"
#include "terminal/LocalProcessTerminal.h"
#include "terminal/TerminalEmulator.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;

struct Panel
{
    QTemporaryDir dir;
    FakeSecretStore secrets;
    Keychain keychain { secrets };
    LocalDB db { dir.filePath(u"local.db"_s) };
    EngineManager engine { db, keychain, Scheduler::system() };
    FakeClipboard clipboard;
    JexTerminalController controller { &engine, &clipboard };
};

// A shell that prints each line it reads, so the typed command lines can be read back from the screen.
std::unique_ptr<LocalProcessTerminal> echoingShell()
{
    auto terminal = std::make_unique<LocalProcessTerminal>();
    PtyProcess::Launch launch;
    launch.program = u"/bin/sh"_s;
    launch.arguments = { u"-c"_s, u"stty -echo; while IFS= read -r line; do printf '<%s>\\n' \"$line\"; done"_s };
    launch.environment = { u"PATH=/usr/bin:/bin"_s };
    if (!terminal->startProcess(launch).ok())
        return nullptr;
    return terminal;
}
} // namespace

class TestJexTerminalController final : public QObject
{
    Q_OBJECT

private slots:
    void stoppedServerStillGivesTheCommandForItsPort()
    {
        Panel panel;
        QVERIFY(!panel.controller.mcpRunning());
        QCOMPARE(panel.controller.mcpStateText(), u"MCP off"_s);
        QCOMPARE(panel.controller.mcpAddCommand(), u"claude mcp add -t http qorv http://127.0.0.1:8765/mcp"_s);
        panel.controller.copyMcpAddCommand();
        QCOMPARE(panel.clipboard.text(), u"claude mcp add -t http qorv http://127.0.0.1:8765/mcp"_s);
    }

    void quickStartTypesItsCommandLines()
    {
        Panel panel;
        // Without a terminal nothing happens.
        panel.controller.launchCodex();
        std::unique_ptr<LocalProcessTerminal> terminal = echoingShell();
        QVERIFY(terminal);
        panel.controller.handle()->term = terminal.get();
        panel.controller.addInboxMcpToClaudeCode();
        panel.controller.launchClaudeCode();
        panel.controller.launchCodex();
        const QString expected = u"<claude mcp add -t http qorv http://127.0.0.1:8765/mcp>\n<claude>\n<codex>"_s;
        QTRY_VERIFY(terminal->emulator().screenText().contains(expected));
        terminal.reset();
        QVERIFY(!panel.controller.handle()->term);
        panel.controller.launchCodex();
    }
};

PAVONET_TEST_CLASS(TestJexTerminalController)
#include "TestJexTerminalController.moc"
