#include "dev/assistant/DevAssistant.h"

#include "AI/JexAI.h"
#include "TestRegistry.h"
#include "base/WorkerRead.h"
#include "db/KeptWrites.h"
#include "dev/DevWorkspaceFixture.h"
#include "dev/workspace/DevSelections.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "doubles/FakeClipboard.h"
#include "doubles/FakeOnDeviceModel.h"
#include "doubles/TempDatabase.h"
#include "terminal/JexTerminalSession.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace TestDevAssistantFixtures {
struct AssistantWorkspace
{
    TempDatabase t;
    FakeClipboard clipboard;
    FakeOnDeviceModel model;
    JexAI assistant { &model };
    DevWorkspaceController controller {
        WorkConsoleContext::dev(), { &t.db(), QString(), nullptr, nullptr, nullptr, nullptr, &assistant, &clipboard }
    };
    DevAssistant tab { controller };
};

WorkItemRecord assistantItem(int n, const QString& status)
{
    WorkItemRecord row;
    row.id = u"i%1"_s.arg(n);
    row.kind = n == 1 ? u"bug"_s : u"task"_s;
    row.title = n == 1 ? u"Fix O'Brien's \"quote\""_s : u"Item %1"_s.arg(n);
    row.status = status;
    row.priority = n < 3 ? u"high"_s : u"normal"_s;
    return row;
}

// A project whose repository is gone and whose control folder exists, twelve items (two done), seven asks (one of
// another project), two memory entries and a shell whose output holds a key.
DevWorkspaceSnapshot assistantFixture(const QString& controlDir)
{
    DevWorkspaceSnapshot snapshot;
    OpsProjectRow project;
    project.id = u"p1"_s;
    project.slug = u"app"_s;
    project.name = u"App"_s;
    project.goal = u"Ship it"_s;
    project.repoPath = u"/no/such/repo"_s;
    project.controlDir = controlDir;
    project.execHost = QString();
    snapshot.projects << project;
    for (int n = 0; n < 7; ++n) {
        OpsAskRow ask;
        ask.id = u"a%1"_s.arg(n);
        ask.projectSlug = n == 0 ? u"other"_s : u"app"_s;
        ask.urgency = u"normal"_s;
        ask.question = u"Question %1?"_s.arg(n);
        snapshot.asks << ask;
    }
    snapshot.devProjectId = project.id;
    snapshot.devRows.workContextId = u"ctx:dev:app"_s;
    for (int n = 1; n <= 12; ++n)
        snapshot.devRows.workItems << assistantItem(n, n == 2 || n == 9 ? u"done"_s : u"open"_s);
    WorkMemoryRecord memory;
    memory.kind = u"fact"_s;
    memory.body = u"Line one\nline two"_s;
    memory.status = u"proposed"_s;
    snapshot.devRows.memory << memory;
    memory.kind = u"gotcha"_s;
    memory.body = u"Use WAL"_s;
    memory.status = u"approved"_s;
    snapshot.devRows.memory << memory;
    DevWorkspaceReader::showLoaded(snapshot.devRows);
    return snapshot;
}
} // namespace TestDevAssistantFixtures

using namespace TestDevAssistantFixtures;

class TestDevAssistant final : public QObject
{
    Q_OBJECT

private slots:
    void packetWithoutProjectShellOrPrompt()
    {
        AssistantWorkspace w;
        QCOMPARE(w.tab.contextPacket(u"  \n"_s),
                 u"Pavonet DEV assistant context.\n\nArea: DEV\nConsole: DEV Work Console\nProject: No project "
                 "selected\nSlug: dev\nWork context: none\nGoal: \nDirectory: "_s
                     + DevSelections::defaultTerminalDirectory()
                     + u"\nHost: mac\nSelected terminal: none\nBrowser URL: \n\nSafety:\nMax 2 local Claude processes. "
                       "Heavy work uses Codex or server.\nNever read or move credentials. Never set API keys or enable "
                       "paid/overflow billing. Never deploy production or push product main without explicit "
                       "approval.\n\nOpen work_item rows:\n- none\n\nPending asks:\n- none\n\nShared work_memory:\n- "
                       "none\n\nRecent terminal transcript:\n- no selected terminal transcript yet\n\nUser request:\n"
                       "Continue with the most useful next action for this console context. Ask before risky "
                       "actions."_s);
        const auto rows = w.tab.contextRows();
        QCOMPARE(rows.at(1), std::pair(u"Project"_s, u"No project selected"_s));
        QCOMPARE(rows.at(3), std::pair(u"Work context"_s, u"none"_s));
        QCOMPARE(rows.at(10), std::pair(u"Browser URL"_s, u"none"_s));
    }

