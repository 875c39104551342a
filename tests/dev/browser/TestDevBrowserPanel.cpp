#include "dev/browser/DevBrowserPanel.h"

#include "TestRegistry.h"
#include "browserqa/ChromiumBrowserController.h"
#include "dev/browser/DevBrowserBugSheet.h"
#include "dev/browser/DevBrowserEvidencePreview.h"
#include "dev/browser/DevBrowserViewport.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "dev/workspace/DevWorkspaceView.h"
#include "doubles/DevToolsPeer.h"
#include "doubles/TempDatabase.h"
#include "ui/PillButton.h"
#include "ui/SinglePress.h"

#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace TestDevBrowserPanelFixtures {
// A workspace whose browser finds no executable, over a database with `projects` projects and `sessions` browser
// sessions of the first.
struct NoChromium
{
    NoChromium() { qputenv(ChromiumBrowserController::executableVariable, "/nonexistent/chromium"); }
    ~NoChromium() { qunsetenv(ChromiumBrowserController::executableVariable); }
};

struct PanelWorkspace
{
    NoChromium noChromium; // before the controller, which makes its browser
    TempDatabase t;
    DevWorkspaceController controller { WorkConsoleContext::dev(), { &t.db(), t.path() } };

    PanelWorkspace(int projects, int sessions)
    {
        for (int i = 1; i <= projects; ++i)
            QVERIFY(t.engineExec(u"INSERT INTO project(id, slug, name, priority, updated_at) VALUES"
                                 "('p%1', 'proj%1', 'Project %1', 1, '2026-01-01T00:00:00Z');"_s.arg(i)));
        for (int i = 1; i <= sessions; ++i)
            QVERIFY(t.engineExec(u"INSERT INTO dev_browser_session(id, project_id, url, updated_at) VALUES"
                                 "('b%1', 'p1', 'http://127.0.0.1/%1', '2026-01-0%1T00:00:00Z');"_s.arg(i)));
        controller.appeared();
        QTRY_VERIFY(!controller.refreshRunning());
    }
};
} // namespace TestDevBrowserPanelFixtures

using namespace TestDevBrowserPanelFixtures;

class TestDevBrowserPanel final : public QObject
{
    Q_OBJECT

private slots:
    void beforeTheBrowserRuns()
    {
        PanelWorkspace w(1, 7);
        DevBrowserPanel panel(&w.controller);
        panel.resize(1100, 1000);
        QCOMPARE(panel.button(u"Open"_s)->isEnabled(), true);
        QVERIFY(!panel.button(u"Reload"_s)->isEnabled());
        QVERIFY(!panel.button(u"Capture"_s)->isEnabled());
        QVERIFY(panel.button(u"Submit Bug"_s)->isEnabled());
        QCOMPARE(panel.statusBadge(), u"missing chrome"_s);
        QCOMPARE(panel.journey().first(), u"Open|ready|0|1"_s);
        // The newest four sessions are listed.
        QVERIFY(panel.sessionsHeaderShown());
        QCOMPARE(panel.listedSessions(),
                 (QStringList { u"http://127.0.0.1/7"_s, u"http://127.0.0.1/6"_s, u"http://127.0.0.1/5"_s,
                                u"http://127.0.0.1/4"_s }));

        DevBrowserViewport* viewport = panel.viewport();
        QVERIFY(viewport->noticeShown());
        QCOMPARE(viewport->noticeTitle(), u"Install Google Chrome or Chromium"_s);
        QCOMPARE(viewport->noticeDetail(), u"Pavonet will not use WebKit here. A Chromium executable is required."_s);
        QVERIFY(!viewport->openButton()->isEnabled());
        QCOMPARE(viewport->chipText(), u"not started"_s);
        QVERIFY(!viewport->spinnerShown());

        DevBrowserEvidencePreview* preview = panel.preview();
        QCOMPARE(preview->readiness(), u"not captured"_s);
        QCOMPARE(preview->value(u"URL"_s), u"http://127.0.0.1/7"_s); // a refresh fills in the newest session's address
        QCOMPARE(preview->value(u"Console"_s), u"0 warning/error"_s);
        QCOMPARE(preview->value(u"Saved"_s), u"none"_s);
        QVERIFY(preview->problemRows().isEmpty());
        QVERIFY(!preview->showsFrame());
    }

