#include "dev/workspace/DevWorkspaceView.h"

#include "TestRegistry.h"
#include "browserqa/ChromiumBrowserController.h"
#include "dev/assistant/DevAssistantPanel.h"
#include "dev/browser/DevBrowserPanel.h"
#include "dev/kit/DevButton.h"
#include "dev/kit/DevPanelFrame.h"
#include "dev/projects/DevProjectListModel.h"
#include "dev/projects/DevProjectRail.h"
#include "dev/sheets/DevOpsSheet.h"
#include "dev/terminal/DevTerminalTab.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "dev/workspace/DevWorkspaceTabBar.h"
#include "doubles/AddedWidgets.h"
#include "doubles/ScopedEnvironment.h"
#include "doubles/TempDatabase.h"
#include "doubles/UserPointer.h"
#include "terminal/JexTermFactory.h"
#include "terminal/JexTerminalSession.h"
#include "terminal/JexTerminalSessionView.h"
#include "terminal/LocalProcessTerminal.h"
#include "terminal/TerminalEmulator.h"
#include "terminal/TerminalSessionStore.h"
#include "terminal/TerminalView.h"
#include "ui/ClampedText.h"
#include "ui/PillButton.h"
#include "ui/QorvTheme.h"
#include "ui/SinglePress.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <utility>

using namespace Qt::StringLiterals;

