#include "TestRegistry.h"

#include "app/AppData.h"
#include "app/AppDelegate.h"
#include "app/AppShell.h"
#include "app/ContentView.h"
#include "app/MainWindow.h"
#include "app/PavonetApp.h"
#include "app/ShellController.h"
#include "app/SpeechServices.h"
#include "app/TopHubBar.h"
#include "base/AppNotifications.h"
#include "base/AppPaths.h"
#include "calendar/CalendarStore.h"
#include "calendar/CallRecorder.h"
#include "calendar/MeetingAutoRecorder.h"
#include "db/ContactQueries.h"
#include "db/LocalDB.h"
#include "db/OpsQueries.h"
#include "dev/tabs/DevTasksPanel.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "dev/workspace/DevWorkspaceView.h"
#include "doubles/FakeEngine.h"
#include "doubles/FakeSecretStore.h"
#include "doubles/ScopedEnvironment.h"
#include "doubles/WorkspaceServer.h"
#include "engines/AccountStore.h"
#include "engines/ApprovalsStore.h"
#include "engines/EngineManager.h"
#include "engines/EngineProcess.h"
#include "engines/Keychain.h"
#include "engines/McpServerProcess.h"
#include "hub/JexHub.h"
#include "hub/JexHubController.h"
#include "hub/JexListScreenController.h"
#include "hub/JexListScreenView.h"
#include "hub/JexTerminal.h"
#include "inbox/InboxController.h"
#include "inbox/InboxView.h"
#include "menubar/WorkConsoleShortcuts.h"
#include "settings/AddAccountSheet.h"
#include "settings/ChannelCardModel.h"
#include "settings/PairingSheet.h"
#include "settings/QRCodeView.h"
#include "settings/SettingsController.h"
#include "settings/SettingsView.h"
#include "speech/DictationAnywhere.h"
#include "terminal/JexTermFactory.h"
#include "terminal/JexTermView.h"
#include "terminal/JexTerminalSession.h"
#include "terminal/LocalProcessTerminal.h"
#include "terminal/TerminalView.h"
#include "ui/QorvTheme.h"
#include "web/LoginWallView.h"
#include "web/SessionStore.h"
#include "web/SyncClient.h"
#include "web/WebApi.h"
#include "web/WebSync.h"
#include "work/console/WorkConsoleController.h"
#include "work/console/WorkModuleShell.h"
#include "work/lens/WorkLensController.h"
#include "work/lens/WorkLensSurface.h"
#include "work/ops/OpsFinanceController.h"
#include "work/ops/OpsFinanceScreen.h"
#include "work/ops/OpsHomeController.h"
#include "work/ops/OpsHomeScreen.h"
#include "work/ops/OpsHub.h"
#include "work/ops/OpsHubController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>

namespace TestPavonetAppFile {
namespace {
using namespace Qt::StringLiterals;

// Which view tree may reach which store: the main window never the approvals store; the tray never the data source
// or the two sync stores; the tray's label never the accounts or the session.
template<class S>
concept HasApprovals = requires(S s)
{
    s.approvals;
};
template<class S>
concept HasData = requires(S s)
{
    s.data;
};
template<class S>
concept HasSync = requires(S s)
{
    s.sync;
};
template<class S>
concept HasWebSync = requires(S s)
{
    s.webSync;
};
template<class S>
concept HasAccounts = requires(S s)
{
    s.store;
};
template<class S>
concept HasSession = requires(S s)
{
    s.session;
};

static_assert(!HasApprovals<MainWindowStores> && HasApprovals<MenuBarPanelStores> && HasApprovals<MenuBarLabelStores>);
static_assert(HasData<MainWindowStores> && !HasData<MenuBarPanelStores> && !HasData<MenuBarLabelStores>);
static_assert(HasSync<MainWindowStores> && !HasSync<MenuBarPanelStores> && !HasSync<MenuBarLabelStores>);
static_assert(HasWebSync<MainWindowStores> && !HasWebSync<MenuBarPanelStores> && !HasWebSync<MenuBarLabelStores>);
static_assert(HasAccounts<MainWindowStores> && HasAccounts<MenuBarPanelStores> && !HasAccounts<MenuBarLabelStores>);
static_assert(HasSession<MainWindowStores> && HasSession<MenuBarPanelStores> && !HasSession<MenuBarLabelStores>);

// A loopback port nobody listens on right now.
quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
}

// The workspace double as the application's web address for one test; the address before it comes back after.
struct ServedBase
{
    const QVariant previous = QSettings().value(WebApi::baseUrlKey);
    WorkspaceServer server;
    const bool started = server.start();

    ServedBase()
    {
        if (started)
            server.useAsBase();
    }
    ~ServedBase() { QSettings().setValue(WebApi::baseUrlKey, previous); }
    ServedBase(const ServedBase&) = delete;
    ServedBase& operator=(const ServedBase&) = delete;
};

// The timers of a screen that wait to read or redraw again: each runs once a second or less often.
QList<QTimer*> periodicTimers(const QWidget* screen)
{
    QList<QTimer*> running;
    for (QTimer* timer : screen->findChildren<QTimer*>()) {
        if (timer->isActive() && timer->interval() >= 500)
            running << timer;
    }
    return running;
}

// Whether the reads a kept screen started so far have all come in.
bool readsSettled(QWidget* screen)
{
    if (auto* hub = qobject_cast<JexHub*>(screen))
        screen = hub->moduleScreen();
    if (auto* ops = qobject_cast<OpsHub*>(screen))
        screen = ops->currentScreen();
    if (auto* list = qobject_cast<JexListScreenView*>(screen))
        return list->controller()->loaded();
    if (auto* dev = qobject_cast<DevWorkspaceView*>(screen))
        return !dev->controller()->refreshRunning();
    if (auto* lens = qobject_cast<WorkLensSurface*>(screen))
        return lens->controller()->loaded();
    if (auto* home = qobject_cast<OpsHomeScreen*>(screen))
        return home->controller()->loaded() && !home->controller()->reading();
    if (auto* finance = qobject_cast<OpsFinanceScreen*>(screen))
        return finance->controller()->loaded();
    if (auto* console = qobject_cast<WorkModuleShell*>(screen))
        return console->controller()->loaded();
    if (auto* inbox = qobject_cast<InboxView*>(screen))
        return !inbox->controller()->list()->isReading();
    return false;
}

// What a kept screen shows of the rows read for it: titles of work rows, names of agents, projects and contacts.
QStringList shownRows(QWidget* screen)
{
    QStringList shown;
    if (auto* hub = qobject_cast<JexHub*>(screen))
        screen = hub->moduleScreen();
    if (auto* ops = qobject_cast<OpsHub*>(screen))
        screen = ops->currentScreen();
    if (auto* list = qobject_cast<JexListScreenView*>(screen)) {
        for (const JexRecordListData& data : list->controller()->lists()) {
            for (const JexListRow& row : data.rows)
                shown << row.title;
        }
        for (const WorkAgentRecord& agent : list->controller()->gridAgents())
            shown << agent.name;
    } else if (auto* dev = qobject_cast<DevWorkspaceView*>(screen)) {
        for (const OpsProjectRow& project : dev->controller()->state().projects)
            shown << project.name;
    } else if (auto* lens = qobject_cast<WorkLensSurface*>(screen)) {
        for (const WorkItemRecord& item : lens->controller()->workItems())
            shown << item.title;
    } else if (auto* home = qobject_cast<OpsHomeScreen*>(screen)) {
        for (const WorkItemRecord& item : home->controller()->snapshot().openItems)
            shown << item.title;
    } else if (auto* finance = qobject_cast<OpsFinanceScreen*>(screen)) {
        for (const WorkItemRecord& item : finance->controller()->snapshot().items)
            shown << item.title;
    } else if (auto* console = qobject_cast<WorkModuleShell*>(screen)) {
        for (const WorkItemSeed& item : console->controller()->snapshot().items)
            shown << item.title;
    } else if (auto* inbox = qobject_cast<InboxView*>(screen)) {
        for (const ContactRow& contact : inbox->controller()->contacts())
            shown << contact.name;
    }
    return shown;
}

std::unique_ptr<FakeSecretStore> secretsWithToken(const std::optional<QString>& token)
{
    auto secrets = std::make_unique<FakeSecretStore>();
    if (token)
        secrets->seed(Keychain::service, SessionStore::tokenAccount, *token);
    return secrets;
}
} // namespace

