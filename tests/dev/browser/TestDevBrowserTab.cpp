#include "dev/browser/DevBrowserTab.h"

#include "TestRegistry.h"
#include "base/AppPaths.h"
#include "browserqa/BrowserAddressMemory.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "doubles/PageServer.h"
#include "doubles/RequiredTool.h"
#include "doubles/TempDatabase.h"
#include "terminal/JexTerminalSession.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace TestDevBrowserTabFixtures {
// The browser starts slowly on a loaded two-core machine; this only bounds a wait that normally ends in a second.
constexpr int slowMs = 60000;

QString stepsText(const QList<DevJourneyStep>& steps)
{
    QStringList parts;
    for (const DevJourneyStep& step : steps)
        parts << u"%1:%2:%3%4"_s.arg(step.title, step.detail, step.done ? u"D"_s : u"-"_s,
                                     step.active ? u"A"_s : u"-"_s);
    return parts.join(u" "_s);
}

void writeFile(const QString& path, const QByteArray& content, bool executable = false)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// Runs a command line as the workspace's shell would receive it, with `bin` first on the PATH.
QString runInShell(const QString& command, const QString& bin)
{
    QProcess shell;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"PATH"_s, bin + u":"_s + env.value(u"PATH"_s));
    shell.setProcessEnvironment(env);
    shell.start(u"/bin/bash"_s, { u"-c"_s, command });
    if (!shell.waitForFinished(TestWait::timeoutMs))
        return u"did not finish"_s;
    return QString::fromUtf8(shell.readAllStandardOutput());
}

// A workspace over a real database with one project, its browser made as on first appearance.
struct BrowserWorkspace
{
    TempDatabase t;
    DevWorkspaceController controller { WorkConsoleContext::dev(), { &t.db(), t.path() } };

    explicit BrowserWorkspace(bool withProject = true)
    {
        if (withProject)
            QVERIFY(t.engineExec(u"INSERT INTO project(id, slug, name, priority, updated_at) VALUES"
                                 "('p1', 'one', 'One', 1, '2026-01-01T00:00:00Z');"_s));
        controller.appeared();
        QTRY_VERIFY(!controller.refreshRunning());
    }
    QString scalar(const QString& sql) { return t.engineScalar(sql).value_or(u"<none>"_s); }
    void type(const QString& url, const QString& note = {})
    {
        controller.updateState([&](DevWorkspaceState& s) {
            s.browserURL = url;
            s.bugNote = note;
        });
    }
};
} // namespace TestDevBrowserTabFixtures

using namespace TestDevBrowserTabFixtures;

