#include "dev/browser/DevBrowserTab.h"

#include "base/AppPaths.h"
#include "base/Graphemes.h"
#include "base/PrivateFiles.h"
#include "browserqa/BrowserAddressMemory.h"
#include "browserqa/BrowserEvidence.h"
#include "browserqa/BrowserTabActions.h"
#include "browserqa/ChromiumBrowserController.h"
#include "dev/workspace/DevSelections.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "terminal/JexTerminalSession.h"
#include "terminal/ShellQuote.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>
#include <QUuid>

DevBrowserTab::DevBrowserTab(DevWorkspaceController& controller)
    : m_controller(controller)
{
}

QString DevBrowserTab::latestEvidenceLabel(const QList<DevBrowserSessionRow>& sessions)
{
    for (const DevBrowserSessionRow& row : sessions) {
        if (row.lastCapturePath.isEmpty())
            continue;
        const QString name = row.lastCapturePath.section(QLatin1Char('/'), -1);
        return name.isEmpty() ? row.lastCapturePath : name;
    }
    return QStringLiteral("none");
}

QString DevBrowserTab::signalText(int count)
{
    return QStringLiteral("%1 signal%2").arg(count).arg(count == 1 ? QString() : QStringLiteral("s"));
}

bool DevBrowserTab::evidenceReady(const DevBrowserProgress& progress)
{
    return progress.hasFrame || progress.evidenceLabel != QLatin1String("none");
}

QList<DevJourneyStep> DevBrowserTab::journey(const DevBrowserProgress& p)
{
    const bool ready = evidenceReady(p);
    return {
        { QStringLiteral("Open"), p.running ? QStringLiteral("live") : QStringLiteral("ready"), p.running, !p.running },
        { QStringLiteral("Browse"), p.displayURL, p.hasFrame, p.running && !p.hasFrame },
        { QStringLiteral("Capture"), ready ? QStringLiteral("ready") : QStringLiteral("needed"), ready, false },
        { QStringLiteral("Submit"), signalText(p.issueCount), false, ready || !p.bugNote.trimmed().isEmpty() },
        { QStringLiteral("Assign"), QStringLiteral("Codex or teammate"), false, false },
    };
}

QString DevBrowserTab::bugTitle(const QString& note, const QString& normalizedURL)
{
    const QString trimmed = note.trimmed();
    if (trimmed.isEmpty()) {
        // The last part of the address's path, a trailing "/" ignored; the host when there is no path.
        QString path = normalizedURL;
        while (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        return QStringLiteral("Browser bug on ") + path.section(QLatin1Char('/'), -1);
    }
    const QString first = trimmed.section(QLatin1Char('\n'), 0, 0).trimmed();
    // Characters as the user sees them: an emoji or an accented letter at the cut stays whole.
    const QString head = Graphemes::left(first, 96);
    if (head.size() == first.size())
        return first;
    return head.trimmed() + QStringLiteral("...");
}

DevQuickAction DevBrowserTab::quickAction(const QString& title, const QString& devServer)
{
    const QString key = title.toLower();
    if (key == QLatin1String("codex"))
        return { QStringLiteral("Codex"), QStringLiteral("codex") };
    if (key == QLatin1String("claude"))
        return { QStringLiteral("Claude"),
                 QStringLiteral("pgrep -fl claude || true; echo 'Launch claude only if this stays under 2 local "
                                "claude processes.'") };
    if (key == QLatin1String("dev") || key == QLatin1String("dev server"))
        return { QStringLiteral("Dev"), devServer };
    if (key == QLatin1String("logs"))
        return { QStringLiteral("Logs"), QStringLiteral("ls -la && echo 'Pick the log command for this project.'") };
    if (key == QLatin1String("ssh"))
        return { QStringLiteral("SSH"), QStringLiteral("echo 'SSH target not set for this project yet.'") };
    return { QStringLiteral("Shell"), std::nullopt };
}

QString DevBrowserTab::devServerCommand(const QString& folder)
{
    const QDir dir(folder);
    if (QFileInfo::exists(dir.filePath(QStringLiteral("package.json"))))
        return QStringLiteral("npm run dev");
    if (QFileInfo::exists(dir.filePath(QStringLiteral("Cargo.toml"))))
        return QStringLiteral("cargo run");
    if (QFileInfo::exists(dir.filePath(QStringLiteral("Package.swift"))))
        return QStringLiteral("swift run");
    return QStringLiteral("pwd && ls -la");
}

QString DevBrowserTab::evidenceFolder(const QString& path)
{
    const QFileInfo info(path);
    return info.isDir() ? info.absoluteFilePath() : info.absolutePath();
}

QString DevBrowserTab::evidenceCommand(const QString& folder, const QString& root)
{
    const QString f = ShellQuote::quote(folder);
    const QString r = ShellQuote::quote(root);
    return QStringLiteral("if [ -d %1 ]; then xdg-open %1; ls -la %1; else mkdir -p %2; xdg-open %2; ls -la %2; fi")
        .arg(f, r);
}

QString DevBrowserTab::scanCommand(const QString& homeFolder, const QString& argumentFile)
{
    const QString file = ShellQuote::quote(argumentFile);
    return QStringLiteral("{ rm -f ") + file + QStringLiteral("; ")
        + ShellQuote::quote(QDir(homeFolder).filePath(QStringLiteral("qorv/_system/bin/qorv-local-mcp-call")))
        + QStringLiteral(" dev_browser_scan \"$(cat)\"; } < ") + file;
}

QString DevBrowserTab::scanFolder(const QString& dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("BrowserScan"));
}