    // A start that fails says why in the viewport, where Open was pressed, instead of a bare "failed". The keyboard
    // stays there: "Open Chromium" is disabled while the start runs, and gets the focus back with the failure to read.
    void aFailedStartSaysWhyInTheViewport()
    {
        SinglePress::install();
        TempDatabase t;
        QTemporaryDir data;
        // A "browser" that ends without a word once the test lets it, so that the start is seen under way.
        const QString release = data.filePath(u"release"_s);
        QFile browser(data.filePath(u"browser"_s));
        QVERIFY(browser.open(QIODevice::WriteOnly));
        browser.write("#!/bin/sh\nwhile [ ! -e '" + release.toUtf8() + "' ]; do sleep 0.05; done\n");
        browser.close();
        QVERIFY(browser.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        ChromiumBrowserController::Options options;
        QTcpServer probe; // a free port: nothing to attach to
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        options.port = probe.serverPort();
        probe.close();
        options.executables = { browser.fileName() };
        options.dataFolder = data.path();
        options.readinessTimeoutMs = 60000;
        DevWorkspaceDependencies dependencies { &t.db(), t.path() };
        dependencies.browserOptions = options;
        DevWorkspaceController controller(WorkConsoleContext::dev(), dependencies);
        DevBrowserPanel panel(&controller);
        panel.resize(1100, 1000);
        panel.show();
        QVERIFY(QTest::qWaitForWindowActive(&panel));
        DevBrowserViewport* viewport = panel.viewport();
        PillButton* open = viewport->openButton();
        open->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(open->hasFocus());

        QTest::keyClick(open, Qt::Key_Return);
        QTRY_VERIFY(!open->isEnabled());
        QVERIFY(!panel.findChild<QPlainTextEdit*>()->hasFocus());
        QFile released(release);
        QVERIFY(released.open(QIODevice::WriteOnly));
        released.close();
        QTRY_COMPARE_WITH_TIMEOUT(controller.browser()->status(), u"failed"_s, 20000);
        QTRY_COMPARE(viewport->noticeTitle(), u"Opening Chromium failed"_s);
        QCOMPARE(viewport->noticeDetail(), u"Chromium debugging endpoint did not start."_s);
        QCOMPARE(viewport->chipText(), u"failed"_s);
        QTRY_VERIFY(open->hasFocus());
        QCOMPARE(open->accessibleDescription(), viewport->noticeDetail());
    }

    // A page that is lost (here the browser closes its socket) says why in the viewport, over its dimmed last frame,
    // as a failed start does; the chip shows its whole word.
    void aLostPageSaysWhyInTheViewport()
    {
        TempDatabase t;
        QTemporaryDir data;
        DevToolsPeer peer;
        QVERIFY(peer.start());
        peer.answerNewPage(u"P1"_s);
        ChromiumBrowserController::Options options;
        options.port = peer.port();
        options.executables = {};
        options.dataFolder = data.path();
        DevWorkspaceDependencies dependencies { &t.db(), t.path() };
        dependencies.browserOptions = options;
        DevWorkspaceController controller(WorkConsoleContext::dev(), dependencies);
        DevBrowserPanel panel(&controller);
        panel.resize(1100, 900);
        panel.show();
        DevBrowserViewport* viewport = panel.viewport();
        controller.browser()->open(u"http://127.0.0.1:1/"_s);
        QTRY_VERIFY(peer.connected(u"P1"_s));
        peer.push(u"P1"_s, DevToolsPeer::frame(1));
        QTRY_VERIFY(!viewport->noticeShown());

        peer.dropPage(u"P1"_s);
        QTRY_COMPARE(viewport->noticeTitle(), u"Chromium disconnected"_s);
        QVERIFY(viewport->noticeShown());
        QCOMPARE(viewport->noticeDetail(), u"browser quit"_s);
        QCOMPARE(viewport->chipText(), u"disconnected"_s);
        QTRY_VERIFY(viewport->chipShowsItsWord());
    }

    // A page is told the screen the workspace shows on, as a browser window opened there would tell it, not one the
    // size of the page (the offscreen display here is 800x600, the page 1280x800).
    void pagesAreToldTheScreenOfTheWorkspace()
    {
        TempDatabase t;
        QTemporaryDir data;
        DevToolsPeer peer;
        QVERIFY(peer.start());
        peer.answerNewPage(u"P1"_s);
        ChromiumBrowserController::Options options;
        options.port = peer.port();
        options.executables = {};
        options.dataFolder = data.path();
        DevWorkspaceDependencies dependencies { &t.db(), t.path() };
        dependencies.browserOptions = options;
        auto* controller = new DevWorkspaceController(WorkConsoleContext::dev(), dependencies);
        DevWorkspaceView view(controller);
        controller->browser()->open(u"http://127.0.0.1:1/"_s);
        const QString metrics = u"Emulation.setDeviceMetricsOverride"_s;
        QTRY_COMPARE(peer.commands(u"P1"_s, metrics).size(), 1);
        const QJsonObject sent = peer.commands(u"P1"_s, metrics).constFirst().value(u"params").toObject();
        const QSize display = view.screen()->size();
        QVERIFY(display != controller->browser()->viewportSize().toSize());
        QCOMPARE(QSize(sent.value(u"screenWidth").toInt(), sent.value(u"screenHeight").toInt()), display);
    }

    // The notice sits centred in the viewport: its detail keeps both of its lines instead of a narrow guess.
    void noticeDetailIsShownWhole()
    {
        PanelWorkspace w(1, 0);
        DevBrowserPanel panel(&w.controller);
        panel.resize(1100, 900);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel, TestWait::timeoutMs));
        QLabel* detail = nullptr;
        for (QLabel* label : panel.viewport()->findChildren<QLabel*>()) {
            if (label->text() == panel.viewport()->noticeDetail())
                detail = label;
        }
        QVERIFY(detail);
        QTRY_VERIFY(detail->height() >= detail->heightForWidth(detail->width()));
        QVERIFY(detail->heightForWidth(detail->width()) <= 2 * detail->fontMetrics().lineSpacing() + 2);
    }

    void returnInTheAddressOpensIt()
    {
        PanelWorkspace w(1, 0);
        DevBrowserPanel panel(&w.controller);
        QTest::keyClicks(panel.urlField(), u"example.test/login"_s);
        QTest::keyClick(panel.urlField(), Qt::Key_Return);
        QCOMPARE(w.controller.state().browserURL, u"https://example.test/login"_s);
        QTRY_COMPARE(w.t.engineScalar(u"SELECT url FROM dev_browser_session;"_s),
                     std::optional(u"https://example.test/login"_s));
    }

    void withoutProjectsOnlySubmitIsDisabled()
    {
        PanelWorkspace w(0, 0);
        DevBrowserPanel panel(&w.controller);
        QVERIFY(!panel.button(u"Submit Bug"_s)->isEnabled());
        for (const QString& caption :
             { u"Automated Scan"_s, u"Evidence Folder"_s, u"Save Session"_s, u"Assign Codex"_s, u"Open"_s })
            QVERIFY2(panel.button(caption)->isEnabled(), qPrintable(caption));
        QVERIFY(!panel.sessionsHeaderShown());
        QVERIFY(panel.listedSessions().isEmpty());
    }

    void typingReachesTheStateAndTheClearButton()
    {
        PanelWorkspace w(1, 0);
        DevBrowserPanel panel(&w.controller);
        QTest::keyClicks(panel.urlField(), u"x"_s);
        QCOMPARE(w.controller.state().browserURL, u"https://x"_s);
        QVERIFY(!panel.button(u"Clear"_s)->isEnabled());
        panel.noteEditor()->setPlainText(u"  \n "_s);
        QVERIFY(!panel.button(u"Clear"_s)->isEnabled());
        panel.noteEditor()->setPlainText(u"Menu overlaps"_s);
        QCOMPARE(w.controller.state().bugNote, u"Menu overlaps"_s);
        QVERIFY(panel.button(u"Clear"_s)->isEnabled());
        QCOMPARE(panel.journey().at(3), u"Submit|0 signals|0|1"_s);
        panel.button(u"Clear"_s)->click();
        QVERIFY(panel.noteEditor()->toPlainText().isEmpty());

        // Review Bug opens the sheet with the note's first line as its title.
        panel.noteEditor()->setPlainText(u"Menu overlaps\nthe footer"_s);
        panel.button(u"Review Bug"_s)->click();
        QVERIFY(w.controller.state().browserBugSheetPresented);
        QCOMPARE(w.controller.state().browserBugTitle, u"Menu overlaps"_s);

        // A long first line is cut at 96 characters the user sees: the emoji at the cut is never split.
        const QString family = u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_s;
        panel.noteEditor()->setPlainText(QString(95, u'a') + family + u"and more"_s);
        panel.button(u"Review Bug"_s)->click();
        DevBrowserBugSheet sheet(&w.controller);
        QCOMPARE(sheet.titleField()->text(), QString(95, u'a') + family + u"..."_s);
    }

    void bugSheetEditsCancelsAndKeepsAFailure()
    {
        PanelWorkspace w(1, 0);
        DevBrowserBugSheet sheet(&w.controller);
        QVERIFY(!sheet.createButton()->isEnabled());
        QCOMPARE(sheet.badgeText(), u"0 signals"_s);
        QTest::keyClicks(sheet.titleField(), u"Broken"_s);
        QVERIFY(sheet.createButton()->isEnabled());
        sheet.severityButton(u"medium"_s)->click();
        sheet.ownerField()->clear();
        QTest::keyClicks(sheet.ownerField(), u"  Codex "_s);
        sheet.noteEditor()->setPlainText(u"steps"_s);
        w.controller.setSheetPresented(DevWorkspaceSheet::BrowserBug, true);
        sheet.cancelButton()->click();
        const DevWorkspaceState& s = w.controller.state();
        QVERIFY(!s.browserBugSheetPresented);
        QCOMPARE(s.browserBugTitle, u"Broken"_s);
        QCOMPARE(s.browserBugSeverity, u"medium"_s);
        QCOMPARE(s.browserBugOwner, u"  Codex "_s);
        QCOMPARE(s.bugNote, u"steps"_s);

        // A bug that cannot be filed keeps the sheet and its fields, and says why.
        w.controller.setSheetPresented(DevWorkspaceSheet::BrowserBug, true);
        QVERIFY(w.t.engineExec(u"DROP TABLE work_item;"_s));
        sheet.createButton()->click();
        // Disabled while the record is written off the GUI thread.
        QVERIFY(!sheet.createButton()->isEnabled());
        QTRY_VERIFY(!sheet.failureText().isEmpty());
        QVERIFY(sheet.createButton()->isEnabled());
        QVERIFY(s.browserBugSheetPresented);
        QCOMPARE(sheet.noteEditor()->toPlainText(), u"steps"_s);
    }

    void bugSheetFilesWithTrimmedOwner()
    {
        PanelWorkspace w(1, 0);
        DevBrowserBugSheet sheet(&w.controller);
        QTest::keyClicks(sheet.titleField(), u" Broken "_s);
        sheet.severityButton(u"low"_s)->click();
        sheet.ownerField()->clear();
        QTest::keyClicks(sheet.ownerField(), u"  Codex "_s);
        sheet.createButton()->click();
        QTRY_COMPARE(w.controller.state().workspaceTab, DevWorkspaceTab::Tasks);
        QVERIFY(sheet.failureText().isEmpty());
        QCOMPARE(w.t.engineScalar(u"SELECT title||'|'||priority||'|'||owner FROM work_item"_s), u"Broken|low|Codex"_s);
    }
};

PAVONET_TEST_CLASS(TestDevBrowserPanel)
#include "TestDevBrowserPanel.moc"