class TestDevWorkspaceView final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_environment.set("HOME", QFile::encodeName(m_home.path()));
        m_environment.set(JexTermFactory::shellVariable, "/bin/bash");
        QVERIFY(QDir(m_home.path()).mkpath(u"repos/alpha"_s));
    }

    void newShellRunsInTheFirstProjectsFolder()
    {
        TempDatabase t;
        t.engineExec(u"INSERT INTO project(id, slug, name, goal, priority, repo_path, exec_host, updated_at) VALUES"
                     "('p1', 'alpha', 'Alpha', 'Ship the site', 1, '~/repos/alpha', 'mac', '2026-01-01T00:00:00Z'),"
                     "('p2', 'beta', 'Beta', '', 2, '', '', '2026-01-01T00:00:00Z'),"
                     "('p3', 'gamma', '', '', 3, '/srv/repos/gamma', '', '2026-01-01T00:00:00Z');"_s);
        t.engineExec(u"INSERT INTO ask(id, project_id, ts, question, urgency, status) VALUES"
                     "('a1', 'p2', '2026-01-01T00:00:00Z', 'Q', 'high', 'Open');"_s);
        // Any executable file stands for an installed browser.
        qputenv(ChromiumBrowserController::executableVariable, "/bin/sh");
        auto* controller = new DevWorkspaceController(WorkConsoleContext::dev(), { &t.db(), t.path() });
        DevWorkspaceView view(controller);
        view.resize(1200, 760);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, TestWait::timeoutMs));
        QTRY_COMPARE(controller->state().selectedProjectId, u"p1"_s);
        QCOMPARE(view.rail()->model()->projectCount(), 3);
        QCOMPARE(view.rail()->countLabel()->text(), u"3"_s);
        QVERIFY(view.tabBar()->asksChip()->isVisible());
        QVERIFY(!view.tabBar()->liveChip()->isVisible());
        QVERIFY(!view.tabBar()->chromiumChip()->isVisible());

        auto* tab = qobject_cast<DevTerminalTab*>(view.tabContent());
        QVERIFY(tab);
        QCOMPARE(tab->summaryTitle(), u"Open shell in Alpha"_s);
        QTest::keyClick(&view, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(controller->state().localSessions.size(), 1);
        QCOMPARE(controller->selectedLocalSession()->title(), u"alpha-shell-1"_s);
        QVERIFY(view.tabBar()->liveChip()->isVisible());
        QCOMPARE(tab->chips().size(), 1);
        QCOMPARE(tab->folderLabel(), u"~/repos/alpha"_s);
        TerminalView* terminal = tab->sessionView()->terminalView();
        QVERIFY(terminal);
        QTest::keyClicks(terminal, u"echo \"in:$(pwd)\""_s);
        QTest::keyClick(terminal, Qt::Key_Return);
        QTRY_VERIFY(
            terminal->terminal()->emulator().screenText().contains(u"in:"_s + m_home.path() + u"/repos/alpha"_s));

        // The shortcut reaches the workspace while the terminal has the focus.
        QTest::keyClick(terminal, Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(controller->state().inspectorTab, DevInspectorTab::Tasks);
        QTest::keyClick(terminal, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(view.rail()->searchField()->hasFocus());

        // Another project's shells are not shown; closing the last one shows the card again.
        controller->selectProject(u"p2"_s);
        QCOMPARE(tab->chips().size(), 0);
        QCOMPARE(tab->summaryTitle(), u"Open shell in Beta"_s);
        // A project stored without a name goes by its folder's.
        controller->selectProject(u"p3"_s);
        QCOMPARE(tab->summaryTitle(), u"Open shell in gamma"_s);
        // The narrow rail names it alike; a tooltip holds each project's whole title, its goal under it.
        QMap<QString, QString> tooltips;
        const DevProjectListModel* rail = view.rail()->model();
        for (int row = 0; row < rail->rowCount(); ++row) {
            const QModelIndex index = rail->index(row);
            if (rail->row(row).kind == DevRailRow::Kind::Project)
                tooltips.insert(index.data().toString(), index.data(Qt::ToolTipRole).toString());
        }
        QCOMPARE(tooltips,
                 (QMap<QString, QString> { { u"Alpha"_s, u"Alpha\nShip the site"_s },
                                           { u"Beta"_s, u"Beta"_s },
                                           { u"gamma"_s, u"gamma"_s } }));
        controller->selectProject(u"p1"_s);
        tab->closeButton()->click();
        QVERIFY(controller->state().localSessions.isEmpty());
        QCOMPARE(tab->summaryTitle(), u"Open shell in Alpha"_s);
    }

    // Leaving the area destroys the workspace; the one built on return shows the same running shell as it was.
    void aShellOutlivesTheWorkspaceBuiltAgain()
    {
        TempDatabase t;
        t.engineExec(u"INSERT INTO project(id, slug, name, priority, updated_at) VALUES"
                     "('p1', 'alpha', 'Alpha', 1, '2026-01-01T00:00:00Z');"_s);
        TerminalSessionStore sessions;
        DevWorkspaceDependencies dependencies { &t.db(), t.path() };
        dependencies.sessions = &sessions;
        const auto shownTerminal = [](DevWorkspaceView& view) -> TerminalView* {
            auto* tab = qobject_cast<DevTerminalTab*>(view.tabContent());
            return tab ? tab->sessionView()->terminalView() : nullptr;
        };
        qint64 pid = 0;
        {
            DevWorkspaceView view(new DevWorkspaceController(WorkConsoleContext::dev(), dependencies));
            view.resize(1200, 760);
            view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view, TestWait::timeoutMs));
            QTRY_COMPARE(view.controller()->state().selectedProjectId, u"p1"_s);
            view.controller()->createLocalSession(u"Shell"_s, std::nullopt);
            TerminalView* terminal = shownTerminal(view);
            QVERIFY(terminal);
            QTest::keyClicks(terminal, u"echo kept-$((6*7))"_s);
            QTest::keyClick(terminal, Qt::Key_Return);
            QTRY_VERIFY(terminal->terminal()->emulator().screenText().contains(u"kept-42"_s));
            pid = terminal->terminal()->pid();
        }

        DevWorkspaceView view(new DevWorkspaceController(WorkConsoleContext::dev(), dependencies));
        view.resize(1200, 760);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, TestWait::timeoutMs));
        QTRY_COMPARE(view.controller()->state().selectedProjectId, u"p1"_s);
        TerminalView* terminal = shownTerminal(view);
        QVERIFY(terminal);
        QCOMPARE(terminal->terminal()->pid(), pid);
        QVERIFY(terminal->terminal()->emulator().screenText().contains(u"kept-42"_s));
        QTest::keyClicks(terminal, u"echo again-$((7*7))"_s);
        QTest::keyClick(terminal, Qt::Key_Return);
        QTRY_VERIFY(terminal->terminal()->emulator().screenText().contains(u"again-49"_s));
    }

    // The area's shortcuts answer after a click anywhere in it, and the shell that Ctrl+Shift+N opens takes the keys
    // typed next; selecting another shell's chip hands the keyboard to that one.
    void shortcutsWorkAnywhereInTheAreaAndNewShellsTakeTheKeyboard()
    {
        TempDatabase t;
        t.engineExec(u"INSERT INTO project(id, slug, name, goal, priority, repo_path, exec_host, updated_at) VALUES"
                     "('p1', 'alpha', 'Alpha', '', 1, '~/repos/alpha', 'mac', '2026-01-01T00:00:00Z');"_s);
        auto* controller = new DevWorkspaceController(WorkConsoleContext::dev(), { &t.db(), t.path() });
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* outside = new QLineEdit(&window);
        layout->addWidget(outside);
        auto* view = new DevWorkspaceView(controller, &window);
        layout->addWidget(view);
        window.resize(1200, 760);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window, TestWait::timeoutMs));
        QTRY_COMPARE(controller->state().selectedProjectId, u"p1"_s);
        outside->setFocus();
        QTRY_VERIFY(outside->hasFocus());
        auto* tab = qobject_cast<DevTerminalTab*>(view->tabContent());
        QVERIFY(tab);
        // A click on the card, where nothing takes the keyboard of its own.
        QTest::mouseClick(tab->summary(), Qt::LeftButton, {}, QPoint(tab->summary()->width() / 2, 120));
        QTRY_VERIFY(view->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(controller->state().localSessions.size(), 1);
        QTRY_VERIFY(tab->sessionView()->terminalView() && tab->sessionView()->terminalView()->hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), u"echo typed-$((4*4))"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        LocalProcessTerminal* first = tab->sessionView()->terminalView()->terminal();
        QTRY_VERIFY(first->emulator().screenText().contains(u"\ntyped-16"_s));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(controller->state().localSessions.size(), 2);
        QTRY_VERIFY(tab->sessionView()->terminalView()->terminal() != first
                    && tab->sessionView()->terminalView()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_3, Qt::ControlModifier);
        QCOMPARE(controller->state().inspectorTab, allDevInspectorTabs().at(2));
        tab->chips().at(1)->click();
        QTRY_VERIFY(tab->sessionView()->terminalView()->hasFocus());
        QCOMPARE(tab->sessionView()->terminalView()->terminal(), controller->state().localSessions.at(1)->view());
    }

    // Ctrl+Tab out of a shell, whose view is made after the inspector, leads into the inspector beside it.
    void ctrlTabFromAShellLeadsIntoTheInspector()
    {
        TempDatabase t;
        auto* controller = new DevWorkspaceController(WorkConsoleContext::dev(), { &t.db(), t.path() });
        DevWorkspaceView view(controller);
        view.resize(1200, 760);
        view.show();
        QVERIFY(QTest::qWaitForWindowActive(&view, TestWait::timeoutMs));
        auto* tab = qobject_cast<DevTerminalTab*>(view.tabContent());
        QVERIFY(tab);
        QTRY_VERIFY(view.isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(tab->sessionView()->terminalView() && tab->sessionView()->terminalView()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QVERIFY2(view.inspectorColumn()->isAncestorOf(QApplication::focusWidget()),
                 QApplication::focusWidget()->metaObject()->className());
    }

    // In the browser tab Tab goes from the action row to the session rows below it, also when a refresh made them
    // again.
    void tabGoesFromTheBrowserActionsToTheSessionRows()
    {
        TempDatabase t;
        t.engineExec(u"INSERT INTO project(id, slug, name, goal, priority, updated_at) VALUES"
                     "('p1', 'alpha', 'Alpha', '', 1, '2026-01-01T00:00:00Z');"_s);
        qputenv(ChromiumBrowserController::executableVariable, QFile::encodeName(m_home.filePath(u"no-browser"_s)));
        auto* controller = new DevWorkspaceController(WorkConsoleContext::dev(), { &t.db(), t.path() });
        DevWorkspaceView view(controller);
        view.resize(1200, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowActive(&view, TestWait::timeoutMs));
        QTRY_COMPARE(controller->state().selectedProjectId, u"p1"_s);
        controller->setWorkspaceTab(DevWorkspaceTab::Browser);
        QTRY_VERIFY(view.findChild<DevBrowserPanel*>());
        auto* panel = view.findChild<DevBrowserPanel*>();
        t.engineExec(u"INSERT INTO dev_browser_session(id, project_id, url, last_capture_path, updated_at) VALUES"
                     "('b1', 'p1', 'http://127.0.0.1/1', '/tmp/capture-1', '2026-01-01T00:00:00Z'),"
                     "('b2', 'p1', 'http://127.0.0.1/2', '/tmp/capture-2', '2026-01-02T00:00:00Z');"_s);
        controller->refresh(true);
        QTRY_COMPARE(panel->listedSessions().size(), 2);

        panel->findChild<QPlainTextEdit*>()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(panel->findChild<QPlainTextEdit*>()->hasFocus());
        QStringList walked;
        for (int i = 0; i < 7; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            const auto* button = qobject_cast<const QAbstractButton*>(QApplication::focusWidget());
            walked << (button ? button->text()
                              : QString::fromLatin1(QApplication::focusWidget()->metaObject()->className()));
        }
        QCOMPARE(walked,
                 (QStringList { u"Review Bug"_s, u"Automated Scan"_s, u"Evidence Folder"_s, u"Save Session"_s,
                                u"Assign Codex"_s, u"Evidence"_s, u"Evidence"_s }));
    }

    // "+" opens one more terminal for each click, as its shortcut does for each press: a double click opens two.
    void doubleClickOnNewTerminalOpensTwo()
    {
        SinglePress::install();
        TempDatabase t;
        auto* controller = new DevWorkspaceController(WorkConsoleContext::dev(), { &t.db(), t.path() });
        DevWorkspaceView view(controller);
        view.resize(1200, 760);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, TestWait::timeoutMs));
        UserPointer::over(view.findChild<DevWorkspaceTabBar*>()->newTerminalButton()).doubleClick();
        QCOMPARE(controller->state().localSessions.size(), 2);
    }

    // The shell chosen on its chip stays chosen through reads of the database, also with no project at all, and a
    // read that lands between the press on a chip and its release does not lose the click.
    void chosenShellStaysThroughRefreshes()
    {
        TempDatabase t;
        auto* controller = new DevWorkspaceController(WorkConsoleContext::dev(), { &t.db(), t.path() });
        QSignalSpy refreshed(controller, &DevWorkspaceController::refreshed);
        DevWorkspaceView view(controller);
        view.resize(1200, 760);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, TestWait::timeoutMs));
        QTRY_VERIFY(!refreshed.isEmpty());
        controller->createLocalSession(u"Shell"_s, std::nullopt);
        controller->createLocalSession(u"Shell"_s, std::nullopt);
        const QList<JexTerminalSession*> sessions = controller->state().localSessions;
        auto* tab = qobject_cast<DevTerminalTab*>(view.tabContent());
        QCOMPARE(tab->chips().size(), 2);
        QCOMPARE(controller->selectedLocalSession(), sessions.at(0));

        tab->chips().at(1)->click();
        QCOMPARE(controller->selectedLocalSession(), sessions.at(1));
        refreshed.clear();
        controller->refresh(true);
        QTRY_VERIFY(!refreshed.isEmpty());
        QCOMPARE(controller->selectedLocalSession(), sessions.at(1));

        DevButton* chip = tab->chips().at(0);
        QTRY_VERIFY(chip->isVisible() && chip->width() > 0);
        const QPoint at = chip->mapTo(&view, chip->rect().center());
        QTest::mousePress(view.windowHandle(), Qt::LeftButton, {}, at);
        emit controller->listsChanged();
        QTest::mouseRelease(view.windowHandle(), Qt::LeftButton, {}, at);
        QCOMPARE(controller->selectedLocalSession(), sessions.at(0));
    }

    // A project deleted elsewhere leaves its shell running: the project selected then shows its own card, with the
    // stray shell offered beside it and marked; shown, it keeps the mark, without the project's host and folder.
    void shellOfADeletedProjectShowsAsSuch()
    {
        TempDatabase t;
        t.engineExec(
            u"INSERT INTO project(id, slug, name, priority, updated_at) VALUES"
            "('p1', 'one', 'One', 1, '2026-01-01T00:00:00Z'), ('p2', 'two', 'Two', 2, '2026-01-01T00:00:00Z');"_s);
        auto* controller = new DevWorkspaceController(WorkConsoleContext::dev(), { &t.db(), t.path() });
        DevWorkspaceView view(controller);
        view.resize(1200, 760);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, TestWait::timeoutMs));
        QTRY_COMPARE(controller->state().selectedProjectId, u"p1"_s);
        JexTerminalSession* shell = controller->createLocalSession(u"Shell"_s, std::nullopt);
        controller->selectProject(u"p2"_s);
        QVERIFY(t.engineExec(u"DELETE FROM project WHERE id='p1';"_s));
        controller->refresh(true);
        QTRY_VERIFY(!controller->refreshRunning());
        QCOMPARE(controller->state().projects.size(), 1);

        auto* tab = qobject_cast<DevTerminalTab*>(view.tabContent());
        QVERIFY(tab->summary()->isVisible());
        QCOMPARE(tab->summaryTitle(), u"Open shell in Two"_s);
        QCOMPARE(tab->strayChips().size(), 1);
        QCOMPARE(tab->strayChips().at(0)->look().secondText, u"project deleted"_s);
        QTRY_VERIFY(tab->strayChips().at(0)->isVisible());
        tab->strayChips().at(0)->click();
        QCOMPARE(controller->selectedLocalSession(), shell);
        QVERIFY(!tab->summary()->isVisible());
        QCOMPARE(tab->chips().size(), 1);
        QCOMPARE(tab->chips().at(0)->look().secondText, u"project deleted"_s);
        QVERIFY(tab->hostButton()->isHidden());
    }

    // A title with a right-to-left override or control characters shows as its plain letters on its chip.
    void sessionTitlesShowWithoutBidiOrControlCharacters()
    {
        TempDatabase t;
        t.engineExec(u"INSERT INTO project(id, slug, name, goal, priority, repo_path, exec_host, updated_at) VALUES"
                     "('p1', 'x', 'X', '', 1, '', 'mac', '2026-01-01T00:00:00Z');"_s);
        auto* controller = new DevWorkspaceController(WorkConsoleContext::dev(), { &t.db(), t.path() });
        DevWorkspaceView view(controller);
        view.resize(1200, 760);
        view.show();
        QTRY_COMPARE(controller->state().selectedProjectId, u"p1"_s);
        controller->createLocalSession(u"\u202Eevil\u202C\u2066 \n\x1b[2J"_s, std::nullopt);
        auto* tab = qobject_cast<DevTerminalTab*>(view.tabContent());
        QCOMPARE(tab->chips().size(), 1);
        QCOMPARE(tab->chips().at(0)->text(), u"x-evil-  [2j-1"_s);
        QCOMPARE(tab->chips().at(0)->toolTip(), u"x-evil-  [2j-1"_s);
    }

    // A project's name and group come from any writer of the project table: an override cannot reorder the rail,
    // the Browser tab or a sheet ("evil-prod" shown as "dorp-live").
    void projectNamesShowAsPlainLines()
    {
        TempDatabase t;
        t.engineExec(u"INSERT INTO project(id, slug, name, goal, priority, category, exec_host, updated_at) VALUES"
                     "('p1', 'evil', '\u202Eevil-prod\u202C', 'goal \u202Eone\n', 1, 'Ops\u202E', 'mac', "
                     "'2026-01-02T00:00:00Z');"_s);
        qputenv(ChromiumBrowserController::executableVariable, QFile::encodeName(m_home.filePath(u"no-browser"_s)));
        auto* controller = new DevWorkspaceController(WorkConsoleContext::dev(), { &t.db(), t.path() });
        DevWorkspaceView view(controller);
        view.resize(1100, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, TestWait::timeoutMs));
        QTRY_COMPARE(view.rail()->model()->projectCount(), 1);
        QStringList shown;
        const DevProjectListModel* rail = view.rail()->model();
        for (int row = 0; row < rail->rowCount(); ++row)
            shown << rail->index(row).data().toString() + u'|' + rail->index(row).data(Qt::ToolTipRole).toString();
        QCOMPARE(shown, (QStringList { u"Ops|Ops"_s, u"evil-prod|evil-prod\ngoal one"_s }));

        controller->selectProject(u"p1"_s);
        controller->setWorkspaceTab(DevWorkspaceTab::Browser);
        QTRY_VERIFY(view.tabContent() && view.tabContent()->findChild<DevBrowserPanel*>());
        const QList<QLabel*> labels = view.tabContent()->findChildren<QLabel*>();
        QVERIFY(std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == u"evil-prod"_s; }));
        controller->setSheetPresented(DevWorkspaceSheet::OpsAsk, true);
        const auto sheet = [&view] {
            QDialog* dialog = view.sheet(DevWorkspaceSheet::OpsAsk);
            return dialog ? dialog->findChild<DevOpsSheet*>() : nullptr;
        };
        QTRY_VERIFY(sheet());
        QCOMPARE(sheet()->subtitle(), u"evil-prod"_s);
    }

    // The panels' badge is a capsule that shows the selected project's name as one plain line and ends a long one
    // with an ellipsis, where it cut the name at 80 code units with none.
    void badgeShowsTheProjectNameOnACapsule()
    {
        TempDatabase t;
        const QString longName = u"Northwind quarterly revenue reconciliation "_s.repeated(4).trimmed();
        t.engineExec(u"INSERT INTO project(id, slug, name, goal, priority, exec_host, updated_at) VALUES"
                     "('p1', 'evil', '\u202Eevil-prod\u202C', '', 1, 'mac', '2026-01-02T00:00:00Z'),"
                     "('p2', 'long', '%1', '', 2, 'mac', '2026-01-01T00:00:00Z');"_s.arg(longName));
        auto* controller = new DevWorkspaceController(WorkConsoleContext::dev(), { &t.db(), t.path() });
        DevWorkspaceView view(controller);
        view.resize(1100, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, TestWait::timeoutMs));
        QTRY_COMPARE(view.rail()->model()->projectCount(), 2);
        controller->selectProject(u"p1"_s);
        controller->setWorkspaceTab(DevWorkspaceTab::Memory);
        const auto frame = [&view] { return qobject_cast<DevPanelFrame*>(view.tabContent()); };
        QTRY_VERIFY(frame() && frame()->isVisible());
        QCOMPARE(frame()->badgeText(), u"evil-prod"_s);
        QTRY_COMPARE(frame()->badge()->lines(frame()->badge()->width()), QStringList { u"evil-prod"_s });

        controller->selectProject(u"p2"_s);
        QTRY_VERIFY(frame() && frame()->badgeText() == longName);
        ClampedText* badge = frame()->badge();
        QTRY_COMPARE(badge->parentWidget()->width(), DevPanelFrame::badgeMaximumWidth);
        const QStringList drawn = badge->lines(badge->width());
        QCOMPARE(drawn.size(), 1);
        QVERIFY2(drawn.first().endsWith(QChar(0x2026)), qPrintable(drawn.first()));
    }

    void tabsInspectorAndSheetsFollowTheState()
    {
        TempDatabase t;
        qputenv(ChromiumBrowserController::executableVariable, QFile::encodeName(m_home.filePath(u"no-browser"_s)));
        auto* controller = new DevWorkspaceController(WorkConsoleContext::jex(), { &t.db(), t.path() });
        DevWorkspaceView view(controller);
        view.resize(1100, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, TestWait::timeoutMs));
        QVERIFY(view.tabBar()->chromiumChip()->isVisible());
        view.tabBar()->chromiumChip()->click();
        QCOMPARE(controller->state().workspaceTab, DevWorkspaceTab::Browser);

        view.tabBar()->tabButton(DevWorkspaceTab::Assistant)->click();
        QTRY_VERIFY(qobject_cast<DevPanelFrame*>(view.tabContent()));
        auto* frame = qobject_cast<DevPanelFrame*>(view.tabContent());
        QCOMPARE(frame->badgeText(), u"No project"_s);
        const QList<QLabel*> labels = frame->findChildren<QLabel*>();
        QVERIFY(std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == u"Jex Assistant"_s; }));
        QCOMPARE(view.tabBar()->tabButton(DevWorkspaceTab::Assistant)->text(), u"Assistant"_s);
        QVERIFY(view.tabBar()->tabButton(DevWorkspaceTab::Terminal)->text().isEmpty());

        controller->setWorkspaceTab(DevWorkspaceTab::Memory);
        QCOMPARE(view.tabBar()->moreButton()->text(), u"Memory"_s);

        controller->setInspectorCollapsed(true);
        QTRY_COMPARE(view.inspectorColumn()->width(), DevWorkspaceView::collapsedInspectorWidth);
        QTest::keyClick(&view, Qt::Key_3, Qt::ControlModifier);
        QCOMPARE(controller->state().inspectorTab, DevInspectorTab::Activity);
        QVERIFY(controller->state().inspectorCollapsed);

        view.rail()->addButton()->click();
        QTRY_VERIFY(view.sheet(DevWorkspaceSheet::ProjectEditor));
        QDialog* sheet = view.sheet(DevWorkspaceSheet::ProjectEditor);
        QTRY_VERIFY(sheet->isVisible());
        QCOMPARE(sheet->width(), 560);
        sheet->reject();
        QTRY_VERIFY(!controller->state().projectSheetPresented);
    }

    // Each console's name and subtitle show whole in the narrow rail (the subtitle ended "AI shell, proje..." at every
    // width), and a light tab fills its width: the scroll bar's strip showed the dark workbench behind it as a black
    // band at the right edge.
    void railTitleFitsAndLightTabsFillTheirWidth_data()
    {
        QTest::addColumn<int>("console");
        QTest::newRow("jex") << 0;
        QTest::newRow("dev") << 1;
        QTest::newRow("inbox") << 2;
    }
    void railTitleFitsAndLightTabsFillTheirWidth()
    {
        QFETCH(int, console);
        const WorkConsoleContext& context = console == 0 ? WorkConsoleContext::jex()
            : console == 1                               ? WorkConsoleContext::dev()
                                                         : WorkConsoleContext::inbox();
        TempDatabase t;
        qputenv(ChromiumBrowserController::executableVariable, QFile::encodeName(m_home.filePath(u"no-browser"_s)));
        QorvTheme::setSystemAppearance(Appearance::Light);
        auto* controller = new DevWorkspaceController(context, { &t.db(), t.path() });
        DevWorkspaceView view(controller);
        view.resize(1280, 760);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, TestWait::timeoutMs));
        auto* title = view.rail()->findChild<ClampedText*>(u"railTitle"_s);
        QVERIFY(title);
        QCOMPARE(title->lines(title->width()), QStringList { context.title });
        auto* subtitle = view.rail()->findChild<ClampedText*>(u"railSubtitle"_s);
        QVERIFY(subtitle);
        QCOMPARE(subtitle->lines(subtitle->width()).join(QString()), context.subtitle);
        QVERIFY(subtitle->height() >= subtitle->heightForWidth(subtitle->width()));

        controller->setWorkspaceTab(DevWorkspaceTab::Browser);
        QTRY_VERIFY(qobject_cast<DevPanelFrame*>(view.tabContent()));
        auto* frame = qobject_cast<DevPanelFrame*>(view.tabContent());
        QTRY_VERIFY(frame->isVisible());
        const QImage image = frame->grab().toImage();
        const QColor page = frame->palette().color(QPalette::Window);
        for (int y : { image.height() / 4, image.height() / 2, image.height() - 4 })
            QVERIFY2(qAbs(image.pixelColor(image.width() - 1, y).lightness() - page.lightness()) < 8,
                     qPrintable(image.pixelColor(image.width() - 1, y).name()));
    }

    // Each record button switches the workbench away from the panel that holds it, from inside its own handler.
    void terminalRecordButtonsSwitchTabsWithoutFreeingTheirPanel()
    {
        TempDatabase t;
        t.engineExec(u"INSERT INTO project(id, slug, name, status, priority) VALUES('p1', 'app', 'App', 'active', 3);"
                     "INSERT INTO work_context(id, module, kind, slug, title, updated_at) VALUES('ctx:dev:app', 'dev', "
                     "'project', 'app', 'App', '2020-01-01T00:00:00Z');"_s);
        auto* controller = new DevWorkspaceController(WorkConsoleContext::dev(), { &t.db(), QString() });
        DevWorkspaceSnapshot snapshot;
        OpsProjectRow project;
        project.id = u"p1"_s;
        project.slug = u"app"_s;
        project.name = u"App"_s;
        snapshot.projects << project;
        snapshot.devProjectId = project.id;
        snapshot.devRows.workContextId = u"ctx:dev:app"_s;
        controller->applySnapshot(snapshot, false);
        DevWorkspaceView view(controller);
        view.resize(1200, 760);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, TestWait::timeoutMs));
        controller->createLocalSession(u"Shell"_s, std::nullopt)->transcript().append(u"npm test\nerror: boom"_s);

        const QList<std::pair<QString, DevWorkspaceTab>> presses
            = { { u"Save Memory"_s, DevWorkspaceTab::Memory },
                { u"Task From Terminal"_s, DevWorkspaceTab::Tasks },
                { u"Bug From Terminal"_s, DevWorkspaceTab::Tasks } };
        for (const auto& [caption, landing] : presses) {
            controller->setWorkspaceTab(DevWorkspaceTab::Assistant);
            QTRY_VERIFY(view.tabContent()->findChild<DevAssistantPanel*>());
            QPointer<DevAssistantPanel> panel = view.tabContent()->findChild<DevAssistantPanel*>();
            const QList<PillButton*> buttons = panel->transcriptButtons();
            const auto button
                = std::find_if(buttons.begin(), buttons.end(), [&](PillButton* b) { return b->text() == caption; });
            QVERIFY2(button != buttons.end(), qPrintable(caption));
            QTest::mouseClick(*button, Qt::LeftButton);
            QCOMPARE(controller->state().workspaceTab, landing);
            QVERIFY(panel);
            QTRY_VERIFY(!panel);
        }
        QCOMPARE(t.engineScalar(u"SELECT COUNT(*) FROM work_memory;"_s).value_or(QString()), u"1"_s);
        QCOMPARE(t.engineScalar(u"SELECT group_concat(kind, ',') FROM (SELECT kind FROM work_item ORDER BY kind);"_s)
                     .value_or(QString()),
                 u"bug,task"_s);
    }

    void changesInOneTurnAreDrawnOnce()
    {
        TempDatabase t;
        auto* controller = new DevWorkspaceController(WorkConsoleContext::dev(), { &t.db(), t.path() });
        DevWorkspaceView view(controller);
        const QPointer<QWidget> inspector = view.inspectorColumn();
        const QPointer<QWidget> content = view.tabContent();
        // Folded and unfolded, and a tab chosen and left, in one turn: nothing is built.
        controller->setInspectorCollapsed(true);
        controller->setInspectorCollapsed(false);
        controller->setWorkspaceTab(DevWorkspaceTab::Tasks);
        controller->setWorkspaceTab(DevWorkspaceTab::Terminal);
        QTest::qWait(0);
        QCOMPARE(view.inspectorColumn(), inspector.data());
        QCOMPARE(view.tabContent(), content.data());

        // Three tabs in one turn cost what one costs: only the last is built.
        AddedWidgets built(content->parentWidget());
        controller->setWorkspaceTab(DevWorkspaceTab::Tasks);
        QCOMPARE(view.tabContent(), content.data());
        QTRY_VERIFY(!content);
        const int one = std::exchange(built.count, 0);
        QVERIFY(one > 0);
        const QPointer<QWidget> tasks = view.tabContent();
        controller->setWorkspaceTab(DevWorkspaceTab::Memory);
        controller->setWorkspaceTab(DevWorkspaceTab::Health);
        controller->setWorkspaceTab(DevWorkspaceTab::Srs);
        QTRY_VERIFY(!tasks);
        QCOMPARE(built.count, one);
    }

    void cleanup() { qunsetenv(ChromiumBrowserController::executableVariable); }

private:
    QTemporaryDir m_home;
    ScopedEnvironment m_environment; // after m_home: restored before the folder goes
};

PAVONET_TEST_CLASS(TestDevWorkspaceView)
#include "TestDevWorkspaceView.moc"