void DevBrowserTab::removeScanFiles(const QString& dataFolder)
{
    QDir folder(scanFolder(dataFolder));
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!folder.remove(name))
            logFailure("DevBrowserTab.removeScanFiles", QStringLiteral("Could not remove a scan's argument file"));
    }
}

DevBrowserProgress DevBrowserTab::progress() const
{
    const DevWorkspaceState& state = m_controller.state();
    const ChromiumBrowserController* browser = m_controller.browser();
    DevBrowserProgress p;
    p.running = browser && browser->isRunning();
    p.hasFrame = browser && !browser->frameImage().isNull();
    p.displayURL = BrowserTabActions::displayURL(browser ? browser->currentURL() : QString(), state.browserURL);
    p.evidenceLabel = latestEvidenceLabel(state.devBrowserSessions);
    p.issueCount = browser ? int(browser->consoleEvents().size() + browser->networkEvents().size()) : 0;
    p.bugNote = state.bugNote;
    return p;
}

QString DevBrowserTab::statusLabel() const
{
    ChromiumBrowserController* browser = m_controller.browser();
    if (!browser)
        return QStringLiteral("missing chrome");
    return BrowserTabActions(*m_controller.dependencies().db, *browser).chromiumStatusLabel();
}

bool DevBrowserTab::hasProject() const
{
    return m_controller.selectedProject() != nullptr;
}

std::optional<BrowserQaProject> DevBrowserTab::project() const
{
    const OpsProjectRow* row = m_controller.selectedProject();
    if (!row)
        return std::nullopt;
    // Only a bug goes under the project's work context (submitBug): a session row has none, and writing the context
    // for one would make its press wait for another program's write twice.
    return BrowserQaProject { row->id, row->slug, std::nullopt };
}

QString DevBrowserTab::evidenceRoot() const
{
    return BrowserEvidence::rootFolder(AppPaths::dataFolder());
}

void DevBrowserTab::openBrowserURL()
{
    ChromiumBrowserController* browser = m_controller.browser();
    if (!browser)
        return;
    // A placeholder pasted from a masked record is no part of the page's address.
    const QString url = BrowserTabActions::withoutMaskedParts(
        ChromiumBrowserController::normalizedURL(m_controller.state().browserURL));
    m_controller.updateState([&](DevWorkspaceState& state) { state.browserURL = url; });
    saveBrowserSession();
    browser->open(url);
}

void DevBrowserTab::saveBrowserSession()
{
    ChromiumBrowserController* browser = m_controller.browser();
    const std::optional<BrowserQaProject> p = project();
    if (!browser || !p)
        return;
    const QString url = ChromiumBrowserController::normalizedURL(m_controller.state().browserURL);
    m_controller.browserAddresses().remember(url);
    // A row that cannot be written changes nothing the user can act on; the refresh shows what is stored.
    const Result<void> saved = BrowserTabActions(*m_controller.dependencies().db, *browser).saveBrowserSession(*p, url);
    (void)saved.logIfFailed("DevBrowserTab.saveBrowserSession");
    m_controller.refresh(true);
}

void DevBrowserTab::captureEvidence()
{
    ChromiumBrowserController* browser = m_controller.browser();
    const std::optional<BrowserQaProject> p = project();
    if (!browser || !p)
        return;
    const DevWorkspaceState& state = m_controller.state();
    m_controller.browserAddresses().remember(ChromiumBrowserController::normalizedURL(state.browserURL));
    // The page's logs are masked off the GUI thread; the folder opens when the record is written, unless the
    // workspace closed meanwhile.
    BrowserTabActions(*m_controller.dependencies().db, *browser)
        .captureEvidenceInBackground(*p, state.browserURL, state.bugNote,
                                     [controller = QPointer(&m_controller)](const BrowserCaptureResult& result) {
                                         if (!result.package || !controller)
                                             return; // the browser's lastError says why, in the status chip
                                         if (!result.sessionError.isEmpty())
                                             logFailure("DevBrowserTab.captureEvidence", result.sessionError);
                                         controller->refresh(true);
                                         DevBrowserTab(*controller).openEvidence(result.package->jsonPath);
                                     });
}