    void packetOfAFixtureState()
    {
        QTemporaryDir control;
        AssistantWorkspace w;
        w.controller.applySnapshot(assistantFixture(control.path()), false);
        w.controller.updateState([](DevWorkspaceState& s) { s.browserURL = u"http://localhost:3000"_s; });
        JexTerminalSession* shell = w.controller.createLocalSession(u"Shell"_s, std::nullopt);
        shell->transcript().append(u"\n$ env\nOPENAI_API_KEY=abcdef123456\n"_s);

        const QString expected = u"Pavonet DEV assistant context.\n\nArea: DEV\nConsole: DEV Work Console\nProject: "
                                 "App\nSlug: app\nWork context: ctx:dev:app\nGoal: Ship it\nDirectory: "_s
            + control.path()
            + u"\nHost: \nSelected terminal: app-shell-1\nBrowser URL: http://localhost:3000\n\nSafety:\nMax 2 local "
              "Claude processes. Heavy work uses Codex or server.\nNever read or move credentials. Never set API keys "
              "or enable paid/overflow billing. Never deploy production or push product main without explicit "
              "approval.\n\nOpen work_item rows:\n- bug: Fix O'Brien's \"quote\" [open, high]\n- task: Item 2 [done, "
              "high]\n- task: Item 3 [open, normal]\n- task: Item 4 [open, normal]\n- task: Item 5 [open, normal]\n- "
              "task: Item 6 [open, normal]\n- task: Item 7 [open, normal]\n- task: Item 8 [open, normal]\n\nPending "
              "asks:\n- normal: Question 1?\n- normal: Question 2?\n- normal: Question 3?\n- normal: Question 4?\n- "
              "normal: Question 5?\n\nShared work_memory:\n- fact: Line one\nline two\n- gotcha: Use WAL\n\nRecent "
              "terminal transcript:\n$ env\nOPENAI_API_KEY=[redacted]\n\nUser request:\nWhy is CI red?"_s;
        QCOMPARE(w.tab.contextPacket(u"  Why is CI red?\n"_s), expected);

        const auto rows = w.tab.contextRows();
        QCOMPARE(rows.at(6), std::pair(u"Sessions"_s, u"1"_s));
        QCOMPARE(rows.at(7), std::pair(u"Open tasks"_s, u"10"_s));
        QCOMPARE(rows.at(8), std::pair(u"Bugs"_s, u"1"_s));
        QCOMPARE(rows.at(9), std::pair(u"Memory"_s, u"2"_s));
    }

    void launchCopiesThePacketAndTypesOnlyFixedCommands()
    {
        QTemporaryDir control;
        AssistantWorkspace w;
        w.controller.applySnapshot(assistantFixture(control.path()), false);
        // "Context" then "Start": the prompt is a whole packet, quotes and all, and goes on unchanged.
        const QString earlier = w.tab.contextPacket(QString());
        w.controller.updateState([&](DevWorkspaceState& s) { s.assistantPrompt = earlier; });

        // The packet is built off the GUI thread: the assistant starts once it is on the clipboard.
        w.tab.launch();
        QTRY_COMPARE_WITH_TIMEOUT(w.controller.state().localSessions.size(), 1, 20000);
        QVERIFY(w.clipboard.text().endsWith(u"User request:\n"_s + earlier));
        QVERIFY(w.clipboard.text().contains(u"Fix O'Brien's \"quote\""_s));
        JexTerminalSession* codex = w.controller.selectedLocalSession();
        QCOMPARE(codex->title(), u"app-ai-codex-1"_s);
        QCOMPARE(codex->initialCommand().value_or(QString()), u"echo 'Pavonet context copied to clipboard.'; codex"_s);

        w.controller.updateState([](DevWorkspaceState& s) { s.assistantTarget = WorkAssistantTarget::Claude; });
        w.tab.launch();
        QTRY_COMPARE_WITH_TIMEOUT(w.controller.state().localSessions.size(), 2, 20000);
        QVERIFY(w.controller.selectedLocalSession()->initialCommand()->startsWith(u"pgrep -fl claude || true; "_s));
        QVERIFY(w.controller.selectedLocalSession()->initialCommand()->endsWith(u"; claude"_s));
        QCOMPARE(w.controller.state().localSessions.size(), 2);
    }