class TestDevBrowserTab final : public QObject
{
    Q_OBJECT

private slots:
    void journeyFollowsTheBrowserAndTheNote_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("frame");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<int>("issues");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("expected");
        QTest::newRow("before the browser starts")
            << false << false << "none" << 0 << ""
            << "Open:ready:-A Browse:not opened:-- Capture:needed:-- Submit:0 signals:-- Assign:Codex or teammate:--";
        QTest::newRow("running, no frame yet")
            << true << false << "none" << 0 << ""
            << "Open:live:D- Browse:not opened:-A Capture:needed:-- Submit:0 signals:-- Assign:Codex or teammate:--";
        QTest::newRow("first frame")
            << true << true << "none" << 1 << ""
            << "Open:live:D- Browse:not opened:D- Capture:ready:D- Submit:1 signal:-A Assign:Codex or teammate:--";
        QTest::newRow("a saved capture, no frame")
            << false << false << "evidence.json" << 3 << ""
            << "Open:ready:-A Browse:not opened:-- Capture:ready:D- Submit:3 signals:-A Assign:Codex or teammate:--";
        QTest::newRow("a note alone makes Submit active")
            << false << false << "none" << 0 << " broken \n"
            << "Open:ready:-A Browse:not opened:-- Capture:needed:-- Submit:0 signals:-A Assign:Codex or teammate:--";
        QTest::newRow("a note of blanks does not")
            << false << false << "none" << 0 << "  \n\t"
            << "Open:ready:-A Browse:not opened:-- Capture:needed:-- Submit:0 signals:-- Assign:Codex or teammate:--";
    }
    void journeyFollowsTheBrowserAndTheNote()
    {
        QFETCH(bool, running);
        QFETCH(bool, frame);
        QFETCH(QString, saved);
        QFETCH(int, issues);
        QFETCH(QString, note);
        QFETCH(QString, expected);
        const DevBrowserProgress progress { running, frame, u"not opened"_s, saved, issues, note };
        QCOMPARE(stepsText(DevBrowserTab::journey(progress)), expected);
    }

    void labelsAndTitles()
    {
        DevBrowserSessionRow none, capture, folder;
        capture.lastCapturePath = u"/d/BrowserQA/one/manual-1/evidence.json"_s;
        folder.lastCapturePath = u"/d/BrowserQA/one/"_s;
        QCOMPARE(DevBrowserTab::latestEvidenceLabel({}), u"none"_s);
        QCOMPARE(DevBrowserTab::latestEvidenceLabel({ none, capture, folder }), u"evidence.json"_s);
        QCOMPARE(DevBrowserTab::latestEvidenceLabel({ none, folder, capture }), u"/d/BrowserQA/one/"_s);
        QCOMPARE(DevBrowserTab::signalText(0), u"0 signals"_s);
        QCOMPARE(DevBrowserTab::signalText(12), u"12 signals"_s);

        const QString url = u"https://example.test/app/login/"_s;
        QCOMPARE(DevBrowserTab::bugTitle(u"  Login fails\nsecond line"_s, url), u"Login fails"_s);
        const QString longLine = QString(95, u'a') + u" "_s + QString(24, u'b');
        QCOMPARE(DevBrowserTab::bugTitle(longLine, url), QString(95, u'a') + u"..."_s);
        // 96 characters as the user counts them: a family emoji is one of them, cut whole or kept whole.
        const QString family = u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_s;
        QCOMPARE(DevBrowserTab::bugTitle(QString(95, u'a') + family, url), QString(95, u'a') + family);
        QCOMPARE(DevBrowserTab::bugTitle(QString(95, u'a') + family + u"b"_s, url),
                 QString(95, u'a') + family + u"..."_s);
        QCOMPARE(DevBrowserTab::bugTitle(QString(94, u'a') + u"e\u0301"_s + family, url),
                 QString(94, u'a') + u"e\u0301"_s + family);
        QCOMPARE(DevBrowserTab::bugTitle(u" \n "_s, url), u"Browser bug on login"_s);
        QCOMPARE(DevBrowserTab::bugTitle(QString(), u"https://example.test"_s), u"Browser bug on example.test"_s);
    }

    void quickActions_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("command"); // "-" for none
        QTest::newRow("any case") << "CoDeX"
                                  << "Codex"
                                  << "codex";
        QTest::newRow("not trimmed") << " codex"
                                     << "Shell"
                                     << "-";
        QTest::newRow("dev server") << "Dev Server"
                                    << "Dev"
                                    << "npm run dev";
        QTest::newRow("logs") << "Logs"
                              << "Logs"
                              << "ls -la && echo 'Pick the log command for this project.'";
        QTest::newRow("ssh") << "ssh"
                             << "SSH"
                             << "echo 'SSH target not set for this project yet.'";
        QTest::newRow("other") << "Deploy"
                               << "Shell"
                               << "-";
    }
    void quickActions()
    {
        QFETCH(QString, title);
        QFETCH(QString, label);
        QFETCH(QString, command);
        const DevQuickAction action = DevBrowserTab::quickAction(title, u"npm run dev"_s);
        QCOMPARE(action.label, label);
        QCOMPARE(action.command.value_or(u"-"_s), command);
    }

    void devServerCommandFollowsTheProjectFiles()
    {
        QTemporaryDir dir;
        QCOMPARE(DevBrowserTab::devServerCommand(dir.path()), u"pwd && ls -la"_s);
        writeFile(dir.filePath(u"Cargo.toml"_s), "");
        QCOMPARE(DevBrowserTab::devServerCommand(dir.path()), u"cargo run"_s);
        writeFile(dir.filePath(u"package.json"_s), "{}");
        QCOMPARE(DevBrowserTab::devServerCommand(dir.path()), u"npm run dev"_s);
    }

    // The scan program in a home folder with a space, the scan's JSON and an evidence folder with quotes reach the
    // shell as one unchanged word each; only folders are opened.
    void commandsSurviveTheShell()
    {
        QTemporaryDir dir;
        const QString bin = dir.filePath(u"bin"_s);
        const QString home = dir.filePath(u"my home"_s);
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(QDir(home).mkpath(u"qorv/_system/bin"_s));
        const QByteArray echoArgs
            = "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done\nprintf '<'; cat; echo '>'\n";
        writeFile(home + u"/qorv/_system/bin/qorv-local-mcp-call"_s, echoArgs, true);
        writeFile(bin + u"/xdg-open"_s, "#!/bin/sh\nprintf 'open[%s]\\n' \"$1\"\n", true);

        // The scan gets its JSON as one argument, from a file in a folder with a quote, gone once read.
        const QString json = uR"({"project_slug":"it's","url":"a.test\/x","wait_ms":5000})"_s;
        const QString jsonFile = dir.filePath(u"it's scan.json"_s);
        writeFile(jsonFile, json.toUtf8());
        QCOMPARE(runInShell(DevBrowserTab::scanCommand(home, jsonFile), bin),
                 u"[dev_browser_scan]["_s + json + u"]<>\n"_s);
        QVERIFY(!QFileInfo::exists(jsonFile));

        const QString root = dir.filePath(u"Browser QA/root"_s);
        const QString captureFolder = dir.filePath(u"it's here"_s);
        QVERIFY(QDir().mkpath(captureFolder));
        const QString capture = captureFolder + u"/evidence.json"_s;
        writeFile(capture, "{}");
        // A stored capture path opens the folder that holds it, never the file.
        QCOMPARE(DevBrowserTab::evidenceFolder(capture), captureFolder);
        QCOMPARE(DevBrowserTab::evidenceFolder(captureFolder), captureFolder);
        QVERIFY(runInShell(DevBrowserTab::evidenceCommand(DevBrowserTab::evidenceFolder(capture), root), bin)
                    .startsWith(u"open["_s + captureFolder + u"]\n"_s));
        // A file given as the folder is not opened: the evidence root is.
        QVERIFY(
            runInShell(DevBrowserTab::evidenceCommand(capture, root), bin).startsWith(u"open["_s + root + u"]\n"_s));
        QVERIFY(QDir(root).removeRecursively());
        // A capture that is gone opens the evidence folder, made first.
        QVERIFY(runInShell(DevBrowserTab::evidenceCommand(dir.filePath(u"gone.json"_s), root), bin)
                    .startsWith(u"open["_s + root + u"]\n"_s));
        QVERIFY(QFileInfo(root).isDir());
    }

    void withoutAProjectTheButtonsWriteNothing()
    {
        BrowserWorkspace w(false);
        DevBrowserTab tab(w.controller);
        w.type(u"localhost:3000"_s, u"note"_s);
        tab.saveBrowserSession();
        tab.runScan();
        tab.captureEvidence();
        tab.prepareBugReport();
        QCOMPARE(w.scalar(u"SELECT count(*) FROM dev_browser_session"_s), u"0"_s);
        QVERIFY(!w.controller.state().browserBugSheetPresented);
        QVERIFY(w.controller.state().localSessions.isEmpty());
        std::optional<Result<void>> refused;
        tab.submitBug([&refused](const Result<void>& filed) { refused = filed; });
        QVERIFY(refused && !refused->ok());
        // Evidence Folder and Assign Codex still open their tabs, titled with local.
        tab.runQuickAction(u"Codex"_s);
        QCOMPARE(w.controller.state().localSessions.first()->title(), u"local-codex-1"_s);
        QCOMPARE(w.controller.state().localSessions.first()->initialCommand(), u"codex"_s);
        tab.openEvidence(std::nullopt);
        QCOMPARE(w.controller.state().localSessions.first()->title(), u"local-evidence-2"_s);
    }

    void saveScanAndEvidenceOfAProject()
    {
        BrowserWorkspace w;
        DevBrowserTab tab(w.controller);
        w.type(u"https://"_s);
        tab.runScan();
        QCOMPARE(w.scalar(u"SELECT count(*) FROM dev_browser_session"_s), u"0"_s);
        QVERIFY(w.controller.state().localSessions.isEmpty());

        w.type(u" localhost:3000/a "_s);
        tab.runScan();
        QCOMPARE(w.scalar(u"SELECT url||'|'||engine||'|'||status||'|'||title FROM dev_browser_session"_s),
                 u"https://localhost:3000/a|playwright-chrome|"_s + tab.statusLabel() + u"|Browser QA"_s);
        JexTerminalSession* scan = w.controller.state().localSessions.first();
        QCOMPARE(scan->title(), u"one-browser-scan-1"_s);
        // The address reaches the scan through a file of this user's alone, never typed on the line the shell shows.
        const QString command = *scan->initialCommand();
        const QString file = command.section(u"'"_s, 1, 1);
        QVERIFY2(command.startsWith(u"{ rm -f '"_s) && command.endsWith(u" < '"_s + file + u"'"_s),
                 qPrintable(command));
        QVERIFY(!command.contains(u"localhost"_s));
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray(R"({"project_slug":"one","url":"localhost:3000\/a","wait_ms":5000})"));
        QCOMPARE(written.permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                 QFile::Permissions());

        // Evidence Folder opens the newest stored capture.
        QVERIFY(w.t.engineExec(u"UPDATE dev_browser_session SET last_capture_path='/tmp/cap/evidence.json';"_s));
        w.controller.refresh(true);
        QTRY_VERIFY(!w.controller.refreshRunning());
        tab.openEvidence(std::nullopt);
        QVERIFY(w.controller.state().localSessions.first()->initialCommand()->startsWith(u"if [ -d '/tmp/cap' ]"_s));
    }

    // An argument file holds the page's query, tokens among it: a scan whose shell never ran leaves none behind,
    // whether its tab is closed, the shells go at quit, or a run was killed before either.
    void scanFilesOfShellsThatNeverRanAreRemoved()
    {
        const QString folder = DevBrowserTab::scanFolder(AppPaths::dataFolder());
        const auto files = [&folder] { return QDir(folder).entryList(QDir::Files); };
        {
            BrowserWorkspace w; // its shells are its own and go with it
            DevBrowserTab tab(w.controller);
            w.type(u"https://app.test/a?token=R8x2Lq9ZtY4mW7vB3nK6"_s);
            tab.runScan();
            tab.runScan();
            QCOMPARE(files().size(), 2);
            w.controller.closeLocalSession(w.controller.state().localSessions.first()->id());
            QTRY_COMPARE(files().size(), 1);
        }
        QCOMPARE(files(), QStringList());
        writeFile(folder + u"/left-by-a-killed-run.json"_s, "{}");
        DevBrowserTab::removeScanFiles(AppPaths::dataFolder());
        QCOMPARE(files(), QStringList());
    }

    // The session row holds the address masked. A workspace made again in the same run gets back what the user
    // typed; one of a new run shows and opens the address without the masked parts, and the page's server is sent
    // no placeholder.
    void refillFromAMaskedRowSendsNoPlaceholder()
    {
        ChromiumBrowserController::Options options;
        if (!ChromiumBrowserController(options).chromePath())
            PAVONET_SKIP_WITHOUT_TOOL(
                "No Chromium or Chrome is installed: scripts/install-deps installs Debian's chromium");
        PageServer pages;
        QVERIFY(pages.listen());
        pages.route("GET", "/page", { 200, "OK", "text/html", "<!doctype html><title>page</title>" });
        QRandomGenerator generator(109);
        const auto generated = [&generator](int length) {
            const QString letters = u"abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789"_s;
            QString value;
            for (int i = 0; i < length; ++i)
                value += letters.at(generator.bounded(int(letters.size())));
            return value;
        };
        const QString password = generated(14);
        const QString token = generated(32);
        const QString typed
            = u"http://alice:%1@127.0.0.1:%2/page?token=%3&tab=2"_s.arg(password).arg(pages.port()).arg(token);

        BrowserWorkspace w;
        BrowserAddressMemory run;
        DevWorkspaceDependencies sameRun { &w.t.db(), w.t.path() };
        sameRun.browserAddresses = &run;
        {
            DevWorkspaceController first(WorkConsoleContext::dev(), sameRun);
            first.appeared();
            QTRY_VERIFY(!first.refreshRunning());
            first.updateState([&](DevWorkspaceState& s) { s.browserURL = typed; });
            DevBrowserTab(first).saveBrowserSession();
        }
        const QString stored = w.scalar(u"SELECT url FROM dev_browser_session"_s);
        QVERIFY2(!stored.contains(password) && !stored.contains(token), qPrintable(stored));

        DevWorkspaceController again(WorkConsoleContext::dev(), sameRun);
        again.appeared();
        QTRY_VERIFY(!again.refreshRunning());
        QCOMPARE(again.state().browserURL, typed);

        QTemporaryDir data;
        QTcpServer probe; // a free port
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        options.port = probe.serverPort();
        probe.close();
        options.dataFolder = data.path();
        options.readinessTimeoutMs = slowMs;
        options.extraArguments = { u"--no-sandbox"_s, u"--disable-gpu"_s, u"--disable-background-networking"_s,
                                   u"--disable-component-update"_s, u"--disable-sync"_s };
        DevWorkspaceDependencies newRun { &w.t.db(), w.t.path() };
        newRun.browserOptions = options;
        DevWorkspaceController next(WorkConsoleContext::dev(), newRun);
        next.appeared();
        QTRY_VERIFY(!next.refreshRunning());
        QCOMPARE(next.state().browserURL, pages.url(u"/page?tab=2"_s));
        DevBrowserTab(next).openBrowserURL();
        QTRY_VERIFY_WITH_TIMEOUT(!pages.requests("/page").isEmpty(), slowMs);
        for (const PageServer::Request& request : pages.requests())
            QVERIFY2(!request.target.contains("redacted"), request.target.constData());
        QCOMPARE(pages.requests("/page").constFirst().target, QByteArray("/page?tab=2"));
    }

    void preparedBugTakesTheNotesFirstLine()
    {
        BrowserWorkspace w;
        DevBrowserTab tab(w.controller);
        w.type(u"example.test/path"_s, u"Checkout hangs\nafter pay"_s);
        w.controller.updateState([](DevWorkspaceState& s) {
            s.browserBugOwner = u"   "_s;
            s.browserBugSeverity = u"medium"_s;
        });
        tab.prepareBugReport();
        const DevWorkspaceState& s = w.controller.state();
        QCOMPARE(s.browserBugTitle, u"Checkout hangs"_s);
        QCOMPARE(s.browserBugOwner, u"unassigned"_s);
        QCOMPARE(s.browserBugSeverity, u"medium"_s);
        QVERIFY(s.browserBugSheetPresented);
    }

    void submittedBugResetsTheSheetAndShowsTasks()
    {
        BrowserWorkspace w;
        DevBrowserTab tab(w.controller);
        w.type(u"example.test"_s, u"Checkout hangs"_s);
        tab.prepareBugReport();
        // A second press while the first is filed files nothing more.
        std::optional<Result<void>> filed;
        int answers = 0;
        for (int press = 0; press < 2; ++press)
            tab.submitBug([&](const Result<void>& result) {
                filed = result;
                ++answers;
            });
        QVERIFY(w.controller.state().bugFiling);
        QTRY_VERIFY(filed.has_value());
        QVERIFY2(filed->ok(), qPrintable(filed->error()));
        QCOMPARE(answers, 1);
        const DevWorkspaceState& s = w.controller.state();
        QVERIFY(!s.bugFiling);
        QVERIFY(s.bugNote.isEmpty());
        QVERIFY(!s.browserBugSheetPresented);
        QCOMPARE(s.workspaceTab, DevWorkspaceTab::Tasks);
        QCOMPARE(s.browserBugTitle, u"Checkout hangs"_s);
        QCOMPARE(w.scalar(u"SELECT kind||'|'||title||'|'||priority||'|'||context_id FROM work_item"_s),
                 u"bug|Checkout hangs|high|ctx:dev:one"_s);
        QTRY_COMPARE(w.controller.state().devWorkItems.size(), 1);
    }

    // Another program holds the write lock: the bug's work context and its rows are each a press, which waits for it
    // no longer than a press and files nothing; Save Session writes no work context at all. Once the lock is free the
    // same press files the bug under the project's context.
    void pressesUnderAHeldLockFileNothing()
    {
        BrowserWorkspace w;
        DevBrowserTab tab(w.controller);
        w.type(u"example.test"_s, u"Checkout hangs"_s);
        tab.prepareBugReport();
        w.t.db().setBusyTimeout(100);
        const QString busy = u" failed: the database is busy (another program is writing)"_s;

        QVERIFY(w.t.engineExec(u"BEGIN IMMEDIATE;"_s));
        QTest::ignoreMessage(QtWarningMsg, qPrintable(u"LocalDB.Press: Saving the work context"_s + busy));
        std::optional<Result<void>> filed;
        tab.submitBug([&filed](const Result<void>& result) { filed = result; });
        QTRY_VERIFY(filed.has_value());
        QCOMPARE(filed->error(), u"Filing the bug"_s + busy);
        QTest::failOnWarning(QRegularExpression(u"Saving the work context"_s));
        tab.saveBrowserSession();
        QVERIFY(w.t.engineExec(u"COMMIT;"_s));
        QCOMPARE(w.scalar(u"SELECT (SELECT count(*) FROM work_item) || '/' || (SELECT count(*) FROM "
                          "dev_browser_session)"_s),
                 u"0/0"_s);

        filed.reset();
        tab.submitBug([&filed](const Result<void>& result) { filed = result; });
        QTRY_VERIFY(filed.has_value());
        QVERIFY2(filed->ok(), qPrintable(filed->error()));
        QCOMPARE(w.scalar(u"SELECT context_id FROM work_item"_s), u"ctx:dev:one"_s);
    }

    void unfiledBugKeepsTheSheetOpen()
    {
        BrowserWorkspace w;
        DevBrowserTab tab(w.controller);
        w.type(u"example.test"_s, u"Checkout hangs"_s);
        tab.prepareBugReport();
        QVERIFY(w.t.engineExec(u"DROP TABLE work_item;"_s));
        std::optional<Result<void>> filed;
        tab.submitBug([&filed](const Result<void>& result) { filed = result; });
        QTRY_VERIFY(filed.has_value());
        QVERIFY(!filed->ok());
        QVERIFY(!filed->error().isEmpty());
        const DevWorkspaceState& s = w.controller.state();
        QVERIFY(s.browserBugSheetPresented);
        QCOMPARE(s.bugNote, u"Checkout hangs"_s);
        QCOMPARE(s.workspaceTab, DevWorkspaceTab::Terminal);
    }
};

PAVONET_TEST_CLASS(TestDevBrowserTab)
#include "TestDevBrowserTab.moc"