class TestPavonetApp final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Every window shown here runs the start-up sequence; its MCP server stays off the real port.
        qputenv(McpServerProcess::portVariable, QByteArray::number(freePort()));
        // The directory refresh at start never reaches out of the machine.
        QSettings().setValue(WebApi::baseUrlKey, QStringLiteral("http://127.0.0.1:%1").arg(freePort()));
    }

    void everyTreeSharesOneInstanceOfEachStore()
    {
        PavonetApp app(std::make_unique<FakeSecretStore>());
        const MainWindowStores main = app.mainWindowStores();
        const MenuBarPanelStores panel = app.menuBarPanelStores();
        const MenuBarLabelStores label = app.menuBarLabelStores();

        const QList<const void*> mainStores
            = { main.store, main.engine,  main.data,      main.calendar, main.session,
                main.sync,  main.webSync, main.resources, main.calls,    main.autoRecorder };
        QVERIFY(!mainStores.contains(nullptr));
        QCOMPARE(QSet<const void*>(mainStores.begin(), mainStores.end()).size(), mainStores.size());

        QCOMPARE(panel.store, main.store);
        QCOMPARE(panel.engine, main.engine);
        QCOMPARE(panel.calendar, main.calendar);
        QCOMPARE(panel.resources, main.resources);
        QCOMPARE(panel.calls, main.calls);
        QCOMPARE(panel.autoRecorder, main.autoRecorder);
        QCOMPARE(panel.session, main.session);
        QVERIFY(panel.approvals);
        QCOMPARE(label.approvals, panel.approvals);
        QVERIFY(panel.dispatcher);
        QCOMPARE(label.dispatcher, panel.dispatcher);
        QCOMPARE(label.calendar, main.calendar);
        QCOMPARE(label.engine, main.engine);
        QCOMPARE(label.resources, main.resources);
        QCOMPARE(label.calls, main.calls);
        QCOMPARE(label.autoRecorder, main.autoRecorder);

        QCOMPARE(app.engine(), main.engine);
        QCOMPARE(app.approvals(), panel.approvals);
        QCOMPARE(app.dispatcher(), panel.dispatcher);
    }

    void opsAreaOpensTheStoredModule_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<std::optional<WorkConsoleTab>>("tab");
        QTest::newRow("hiring") << QVariant(QStringLiteral("hiring")) << std::optional(WorkConsoleTab::Hiring);
        QTest::newRow("terminal chat, as the tray writes it")
            << QVariant(QStringLiteral("terminalChat")) << std::optional(WorkConsoleTab::TerminalChat);
        QTest::newRow("approvals") << QVariant(QStringLiteral("approvals")) << std::optional(WorkConsoleTab::Approvals);
        QTest::newRow("evidence") << QVariant(QStringLiteral("evidence")) << std::optional(WorkConsoleTab::Evidence);
        QTest::newRow("home") << QVariant(QStringLiteral("home")) << std::optional<WorkConsoleTab>();
        QTest::newRow("other letter case") << QVariant(QStringLiteral("Approvals")) << std::optional<WorkConsoleTab>();
        QTest::newRow("nothing stored") << QVariant() << std::optional<WorkConsoleTab>();
    }
    void opsAreaOpensTheStoredModule()
    {
        QFETCH(QVariant, stored);
        QFETCH(std::optional<WorkConsoleTab>, tab);
        QSettings().setValue(QStringLiteral("qorv.ops.module"), stored);
        PavonetApp app(std::make_unique<FakeSecretStore>());
        QWidget parent;
        auto* hub = qobject_cast<OpsHub*>(app.shellScreens().area(NavItem::Ops, &parent));
        QVERIFY(hub);
        auto* console = qobject_cast<WorkModuleShell*>(hub->currentScreen());
        QCOMPARE(console != nullptr, tab.has_value());
        if (console) {
            QCOMPARE(console->controller()->config().defaultTab, *tab);
            QCOMPARE(console->controller()->config().module, QStringLiteral("Ops"));
        } else {
            QVERIFY(qobject_cast<OpsHomeScreen*>(hub->currentScreen()));
        }
        QSettings().remove(QStringLiteral("qorv.ops.module"));
    }

    // A screen built again (the shell's areas, after a sign-in anew) takes back its own shells (and the Ops console its
    // chat), which the application keeps, while the Ops modules keep theirs apart.
    void screensBuiltAgainTakeBackTheirShells()
    {
        ScopedEnvironment environment;
        environment.set(JexTermFactory::shellVariable, "/bin/sh");
        QSettings().setValue(QStringLiteral("qorv.ops.module"), QStringLiteral("terminalChat"));
        QSettings().setValue(QStringLiteral("qorv.jex.module"), QStringLiteral("terminal"));
        const auto restore = qScopeGuard([] {
            QSettings().remove(QStringLiteral("qorv.ops.module"));
            QSettings().remove(QStringLiteral("qorv.jex.module"));
        });
        PavonetApp app(std::make_unique<FakeSecretStore>());
        QWidget parent;
        const ShellScreens screens = app.shellScreens();
        const auto console = [](QWidget* ops) {
            return qobject_cast<WorkModuleShell*>(qobject_cast<OpsHub*>(ops)->currentScreen())->controller();
        };

        QWidget* ops = screens.area(NavItem::Ops, &parent);
        console(ops)->createLocalShell();
        JexTerminalSession* opsShell = console(ops)->selectedLocalSession();
        WorkTerminalChat* chat = console(ops)->chat();
        delete ops;
        ops = screens.area(NavItem::Ops, &parent);
        QCOMPARE(console(ops)->localSessions(), QList<JexTerminalSession*> { opsShell });
        QCOMPARE(console(ops)->chat(), chat);
        qobject_cast<OpsHub*>(ops)->controller()->setModule(QStringLiteral("approvals"));
        QVERIFY(console(ops)->localSessions().isEmpty());
        QVERIFY(console(ops)->chat() != chat);
        delete ops;

        QWidget* dev = screens.area(NavItem::Dev, &parent);
        JexTerminalSession* devShell
            = qobject_cast<DevWorkspaceView*>(dev)->controller()->createLocalSession(QStringLiteral("Shell"), {});
        delete dev;
        dev = screens.area(NavItem::Dev, &parent);
        QCOMPARE(qobject_cast<DevWorkspaceView*>(dev)->controller()->state().localSessions,
                 QList<JexTerminalSession*> { devShell });
        delete dev;

        const auto jexTerminal = [](QWidget* jex) {
            return qobject_cast<JexTerminal*>(qobject_cast<JexHub*>(jex)->moduleScreen())
                ->termView()
                ->terminalView()
                ->terminal();
        };
        QWidget* jex = screens.area(NavItem::Jex, &parent);
        LocalProcessTerminal* terminal = jexTerminal(jex);
        delete jex;
        jex = screens.area(NavItem::Jex, &parent);
        QCOMPARE(jexTerminal(jex), terminal);
        QVERIFY(terminal->isRunning());
    }

    // What the user typed into each area, its module or tab and its selection are there again after a look at every
    // other area and at Settings, switched with the area keys.
    void everyAreaKeepsWhatWasTypedAndChosen()
    {
        QSettings().setValue(JexHubController::moduleKey, QStringLiteral("flows"));
        QSettings().setValue(OpsHubController::moduleKey, QStringLiteral("finance"));
        const auto restore = qScopeGuard([] {
            QSettings().remove(JexHubController::moduleKey);
            QSettings().remove(OpsHubController::moduleKey);
            QSettings().remove(ShellController::selectedNavKey);
        });
        PavonetApp app(secretsWithToken(QStringLiteral("a.e30.c")));
        app.start();
        OpsQueries ops(*app.database());
        for (const QString& name : { QStringLiteral("Alpha"), QStringLiteral("Beta") })
            QVERIFY(ops.upsertOpsProject(std::nullopt, name.toLower(), name, QString(), QStringLiteral("active"), 1,
                                         QStringLiteral("Qorv"), QString(), QString(), QStringLiteral("mac"))
                        .ok());
        MainWindow* window = app.mainWindow();
        window->resize(1280, 800);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window, TestWait::timeoutMs));
        auto* shell = qobject_cast<AppShell*>(window->content()->currentView());
        QVERIFY(shell);
        const auto press = [shell, window](NavItem area) {
            QTest::keyClick(window, Qt::Key(Qt::Key_1 + allNavItems().indexOf(area)),
                            Qt::ControlModifier | Qt::AltModifier);
            QTRY_VERIFY(!shell->showsSettings() && shell->shownArea() == area && shell->currentScreen()->isVisible());
        };

        press(NavItem::Dev);
        const QPointer<DevWorkspaceView> dev = qobject_cast<DevWorkspaceView*>(shell->currentScreen());
        QVERIFY(dev);
        const QPointer<DevWorkspaceController> workspace = dev->controller();
        QTRY_COMPARE(workspace->state().projects.size(), 2);
        // Coming on screen chose the first project; the user chooses the other.
        const QString chosen = workspace->state().projects.at(1).id;
        workspace->selectProject(chosen);
        workspace->setWorkspaceTab(DevWorkspaceTab::Browser);
        QTRY_VERIFY(dev->findChild<QPlainTextEdit*>());

        std::vector<std::pair<QPointer<QWidget>, QString>> typed;
        for (const NavItem area : allNavItems()) {
            press(area);
            if (QTest::currentTestFailed())
                return;
            for (QWidget* widget : shell->currentScreen()->findChildren<QWidget*>()) {
                auto* line = qobject_cast<QLineEdit*>(widget);
                auto* note = qobject_cast<QPlainTextEdit*>(widget);
                if (!widget->isVisible() || !widget->isEnabled() || (!line && !note)
                    || (line ? line->isReadOnly() : note->isReadOnly()))
                    continue;
                QTest::keyClicks(widget, QStringLiteral(" kept in ") + navItemTitle(area));
                typed.emplace_back(widget, line ? line->text() : note->toPlainText());
            }
        }
        const auto typedInto = [&typed](QWidget* screen) {
            return std::count_if(typed.cbegin(), typed.cend(),
                                 [screen](const auto& field) { return screen->isAncestorOf(field.first); });
        };
        // Among them DEV's project search and Bug Note, which came back empty.
        QVERIFY2(dev && workspace, "the DEV screen was built again");
        QVERIFY(typedInto(dev) >= 2);
        QVERIFY(dev->findChild<QPlainTextEdit*>()->toPlainText().contains(QStringLiteral("kept in DEV")));

        AppNotifications::post(NotificationName::openSettings);
        QTRY_VERIFY(shell->showsSettings());
        for (const NavItem area : allNavItems())
            press(area);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(dev && workspace, "the DEV screen was built again");
        for (const auto& [field, text] : typed) {
            QVERIFY(field);
            const auto* line = qobject_cast<QLineEdit*>(field);
            QCOMPARE(line ? line->text() : qobject_cast<QPlainTextEdit*>(field)->toPlainText(), text);
        }
        QCOMPARE(workspace->state().workspaceTab, DevWorkspaceTab::Browser);
        // DEV, shown last, read its projects again on coming back: that read keeps the choice.
        QTRY_VERIFY(!workspace->refreshRunning());
        QCOMPARE(workspace->state().selectedProjectId, std::optional<QString>(chosen));
        press(NavItem::Jex);
        auto* jex = qobject_cast<JexHub*>(shell->currentScreen());
        QCOMPARE(jex->controller()->module(), QStringLiteral("flows"));
        QVERIFY(typedInto(jex) >= 1);
        press(NavItem::Ops);
        QCOMPARE(qobject_cast<OpsHub*>(shell->currentScreen())->controller()->module(), QStringLiteral("finance"));
    }

    // Every area and module the shell keeps reads again when it comes back: what another program stored while it was
    // hidden shows, and none of it runs a timer meanwhile (those that read on a timer take it up again).
    void keptScreensShowWhatAnotherProgramStoredMeanwhile_data()
    {
        QTest::addColumn<NavItem>("area");
        QTest::addColumn<QString>("module");
        // The row another program stores, "Stored while hidden" in its title or name.
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("ticks");
        const QString item = QStringLiteral(
            "INSERT INTO work_item(id, module, kind, title, status, priority, updated_at) VALUES('i:kept', '%1', '%2', "
            "'Stored while hidden', 'open', 'high', '2030-01-01T00:00:00Z');");
        QTest::newRow("Jex Flows") << NavItem::Jex << u"flows"_s << item.arg(u"jex"_s, u"flow"_s) << false;
        QTest::newRow("Jex Agents") << NavItem::Jex << u"agents"_s
                                    << u"INSERT INTO work_agent(id, module, name, tool, status, updated_at) VALUES("
                                       "'a:kept', 'jex', 'Stored while hidden', 'codex', 'ready', '2030-01-01');"_s
                                    << false;
        QTest::newRow("Jex Knowledge")
            << NavItem::Jex << u"knowledge"_s
            << u"INSERT INTO work_evidence(id, module, kind, title, created_at) VALUES('e:kept', 'jex', 'note', "
               "'Stored while hidden', '2030-01-01T00:00:00Z');"_s
            << false;
        const QString project = u"project"_s;
        QTest::newRow("Jex Work Console") << NavItem::Jex << u"console"_s << project << true;
        QTest::newRow("GTM") << NavItem::Gtm << QString() << item.arg(u"gtm"_s, u"task"_s) << true;
        QTest::newRow("CX") << NavItem::Cx << QString() << item.arg(u"cx"_s, u"task"_s) << true;
        QTest::newRow("Ops Home") << NavItem::Ops << u"home"_s << item.arg(u"ops"_s, u"task"_s) << true;
        QTest::newRow("Ops Finance") << NavItem::Ops << u"finance"_s << item.arg(u"ops"_s, u"invoice"_s) << false;
        for (const QString& module : { u"hiring"_s, u"terminalChat"_s, u"approvals"_s, u"evidence"_s })
            QTest::newRow(qPrintable(u"Ops "_s + module))
                << NavItem::Ops << module << item.arg(u"ops"_s, u"task"_s) << true;
        QTest::newRow("Inbox") << NavItem::Inbox << QString() << u"conversation"_s << false;
        QTest::newRow("DEV") << NavItem::Dev << QString() << project << true;
    }

    void keptScreensShowWhatAnotherProgramStoredMeanwhile()
    {
        QFETCH(NavItem, area);
        QFETCH(QString, module);
        QFETCH(QString, row);
        QFETCH(bool, ticks);
        // A database of its own: the rows of the cases before are not there.
        QTemporaryDir data;
        ScopedEnvironment environment;
        environment.set("XDG_DATA_HOME", QFile::encodeName(data.path()));
        if (area == NavItem::Jex)
            QSettings().setValue(JexHubController::moduleKey, module);
        if (area == NavItem::Ops)
            QSettings().setValue(OpsHubController::moduleKey, module);
        const auto restore = qScopeGuard([] {
            QSettings().remove(JexHubController::moduleKey);
            QSettings().remove(OpsHubController::moduleKey);
            QSettings().remove(ShellController::selectedNavKey);
        });
        PavonetApp app(secretsWithToken(QStringLiteral("a.e30.c")));
        app.start();
        MainWindow* window = app.mainWindow();
        window->resize(1280, 800);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window, TestWait::timeoutMs));
        auto* shell = qobject_cast<AppShell*>(window->content()->currentView());
        QVERIFY(shell);
        const auto press = [shell, window](NavItem to) {
            QTest::keyClick(window, Qt::Key(Qt::Key_1 + allNavItems().indexOf(to)),
                            Qt::ControlModifier | Qt::AltModifier);
            QTRY_VERIFY(!shell->showsSettings() && shell->shownArea() == to && shell->currentScreen()->isVisible());
        };

        press(area);
        if (QTest::currentTestFailed())
            return;
        QPointer<QWidget> screen = shell->currentScreen();
        // Its first read is in, without the row: only a read started later can bring it.
        QTRY_VERIFY(readsSettled(screen));
        if (area == NavItem::Dev) {
            // The Tasks tab looks again at what changes without a signal, on a timer of its own.
            auto* dev = qobject_cast<DevWorkspaceView*>(screen.data());
            dev->controller()->setWorkspaceTab(DevWorkspaceTab::Tasks);
            QTRY_VERIFY(screen->findChild<DevTasksPanel*>() && screen->findChild<DevTasksPanel*>()->isVisible());
        }
        press(area == NavItem::Inbox ? NavItem::Gtm : NavItem::Inbox);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(screen && screen->isHidden());
        QCOMPARE(periodicTimers(screen), QList<QTimer*>());

        // Another program writes beside the application, which hears nothing of it.
        LocalDB other(app.database()->path(), LocalDB::Schema::Skip);
        if (row == u"project"_s) {
            QVERIFY(OpsQueries(other)
                        .upsertOpsProject(std::nullopt, u"kept"_s, u"Stored while hidden"_s, QString(), u"active"_s, 1,
                                          u"Qorv"_s, QString(), QString(), u"mac"_s)
                        .ok());
        } else if (row == u"conversation"_s) {
            const Result<QString> conversation = ContactQueries(other).ensureConversation(
                u"WHATSAPP"_s, u"acct"_s, u"4915112345678@s.whatsapp.net"_s, u"Stored while hidden"_s);
            QVERIFY(conversation.ok());
            QVERIFY(other.exec(u"UPDATE unified_conversation SET last_ts=1900000000000 WHERE id='%1';"
                               "INSERT INTO unified_message(id, conversation_id, direction, body, ts, provider_msg_id) "
                               "VALUES('m:kept', '%1', 'IN', 'hello', 1900000000000, 'kept');"_s.arg(*conversation)));
        } else {
            QVERIFY(other.exec(row));
        }
        QVERIFY(!shownRows(screen).contains(u"Stored while hidden"_s));

        press(area);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(shell->currentScreen(), screen.data());
        QTRY_VERIFY2(shownRows(screen).contains(u"Stored while hidden"_s), qPrintable(shownRows(screen).join(u", "_s)));
        QCOMPARE(!periodicTimers(screen).isEmpty(), ticks);
        if (module == u"flows"_s) {
            // As the user reads it.
            const QList<QLabel*> labels = screen->findChildren<QLabel*>();
            QVERIFY(std::any_of(labels.cbegin(), labels.cend(), [](const QLabel* label) {
                return label->isVisible() && label->text() == u"1 local work items"_s;
            }));
        }
    }

    // Other parts choose a hub's module by storing it and then switching to its area (the tray's Work Console): a hub
    // kept from an earlier visit shows what they stored, and one of another area does not change.
    void keptHubsShowTheModuleChosenBeforeASwitch()
    {
        QSettings().setValue(JexHubController::moduleKey, QStringLiteral("flows"));
        QSettings().setValue(OpsHubController::moduleKey, QStringLiteral("home"));
        const auto restore = qScopeGuard([] {
            QSettings().remove(JexHubController::moduleKey);
            QSettings().remove(OpsHubController::moduleKey);
            QSettings().remove(ShellController::selectedNavKey);
        });
        PavonetApp app(std::make_unique<FakeSecretStore>());
        QWidget parent;
        auto* jex = qobject_cast<JexHub*>(app.shellScreens().area(NavItem::Jex, &parent));
        auto* ops = qobject_cast<OpsHub*>(app.shellScreens().area(NavItem::Ops, &parent));
        QVERIFY(jex && ops);

        WorkConsoleShortcuts::open(QStringLiteral("ops"), {});
        QCOMPARE(ops->controller()->module(), QStringLiteral("terminalChat"));
        QVERIFY(qobject_cast<WorkModuleShell*>(ops->currentScreen()));
        QCOMPARE(jex->controller()->module(), QStringLiteral("flows"));

        WorkConsoleShortcuts::open(QStringLiteral("jex"), {});
        QCOMPARE(jex->controller()->module(), QStringLiteral("console"));
        QCOMPARE(ops->controller()->module(), QStringLiteral("terminalChat"));
    }

    void cxAndGtmAreasShowTheirWorkLenses()
    {
        PavonetApp app(std::make_unique<FakeSecretStore>());
        QWidget parent;
        for (const auto& [area, lens] :
             { std::pair { NavItem::Cx, WorkLens::Cx }, std::pair { NavItem::Gtm, WorkLens::Gtm } }) {
            auto* surface = qobject_cast<WorkLensSurface*>(app.shellScreens().area(area, &parent));
            QVERIFY(surface);
            QCOMPARE(surface->controller()->lens(), lens);
        }
    }

    void rootViewFollowsTheToken_data()
    {
        QTest::addColumn<std::optional<QString>>("storedToken");
        QTest::addColumn<bool>("shell");
        QTest::newRow("no stored token") << std::optional<QString>() << false;
        QTest::newRow("stored token") << std::optional<QString>(QStringLiteral("a.e30.c")) << true;
        QTest::newRow("empty token counts as signed in") << std::optional<QString>(QString()) << true;
    }
    void rootViewFollowsTheToken()
    {
        QFETCH(std::optional<QString>, storedToken);
        QFETCH(bool, shell);
        PavonetApp app(secretsWithToken(storedToken));
        app.start();
        ContentView* content = app.mainWindow()->content();
        QCOMPARE(content->showsShell(), shell);
        QCOMPARE(qobject_cast<AppShell*>(content->currentView()) != nullptr, shell);
        QCOMPARE(qobject_cast<LoginWallView*>(content->currentView()) != nullptr, !shell);
    }

    void anUnusableDatabaseIsShownAtStart()
    {
        const QString path = LocalDB::defaultPath();
        const auto removeFiles = [path] {
            for (const QString& suffix : { QString(), QStringLiteral("-wal"), QStringLiteral("-shm") })
                QFile::remove(path + suffix);
        };
        removeFiles();
        // The next test starts on a fresh file.
        const auto restore = qScopeGuard(removeFiles);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1024, 'x'));
        file.close();

        PavonetApp app(std::make_unique<FakeSecretStore>());
        app.start();
        QVERIFY(app.databaseError());
        QTRY_VERIFY(app.databaseError()->isVisible());
        QCOMPARE(app.databaseError()->text(),
                 QStringLiteral("Opening the database %1 failed: file is not a database").arg(path));
    }

    void aDatabaseFileDeletedWhileRunningIsShown()
    {
        const QString path = LocalDB::defaultPath();
        // What is kept of the deleted file (its log, its map, the file itself) is not left to the next test's start.
        const auto removeKept = qScopeGuard([path] {
            const QFileInfo file(path);
            for (const QString& name : file.dir().entryList({ file.fileName() + QStringLiteral("*") }, QDir::Files))
                QFile::remove(file.dir().filePath(name));
        });
        PavonetApp app(std::make_unique<FakeSecretStore>());
        app.start();
        QVERIFY(!app.databaseError());
        for (const QString& suffix : { QString(), QStringLiteral("-wal"), QStringLiteral("-shm") })
            QFile::remove(path + suffix);
        QTRY_VERIFY_WITH_TIMEOUT(app.databaseError(), TestWait::timeoutMs);
        QTRY_VERIFY(app.databaseError()->isVisible());
        QVERIFY2(app.databaseError()->text().startsWith(
                     QStringLiteral("Saving stopped: the database file %1 was deleted").arg(path)),
                 qPrintable(app.databaseError()->text()));
    }

    void aDatabaseFileMovedAwayWhileRunningIsShownWithWhereItWent()
    {
        const QString path = LocalDB::defaultPath();
        const QString moved = path + QStringLiteral(".moved");
        const auto removeMoved = qScopeGuard([moved] { QFile::remove(moved); });
        PavonetApp app(std::make_unique<FakeSecretStore>());
        app.start();
        QVERIFY(!app.databaseError());
        QVERIFY(QFile::rename(path, moved));
        QTRY_VERIFY_WITH_TIMEOUT(app.databaseError(), TestWait::timeoutMs);
        QTRY_VERIFY(app.databaseError()->isVisible());
        // Once the log went into the moved file.
        QTRY_COMPARE(
            app.databaseError()->text(),
            QStringLiteral("Saving stopped: the database file %1 was moved to %2 while Pavonet was running. Every "
                           "change made before the move is in the moved file. Nothing is saved from now on. Quit "
                           "Pavonet and move the file back to %1 before you start it again; without it, Pavonet "
                           "starts with an empty database.")
                .arg(path, moved));
    }

    // A start after a crash, with a log left beside the database: read in when the file is shown to be the one it
    // was written for (a window shows the check while the file is read whole); asked about when it cannot be shown,
    // before anything opens the file. A backup of the profile folder (the file with its map, taken after a quit)
    // cannot be shown to be the file of the next run's log. Kept aside, the file opens as it is and the notice says
    // where they went; applied, they are read in, and the notice says where the file as it was is kept.
    void aStartAfterACrashChecksTheDatabaseFirst_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("rows");
        QTest::newRow("backup put back: kept aside")
            << QStringLiteral("backup") << QStringLiteral("Keep Them Aside") << QStringLiteral("before");
        QTest::newRow("map lost: applied")
            << QStringLiteral("no map") << QStringLiteral("Apply Them") << QStringLiteral("before,between,after");
        QTest::newRow("touched: shown by its pages")
            << QStringLiteral("touch") << QString() << QStringLiteral("before,between,after");
    }
    void aStartAfterACrashChecksTheDatabaseFirst()
    {
        QFETCH(QString, before);
        QFETCH(QString, answer);
        QFETCH(QString, rows);
        const QString path = LocalDB::defaultPath();
        const QString backup = path + QStringLiteral(".bak");
        const auto removeFiles = [path] {
            const QFileInfo file(path);
            for (const QString& name : file.dir().entryList({ file.fileName() + QLatin1Char('*') }, QDir::Files))
                QFile::remove(file.dir().filePath(name));
        };
        removeFiles();
        const auto restore = qScopeGuard(removeFiles);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        {
            QProcess host;
            host.start(QStringLiteral(PAVONET_DB_HOST), { path });
            const auto run = [&host](const QString& line) {
                host.write(line.toUtf8() + '\n');
                while (!host.canReadLine() && host.waitForReadyRead(TestWait::timeoutMs)) { }
                return QString::fromUtf8(host.readLine()).trimmed();
            };
            QCOMPARE(run(QStringLiteral("CREATE TABLE t(x TEXT); INSERT INTO t VALUES('before');")),
                     QStringLiteral("ok"));
            if (before == u"backup") {
                host.closeWriteChannel();
                QVERIFY(host.waitForFinished(TestWait::timeoutMs));
                for (const QString& side : { QString(), QStringLiteral("-map") })
                    QCOMPARE(QProcess::execute(QStringLiteral("cp"), { path + side, backup + side }), 0);
                host.start(QStringLiteral(PAVONET_DB_HOST), { path });
            }
            QCOMPARE(run(QStringLiteral("checkpoint")), QStringLiteral("ok"));
            QCOMPARE(run(QStringLiteral("INSERT INTO t VALUES('between');")), QStringLiteral("ok"));
            QCOMPARE(run(QStringLiteral("checkpoint")), QStringLiteral("ok"));
            QCOMPARE(run(QStringLiteral("INSERT INTO t VALUES('after');")), QStringLiteral("ok"));
            host.kill();
            QVERIFY(host.waitForFinished(TestWait::timeoutMs));
        }
        if (before == u"backup") {
            for (const QString& side : { QString(), QStringLiteral("-map") })
                QCOMPARE(QProcess::execute(QStringLiteral("cp"), { backup + side, path + side }), 0);
        }
        if (before == u"no map")
            QVERIFY(QFile::remove(path + QStringLiteral("-map")));
        if (before == u"touch")
            QCOMPARE(QProcess::execute(QStringLiteral("touch"), { path }), 0);

        PavonetApp app(std::make_unique<FakeSecretStore>());
        app.start();
        QVERIFY(app.databaseCheckWindow());
        QVERIFY(!app.mainWindow());
        if (!answer.isEmpty()) {
            QTRY_VERIFY(app.databaseQuestion() && app.databaseQuestion()->isVisible());
            QVERIFY(!app.mainWindow());
            QAbstractButton* button = nullptr;
            for (QAbstractButton* candidate : app.databaseQuestion()->buttons()) {
                if (candidate->text() == answer)
                    button = candidate;
            }
            QVERIFY(button);
            button->click();
        }
        QTRY_VERIFY(app.mainWindow());
        QVERIFY(!app.databaseCheckWindow());
        QCOMPARE(app.database()->scalar(QStringLiteral("SELECT group_concat(x) FROM t;")), rows);
        QCOMPARE(app.databaseError() != nullptr, !answer.isEmpty());
        if (app.databaseError())
            QVERIFY2(
                app.databaseError()->text().contains(answer == u"Apply Them" ? u"as you chose" : u"They were kept as"),
                qPrintable(app.databaseError()->text()));
    }

    void signInAndOutSwitchLiveAndBuildAfresh()
    {
        PavonetApp app(std::make_unique<FakeSecretStore>());
        app.start();
        ContentView* content = app.mainWindow()->content();
        QVERIFY(qobject_cast<LoginWallView*>(content->currentView()));

        app.session()->setAuth(QStringLiteral("a.e30.c"), QStringLiteral("device"));
        QPointer<QWidget> firstShell = content->currentView();
        QVERIFY(qobject_cast<AppShell*>(firstShell));

        // A new session while signed in keeps the same shell.
        app.session()->setAuth(QStringLiteral("b.e30.c"), QStringLiteral("device"));
        QCOMPARE(content->currentView(), firstShell.data());

        app.session()->signOut();
        QVERIFY(qobject_cast<LoginWallView*>(content->currentView()));
        QTRY_VERIFY(firstShell.isNull());

        app.session()->setAuth(QStringLiteral("a.e30.c"), QStringLiteral("device"));
        QVERIFY(qobject_cast<AppShell*>(content->currentView()));
    }

    void settingsAddsAWhatsAppAccountAndShowsItsCode()
    {
        const QString accountsFile = AppPaths::dataFile(QStringLiteral("accounts.json"));
        QFile::remove(accountsFile);
        // The account added here must not start in the later start-up tests.
        const auto removeAccounts = qScopeGuard([&accountsFile] { QFile::remove(accountsFile); });
        FakeEngine fake;
        fake.setScriptScenario(QStringLiteral("src/main.ts"),
                               QStringLiteral("event {\"type\":\"qr\",\"qr\":\"2@from-settings\"}\n"));
        PavonetApp app(secretsWithToken(QStringLiteral("a.e30.c")));
        app.start();
        auto* shell = qobject_cast<AppShell*>(app.mainWindow()->content()->currentView());
        QVERIFY(shell);
        AppNotifications::post(NotificationName::openSettings);
        QTRY_VERIFY(shell->findChild<SettingsView*>());
        SettingsView* settings = shell->findChild<SettingsView*>();

        settings->controller()->runCardAction(ChannelCardModel::card(Channel::WhatsApp));
        QTRY_VERIFY(settings->addSheet());
        QTest::keyClicks(settings->addSheet()->nameField(), QStringLiteral("Phone"));
        QTest::keyClick(settings->addSheet()->nameField(), Qt::Key_Return);
        QTRY_VERIFY(settings->pairingSheet());
        QTRY_COMPARE(settings->pairingSheet()->qrView()->payload(), QStringLiteral("2@from-settings"));
        QCOMPARE(app.store()->accounts().constLast().slug, QStringLiteral("phone"));
    }

    void desktopAppearanceReachesTheTheme()
    {
        const auto restore = qScopeGuard([] { QorvTheme::setSystemAppearance(Appearance::Light); });
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(0x2A2A2A));
        dark.setColor(QPalette::WindowText, QColor(0xE0E0E0));
        QGuiApplication::setPalette(dark);
        PavonetApp app(std::make_unique<FakeSecretStore>());
        app.start();
        // The palette decides at once; a desktop portal, if any, answers only later.
        QCOMPARE(QorvTheme::systemAppearance(), Appearance::Dark);
    }

    void startupSequenceRunsWhenContentAppears()
    {
        PavonetApp app(std::make_unique<FakeSecretStore>());
        QVERIFY(!app.delegate()->engine());
        app.start();
        QVERIFY(QTest::qWaitForWindowExposed(app.mainWindow(), TestWait::timeoutMs));
        QCOMPARE(app.delegate()->engine(), app.engine());
        QCOMPARE(app.delegate()->calls(), app.calls());

        // Closing and reopening the window shows the content anew and runs the sequence again.
        app.delegate()->setEngine(nullptr);
        app.mainWindow()->close();
        app.showMainWindow();
        QCOMPARE(app.delegate()->engine(), app.engine());
    }

    // The connection reaches the data source, the call recorder (whose pending CRM proposals then reach the
    // approvals store) and the workspace directory, whose choice goes back to the database.
    void startupHandsTheConnectionToTheStoresThatReadIt()
    {
        PavonetApp app(std::make_unique<FakeSecretStore>());
        LocalDB* db = app.database();
        QVERIFY(db->run(QStringLiteral("INSERT INTO sync_workspace(workspace_id, workspace_name, org_id, org_name, "
                                       "is_default, updated_at) VALUES ('ws-a','Sales','org','Acme',1,1),"
                                       "('ws-b','Support','org','Acme',0,1);")));
        QVERIFY(db->run(QStringLiteral("INSERT INTO crm_update_proposal(id, workspace_id, kind, title, payload_json, "
                                       "status, created_at, updated_at) VALUES('p1', ?, 'task', 'Follow up', "
                                       "'{\"title\":\"Follow up\"}', 'pending', 1, 1);"),
                        { db->activeWorkspaceId() }));
        QVERIFY(!app.data()->local());

        app.runStartupSequence();

        QVERIFY(app.data()->local());
        QCOMPARE(app.data()->local()->db, db);
        QCOMPARE(app.calls()->db(), db);
        QCOMPARE(app.calls()->pendingProposals().size(), 1);
        app.approvals()->applyProposal(QStringLiteral("p1"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT status FROM crm_update_proposal WHERE id='p1';")),
                 std::optional<QString>(QStringLiteral("applied")));
        QCOMPARE(db->scalar(QStringLiteral("SELECT title FROM crm_task;")),
                 std::optional<QString>(QStringLiteral("Follow up")));
        QCOMPARE(app.webSync()->workspaces().size(), 2);
        QCOMPARE(app.webSync()->selectedWorkspaceId(), db->activeWorkspaceId());

        app.webSync()->selectWorkspace(QStringLiteral(" ws-b "));
        QCOMPARE(app.webSync()->selectedWorkspaceId(), db->activeWorkspaceId());
        QCOMPARE(QSettings().value(LocalDB::activeWorkspaceIdKey).toString(), db->activeWorkspaceId());
    }

    // The directory is read at start and after each sign-in, so the first sign-in shows its workspaces at once.
    void startupAndEverySignInReadTheDirectory()
    {
        ServedBase served;
        QVERIFY(served.started);
        WorkspaceServer& server = served.server;
        PavonetApp app(std::make_unique<FakeSecretStore>());

        app.runStartupSequence();
        QCOMPARE(app.webSync()->lastError(), QStringLiteral("Sign in first"));
        QVERIFY(app.sync()->attached());

        app.session()->signIn(WorkspaceServer::demoEmail, WorkspaceServer::demoPassword);
        QTRY_VERIFY(app.webSync()->lastSyncedAt().has_value());
        QCOMPARE(app.webSync()->lastError(), std::nullopt);
        QStringList ids;
        for (const WorkspaceRow& row : app.webSync()->workspaces())
            ids << row.workspaceId;
        QCOMPARE(ids, (QStringList { "ws_demo_main", "ws_demo_sales" }));
        QCOMPARE(app.webSync()->selectedWorkspaceId(), QStringLiteral("ws_demo_main"));
        QCOMPARE(server.requests(WebSync::defaultBootstrapPath).size(), 1);

        // A second run of the sequence connects the refresh once, not twice.
        app.runStartupSequence();
        QTRY_COMPARE(server.requests(WebSync::defaultBootstrapPath).size(), 2);
        app.session()->setAuth(*app.session()->token(), QStringLiteral("device"));
        QTRY_COMPARE(server.requests(WebSync::defaultBootstrapPath).size(), 3);
        QTest::qWait(100);
        QCOMPARE(server.requests(WebSync::defaultBootstrapPath).size(), 3);
    }

    // A keyring that answers after the start brings the stored session back then: the directory is read at that
    // moment, where the start's read had found no token and Settings told a signed-in user to sign in first.
    void aSessionRestoredAfterTheStartReadsTheDirectory()
    {
        ServedBase served;
        QVERIFY(served.started);
        WorkspaceServer& server = served.server;
        std::unique_ptr<FakeSecretStore> secrets = secretsWithToken(QStringLiteral("a.e30.c"));
        secrets->setAnswerLater(true);
        PavonetApp app(std::move(secrets));

        app.runStartupSequence();
        QCOMPARE(app.webSync()->lastError(), QStringLiteral("Sign in first"));
        QTRY_VERIFY(app.webSync()->lastSyncedAt().has_value());
        QCOMPARE(app.webSync()->lastError(), std::nullopt);
        QCOMPARE(server.requests(WebSync::defaultBootstrapPath).size(), 1);
    }

    // A sign-in after the calendar store exists makes the user's own attendance known: an event with only the user
    // stops counting as a meeting without a restart.
    void aSignInDuringTheRunMarksOwnAttendance()
    {
        ServedBase served;
        QVERIFY(served.started);
        QTemporaryDir calendars;
        QVERIFY(QDir().mkpath(calendars.filePath(QStringLiteral("work"))));
        QFile ics(calendars.filePath(QStringLiteral("work/focus.ics")));
        QVERIFY(ics.open(QIODevice::WriteOnly));
        const QByteArray start
            = QDateTime::currentDateTimeUtc().addSecs(7200).toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
        ics.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:focus\r\n"
                  "SUMMARY:Focus\r\nDTSTART:"
                  + start + "\r\nDURATION:PT1H\r\nATTENDEE;CN=Me:mailto:" + WorkspaceServer::demoEmail.toLatin1()
                  + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
        ics.close();
        ScopedEnvironment environment;
        environment.set("PAVONET_CALENDARS_DIR", calendars.path().toLocal8Bit());
        PavonetApp app(std::make_unique<FakeSecretStore>());

        CalendarStore* calendar = app.calendar();
        calendar->bootstrap(app.database());
        QTRY_COMPARE(calendar->events().size(), 1);
        QVERIFY(!calendar->events().constFirst().attendeeDetails.constFirst().currentUser);
        QVERIFY(calendar->events().constFirst().isMeetingCandidate());

        app.session()->signIn(WorkspaceServer::demoEmail, WorkspaceServer::demoPassword);
        QTRY_VERIFY(!calendar->events().isEmpty()
                    && calendar->events().constFirst().attendeeDetails.constFirst().currentUser);
        QVERIFY(!calendar->events().constFirst().isMeetingCandidate());
    }

    // From a fresh start: the wall's password form signs in, the shell appears, and its account menu lists the
    // directory's workspaces.
    void wallSignsInAndShellListsTheDirectory()
    {
        ServedBase served;
        QVERIFY(served.started);
        PavonetApp app(std::make_unique<FakeSecretStore>());
        app.start();
        ContentView* content = app.mainWindow()->content();
        QVERIFY(qobject_cast<LoginWallView*>(content->currentView()));

        QTest::keyClicks(content->currentView()->findChild<QLineEdit*>("email"), WorkspaceServer::demoEmail);
        auto* password = content->currentView()->findChild<QLineEdit*>("password");
        QTest::keyClicks(password, WorkspaceServer::demoPassword);
        QTest::keyClick(password, Qt::Key_Return);

        QTRY_VERIFY(content->showsShell());
        QTRY_VERIFY(app.webSync()->lastSyncedAt().has_value());
        auto* bar = content->currentView()->findChild<TopHubBar*>();
        QVERIFY(bar);
        const QList<QAction*> entries = bar->accountMenu()->actions();
        QCOMPARE(entries.first()->text(), QStringLiteral("Demo User \u00B7 workspace ws_demo_\u2026"));
        QMenu* workspaces = nullptr;
        for (QAction* entry : entries) {
            if (entry->menu())
                workspaces = entry->menu();
        }
        QVERIFY(workspaces);
        emit workspaces->aboutToShow();
        QStringList names;
        for (const QAction* entry : workspaces->actions())
            names << entry->text();
        QCOMPARE(names, (QStringList { "Demo Org \u00B7 Main", "Demo Org \u00B7 Sales" }));
    }

    // Dictation: its defaults are written, and a recording a failed dictation of an earlier run left is removed.
    void startupPreparesDictationAndRemovesOldRecordings()
    {
        const QString folder = DictationAnywhere::defaultFolder();
        QVERIFY(QDir().mkpath(folder));
        const QString leftover = folder + QStringLiteral("/pavonet-dictation-OLD.m4a");
        QFile file(leftover);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        PavonetApp app(std::make_unique<FakeSecretStore>());
        app.runStartupSequence();
        QVERIFY(!QFile::exists(leftover));
        QCOMPARE(QSettings().value(DictationAnywhere::enabledKey), QVariant(true));
        QVERIFY(app.speech()->models());
    }

    // The calendar is bootstrapped over the connection and the auto-recorder attached to all three, with the
    // workspace's rule created switched off.
    void startupAttachesTheCalendarAndTheAutoRecorder()
    {
        PavonetApp app(std::make_unique<FakeSecretStore>());
        QCOMPARE(app.autoRecorder()->statusText(), QStringLiteral("Auto-record is off."));
        app.runStartupSequence();
        LocalDB* db = app.database();
        QCOMPARE(db->scalar(QStringLiteral("SELECT enabled FROM call_recording_rule WHERE id='calendar-default';")),
                 std::optional<QString>(QStringLiteral("0")));
        app.autoRecorder()->setEnabled(true);
        // Attached: the store is no longer waiting; without a calendar folder there is no access yet.
        QCOMPARE(app.autoRecorder()->statusText(),
                 QStringLiteral("Connect Calendar before auto-record can watch meetings."));
        QCOMPARE(app.calendar()->access(), CalendarStore::Access::Unknown);
    }

    void startupStartsOneMcpServerAndTheAutoStartEnginesOnceHoweverOftenItRuns()
    {
        FakeEngine fake;
        QTemporaryDir dir;
        // Engines and the MCP server share one runtime; this launcher hands the MCP script to the fake MCP server.
        const QString runtime = dir.filePath(QStringLiteral("runtime"));
        QFile launcher(runtime);
        QVERIFY(launcher.open(QIODevice::WriteOnly));
        launcher.write(
            QStringLiteral("#!/bin/sh\nfor last; do :; done\n"
                           "case \"$last\" in *qorv-mcp.ts) exec '%1' \"$@\";; esac\n"
                           "exec '%2' \"$@\"\n")
                .arg(QCoreApplication::applicationDirPath() + QStringLiteral("/fake_mcp"), FakeEngine::program())
                .toUtf8());
        launcher.close();
        QVERIFY(launcher.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const quint16 port = freePort();
        QVERIFY(port != 0);
        ScopedEnvironment env;
        env.set("PAVONET_NODE", QFile::encodeName(runtime));
        env.set(McpServerProcess::portVariable, QByteArray::number(port));
        env.set("FAKE_MCP_RECORD", QFile::encodeName(dir.filePath(QStringLiteral("mcp.jsonl"))));

        const QString accountsFile = AppPaths::dataFile(QStringLiteral("accounts.json"));
        QStringList expected;
        {
            AccountStore accounts(accountsFile);
            const auto add = [&](const QString& name, Channel channel, bool autoStart, std::optional<bool> paused) {
                Account account = accounts.add(name, channel);
                account.autoStart = autoStart;
                account.paused = paused;
                accounts.update(account);
                return account.slug;
            };
            expected << add(QStringLiteral("Phone"), Channel::WhatsApp, true, std::nullopt);
            add(QStringLiteral("Bot"), Channel::Telegram, true, std::nullopt);
            add(QStringLiteral("Resting"), Channel::WhatsApp, true, true);
            add(QStringLiteral("Manual"), Channel::WhatsApp, false, std::nullopt);
            expected << add(QStringLiteral("Work"), Channel::WhatsApp, true, false);
            expected.sort();
        }

        {
            PavonetApp app(std::make_unique<FakeSecretStore>());
            EngineManager* engine = app.engine();
            const auto engines = [engine] { return engine->findChildren<EngineProcess*>().size(); };

            // The second run comes while the server and the engines are still starting, the third once they run.
            app.runStartupSequence();
            app.runStartupSequence();
            QCOMPARE(engines(), 2);
            QTRY_VERIFY(engine->mcpRunning());
            QCOMPARE(engine->mcpPort(), int(port));
            QTRY_COMPARE(fake.launches().size(), 2);
            app.runStartupSequence();
            QVERIFY(!engine->mcpStarting());
            QCOMPARE(engines(), 2);

            // The engines record their launches as they come up, in no fixed order; the order of the starts is
            // AutoStart's.
            QStringList started;
            for (const QJsonObject& launch : fake.launches())
                started << launch.value(QLatin1String("env"))
                               .toObject()
                               .value(QLatin1String("WHATSAPP_ACCOUNT_NAME"))
                               .toString();
            started.sort();
            QCOMPARE(started, expected);
            const auto mcpStarts = [&dir] {
                QFile record(dir.filePath(QStringLiteral("mcp.jsonl")));
                return record.open(QIODevice::ReadOnly) ? record.readAll().count('\n') : 0;
            };
            QTRY_COMPARE(mcpStarts(), 1);

            // Stopped by the user, an account stays stopped when the window appears again, until started by hand.
            const QList<Account> all = app.store()->accounts();
            const Account phone = *std::find_if(all.cbegin(), all.cend(),
                                                [](const Account& a) { return a.name == QLatin1String("Phone"); });
            engine->stop(phone);
            app.runStartupSequence();
            QVERIFY(!engine->isRunning(phone));
            engine->start(phone);
            QVERIFY(engine->isRunning(phone));

            engine->stopAll();
        }
        QVERIFY(QFile::remove(accountsFile));
    }
};

PAVONET_TEST_CLASS(TestPavonetApp)
} // namespace TestPavonetAppFile
#include "TestPavonetApp.moc"