void DevBrowserTab::prepareBugReport()
{
    if (!hasProject())
        return;
    const QString url = ChromiumBrowserController::normalizedURL(m_controller.state().browserURL);
    m_controller.updateState([&](DevWorkspaceState& state) {
        // A new report takes a new capture.
        state.pendingBugCapture.reset();
        state.browserBugTitle = bugTitle(state.bugNote, url);
        if (state.browserBugOwner.trimmed().isEmpty())
            state.browserBugOwner = QStringLiteral("unassigned");
    });
    m_controller.setSheetPresented(DevWorkspaceSheet::BrowserBug, true);
}

void DevBrowserTab::runScan()
{
    const std::optional<BrowserQaProject> p = project();
    if (!p)
        return;
    const std::optional<QString> argument = BrowserTabActions::scanArgument(p->slug, m_controller.state().browserURL);
    if (!argument)
        return;
    saveBrowserSession();
    const QString folder = scanFolder(AppPaths::dataFolder());
    const QString file
        = QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".json"));
    QFile out(file);
    if (!PrivateFiles::makeFolder(folder) || !PrivateFiles::createFile(file) || !out.open(QIODevice::WriteOnly)
        || out.write(argument->toUtf8()) < 0 || !out.flush()) {
        logFailure("DevBrowserTab.runScan", QStringLiteral("Could not write the scan's address: ") + out.errorString());
        return;
    }
    out.close();
    JexTerminalSession* session
        = m_controller.createLocalSession(QStringLiteral("Browser Scan"), scanCommand(QDir::homePath(), file));
    // The command removes the file once it has it open; a shell closed, or left at quit, before it ran never does.
    QObject::connect(session, &QObject::destroyed, session, [file] { QFile::remove(file); });
}

void DevBrowserTab::openEvidence(const std::optional<QString>& path)
{
    const QString root = evidenceRoot();
    QString target = path ? path->trimmed() : QString();
    if (target.isEmpty()) {
        for (const DevBrowserSessionRow& row : m_controller.state().devBrowserSessions) {
            if (!row.lastCapturePath.isEmpty()) {
                target = row.lastCapturePath;
                break;
            }
        }
    }
    m_controller.createLocalSession(QStringLiteral("Evidence"),
                                    evidenceCommand(target.isEmpty() ? root : evidenceFolder(target), root));
}

void DevBrowserTab::runQuickAction(const QString& title)
{
    const DevQuickAction action
        = quickAction(title, devServerCommand(DevSelections::shellDirectory(m_controller.selectedProject())));
    m_controller.createLocalSession(action.label, action.command);
}

void DevBrowserTab::submitBug(std::function<void(Result<void>)> done)
{
    ChromiumBrowserController* browser = m_controller.browser();
    std::optional<BrowserQaProject> p = project();
    if (!p) {
        done(Failure { QStringLiteral("Could not file the bug: no project is selected") });
        return;
    }
    if (!browser) {
        done(Failure { QStringLiteral("Could not file the bug: the browser is not ready") });
        return;
    }
    const DevWorkspaceState& state = m_controller.state();
    m_controller.browserAddresses().remember(ChromiumBrowserController::normalizedURL(state.browserURL));
    // The bug being filed answers this press too; a second capture would file a second bug.
    if (state.bugFiling)
        return;
    const BrowserBugReport report { state.browserURL, state.bugNote, state.browserBugTitle, state.browserBugSeverity,
                                    state.browserBugOwner };
    const std::optional<BrowserBugCapture> capture = state.pendingBugCapture;
    p->workContextId = m_controller.workContextForFiling();
    m_controller.updateState([](DevWorkspaceState& s) { s.bugFiling = true; });
    // The page's logs are masked off the GUI thread; nothing is answered once the workspace has closed.
    BrowserTabActions(*m_controller.dependencies().db, *browser)
        .submitBrowserBug(*p, report, capture,
                          [controller = QPointer(&m_controller), done = std::move(done)](
                              const Result<BrowserBugFiled>& filed, const std::optional<BrowserBugCapture>& kept) {
                              if (controller)
                                  DevBrowserTab(*controller).finishBug(filed, kept, done);
                          });
}

void DevBrowserTab::finishBug(const Result<BrowserBugFiled>& filed, const std::optional<BrowserBugCapture>& capture,
                              const std::function<void(Result<void>)>& done)
{
    m_controller.updateState([&](DevWorkspaceState& s) {
        s.bugFiling = false;
        s.pendingBugCapture = capture;
    });
    if (!filed.ok()) {
        done(Failure { filed.error() });
        return;
    }
    for (const QString& warning : filed->warnings)
        logFailure("DevBrowserTab.submitBug", warning);
    m_controller.updateState([](DevWorkspaceState& s) { s.bugNote.clear(); });
    m_controller.setSheetPresented(DevWorkspaceSheet::BrowserBug, false);
    m_controller.setWorkspaceTab(DevWorkspaceTab::Tasks);
    m_controller.refresh(true);
    done({});
}