    // Every stored field, the address, the shell and the prompt full of secrets, escapes, bells and direction
    // overrides, one field of megabytes: the copied packet holds no secret, no control character and stays bounded.
    void copiedPacketIsMaskedCleanAndBounded()
    {
        const QStringList secrets { u"ghp_R8x2Lq9ZtY4mW7vB3nK6pH1sD5fG0jC2aE8u"_s,
                                    u"postgres://app:S3cr3tPw@db.internal/app"_s,
                                    u"AKIAIOSFODNN7EXAMPLE"_s,
                                    u"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.SflKxwRJSMeKKF2QT4fw"_s,
                                    u"sk-proj-Xq7Lm2Np9Rt4Vw6Xy8Ab1Cd3Ef5Gh7Ij9Kl0Mn2Op4Qr"_s,
                                    u"DB_PASSWORD=\"hunter22 pw\""_s };
        const QStringList cores { u"R8x2Lq9ZtY4m"_s,         u"S3cr3tPw"_s,     u"IOSFODNN7EXAMPLE"_s,
                                  u"SflKxwRJSMeKKF2QT4fw"_s, u"Xq7Lm2Np9Rt4"_s, u"hunter22"_s };
        const QString noise = u"\x07\x1b[2J\u202E\u2066\x1b]0;t\x07\x85"_s + QChar(0);
        int next = 0;
        const auto dirty = [&] {
            const QString secret = secrets.at(next++ % secrets.size());
            return noise + u"see "_s + secret + noise + u"\r\n"_s + secrets.at(next % secrets.size()) + noise;
        };

        QTemporaryDir control;
        AssistantWorkspace w;
        DevWorkspaceSnapshot snapshot = assistantFixture(control.path());
        OpsProjectRow& project = snapshot.projects.first();
        project.name = dirty();
        project.goal = dirty() + QString(2'000'000, u'g');
        project.execHost = dirty();
        for (OpsAskRow& ask : snapshot.asks) {
            ask.urgency = dirty();
            ask.question = dirty();
        }
        for (WorkItemRecord& item : snapshot.devRows.workItems) {
            item.kind = dirty();
            item.title = dirty();
            item.priority = dirty();
        }
        for (WorkMemoryRecord& memory : snapshot.devRows.memory) {
            memory.kind = dirty();
            memory.body = dirty() + QString(300'000, u'm') + dirty();
        }
        w.controller.applySnapshot(snapshot, false);
        w.controller.updateState([&](DevWorkspaceState& s) {
            s.browserURL = u"https://admin:S3cr3tPw@app.test/?access_token=R8x2Lq9ZtY4mW7vB"_s;
            s.assistantPrompt = dirty() + dirty();
            s.assistantTarget = WorkAssistantTarget::Terminal;
        });
        JexTerminalSession* shell = w.controller.createLocalSession(u"Shell"_s, std::nullopt);
        for (int n = 0; n < 6; ++n)
            shell->transcript().append(dirty());

        w.tab.launch();
        QTRY_VERIFY_WITH_TIMEOUT(!w.clipboard.text().isEmpty(), 20000);
        const QString packet = w.clipboard.text();
        QVERIFY(packet.startsWith(u"Pavonet DEV assistant context."_s));
        QVERIFY(packet.contains(u"\nUser request:\n"_s));
        for (const QString& core : cores)
            QVERIFY2(!packet.contains(core), qPrintable(core));
        for (const QChar c : packet) {
            const char16_t u = c.unicode();
            QVERIFY2(u == u'\n'
                         || (u >= 0x20 && !(u >= 0x7F && u <= 0x9F) && !(u >= 0x202A && u <= 0x202E)
                             && !(u >= 0x2066 && u <= 0x2069)),
                     qPrintable(QString::number(u, 16)));
        }
        QVERIFY(packet.size() <= DevAssistant::packetUnits);
        // The huge goal is cut to its field's size, marked.
        const QString goal = packet.section(u"\nGoal: "_s, 1).section(u'\n', 0, 0);
        QCOMPARE(goal.size(), DevAssistant::fieldUnits);
        QVERIFY(goal.endsWith(u"gg..."_s));
        QVERIFY(packet.contains(u"[redacted"_s));
    }

    // A workspace closed while its packet is still being built gets no packet and starts nothing.
    void launchOfAClosedWorkspaceStartsNothing()
    {
        TempDatabase t;
        FakeClipboard clipboard;
        auto controller = std::make_unique<DevWorkspaceController>(
            WorkConsoleContext::dev(),
            DevWorkspaceDependencies { &t.db(), QString(), nullptr, nullptr, nullptr, nullptr, nullptr, &clipboard });
        controller->updateState([](DevWorkspaceState& s) { s.assistantPrompt = u"token=abcdefgh\n"_s.repeated(4000); });
        DevAssistant(*controller).launch();
        controller.reset();
        waitForWorkers();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY(clipboard.text().isEmpty());
    }

    void terminalTargetTypesIntoTheSelectedShell()
    {
        AssistantWorkspace w;
        w.controller.updateState([](DevWorkspaceState& s) { s.assistantTarget = WorkAssistantTarget::Terminal; });
        w.tab.launch();
        // Without a shell, a tab opens for the notice.
        QTRY_COMPARE_WITH_TIMEOUT(w.controller.state().localSessions.size(), 1, 20000);
        JexTerminalSession* shell = w.controller.selectedLocalSession();
        QCOMPARE(shell->title(), u"local-ai-context-1"_s);
        QCOMPARE(shell->initialCommand().value_or(QString()), u"echo 'Pavonet context copied to clipboard.'"_s);

        w.tab.launch();
        QCOMPARE(w.controller.state().localSessions.size(), 1);
        QTRY_VERIFY(shell->transcript().snapshot(500).contains(u"Pavonet context copied to clipboard."_s));
        shell->terminate();
    }

    void answerIsStoredAndClosesTheSheet()
    {
        AssistantWorkspace w;
        w.t.engineExec(u"INSERT INTO ask(id, project_id, ts, question, urgency, status) VALUES('ask1', 'p1', "
                       "'2026-01-01T00:00:00Z', 'Which port?', 'normal', 'open');"_s);
        w.model.answer = u"Port 8080."_s;
        w.controller.updateState([](DevWorkspaceState& s) {
            s.askSheetPresented = true;
            s.askDraftBusy = true;
        });
        OpsAskRow ask;
        ask.id = u"ask1"_s;
        ask.question = u"Which port?"_s;
        w.tab.answerOpsAsk(ask);
        QCOMPARE(w.model.requests.size(), 1);
        QVERIFY(w.model.requests.first().prompt.endsWith(u"User request:\nAnswer this ops ask:\nWhich port?"_s));
        QVERIFY(w.model.requests.first().instructions.startsWith(u"You are JexAI inside Pavonet."_s));
        QTRY_VERIFY(!w.controller.state().askDraftBusy);
        QVERIFY(!w.controller.state().askSheetPresented);
        QCOMPARE(w.t.engineScalar(u"SELECT status || '|' || answer || '|' || answered_by FROM ask;"_s),
                 u"answered|Port 8080.|JexAI"_s);
    }

    // The answer arrives while another program writes: the sheet stays busy with the answer kept, and the ask is
    // answered once the lock is free.
    void answerUnderAHeldLockIsStoredWhenFree()
    {
        AssistantWorkspace w;
        w.t.db().setBusyTimeout(100);
        w.t.engineExec(u"INSERT INTO ask(id, question, urgency, status) VALUES('ask1', 'Q', 'normal', 'open');"_s);
        w.model.answer = u"Port 8080."_s;
        w.controller.setSheetPresented(DevWorkspaceSheet::OpsAsk, true);
        w.controller.updateState([](DevWorkspaceState& s) { s.askDraftBusy = true; });
        OpsAskRow ask;
        ask.id = u"ask1"_s;
        QVERIFY(w.t.engineExec(u"BEGIN IMMEDIATE;"_s));
        w.tab.answerOpsAsk(ask);
        QTRY_COMPARE(w.t.db().kept().pendingCount(), 1);
        QVERIFY(w.controller.state().askDraftBusy);
        QCOMPARE(w.controller.state().askDraftError, std::nullopt);
        QVERIFY(w.t.engineExec(u"COMMIT;"_s));
        QTRY_VERIFY(!w.controller.state().askDraftBusy);
        QVERIFY(!w.controller.state().askSheetPresented);
        QCOMPARE(w.t.engineScalar(u"SELECT status || '|' || answer FROM ask;"_s), u"answered|Port 8080."_s);
    }

    void failedAnswerKeepsTheSheetAndTheOpenAsk()
    {
        AssistantWorkspace w;
        w.t.engineExec(u"INSERT INTO ask(id, question, urgency, status) VALUES('ask1', 'Q', 'normal', 'open');"_s);
        w.model.failure = u"model is busy"_s;
        w.controller.updateState([](DevWorkspaceState& s) {
            s.askSheetPresented = true;
            s.askDraftBusy = true;
        });
        OpsAskRow ask;
        ask.id = u"ask1"_s;
        w.tab.answerOpsAsk(ask);
        QTRY_VERIFY(!w.controller.state().askDraftBusy);
        QVERIFY(w.controller.state().askSheetPresented);
        QCOMPARE(w.controller.state().askDraftError, u"Ask saved; JexAI could not answer: model is busy"_s);
        QCOMPARE(w.t.engineScalar(u"SELECT status FROM ask;"_s), u"open"_s);
    }

    // The user closed the waiting sheet and started another ask: the late answer leaves that one as typed.
    void answerLeavesASheetOpenedSinceAlone()
    {
        AssistantWorkspace w;
        w.t.engineExec(u"INSERT INTO ask(id, question, urgency, status) VALUES('ask1', 'Q', 'normal', 'open');"_s);
        w.model.answer = u"Yes."_s;
        w.controller.setSheetPresented(DevWorkspaceSheet::OpsAsk, true);
        w.controller.updateState([](DevWorkspaceState& s) { s.askDraftBusy = true; });
        OpsAskRow ask;
        ask.id = u"ask1"_s;
        w.tab.answerOpsAsk(ask);
        w.controller.setSheetPresented(DevWorkspaceSheet::OpsAsk, false);
        w.controller.setSheetPresented(DevWorkspaceSheet::OpsAsk, true);
        QVERIFY(!w.controller.state().askDraftBusy);
        w.controller.updateState([](DevWorkspaceState& s) { s.askDraftQuestion = u"Next question"_s; });
        QTRY_COMPARE(w.t.engineScalar(u"SELECT status FROM ask;"_s), u"answered"_s);
        QCoreApplication::processEvents();
        QVERIFY(w.controller.state().askSheetPresented);
        QCOMPARE(w.controller.state().askDraftQuestion, u"Next question"_s);
    }

    void answerArrivingAfterTheWorkspaceClosedIsStillStored()
    {
        TempDatabase t;
        t.engineExec(u"INSERT INTO ask(id, question, urgency, status) VALUES('ask1', 'Q', 'normal', 'open');"_s);
        FakeOnDeviceModel model;
        JexAI assistant(&model);
        auto* controller = new DevWorkspaceController(
            WorkConsoleContext::dev(), { &t.db(), QString(), nullptr, nullptr, nullptr, nullptr, &assistant });
        OpsAskRow ask;
        ask.id = u"ask1"_s;
        DevAssistant(*controller).answerOpsAsk(ask);
        delete controller;
        QTRY_COMPARE(t.engineScalar(u"SELECT status FROM ask;"_s), u"answered"_s);
    }
};

PAVONET_TEST_CLASS(TestDevAssistant)
#include "TestDevAssistant.moc"
