#include "EveryScreen.h"

#include "TestWait.h"
#include "app/AppShell.h"
#include "app/ContentView.h"
#include "app/MainWindow.h"
#include "app/PavonetApp.h"
#include "app/ShellController.h"
#include "base/AppNotifications.h"
#include "base/AppPaths.h"
#include "db/LocalDB.h"
#include "db/OpsQueries.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "dev/workspace/DevWorkspaceView.h"
#include "doubles/FakeEngine.h"
#include "doubles/FakeSecretStore.h"
#include "engines/Keychain.h"
#include "engines/McpServerProcess.h"
#include "hub/JexHub.h"
#include "hub/JexHubController.h"
#include "menubar/MenuBarExtra.h"
#include "menubar/MenuBarPanelState.h"
#include "menubar/MenuTab.h"
#include "menubar/PavonetMenuBarView.h"
#include "platform/VdirCalendarBackend.h"
#include "settings/SettingsController.h"
#include "settings/SettingsView.h"
#include "web/SessionStore.h"
#include "web/WebApi.h"
#include "work/create/NewWorkContext.h"
#include "work/ops/OpsHub.h"
#include "work/ops/OpsHubController.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace EveryScreen {
namespace {
quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
}

// The demo's data, stored by the program that fills the demo's profile. Its engine scenarios go to a folder of their
// own, so that no engine brings a message while a screen is looked at.
void seedDemoData(const QString& scenarios)
{
    QProcess seed;
    seed.start(QCoreApplication::applicationDirPath() + QStringLiteral("/demo_seed"),
               { AppPaths::dataFolder(), scenarios });
    QVERIFY2(seed.waitForFinished(TestWait::timeoutMs) && seed.exitStatus() == QProcess::NormalExit
                 && seed.exitCode() == 0,
             qPrintable(seed.errorString() + QLatin1Char(' ') + QString::fromLocal8Bit(seed.readAllStandardError())));
}

// Today's meeting in a calendar folder, as the demo's script writes one beside the data.
void addMeeting()
{
    const QString folder = VdirCalendarBackend::defaultFolder() + QStringLiteral("/Work");
    QVERIFY(QDir().mkpath(folder));
    QFile ics(folder + QStringLiteral("/standup.ics"));
    QVERIFY(ics.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(3600);
    const auto utc = [](const QDateTime& at) { return at.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")); };
    ics.write(QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Pavonet tests//EN\r\nBEGIN:VEVENT\r\n"
                             "UID:standup@pavonet.test\r\nDTSTAMP:%1\r\nDTSTART:%2\r\nDTEND:%3\r\n"
                             "SUMMARY:Team stand-up\r\nLOCATION:https://meet.example.com/standup\r\n"
                             "ATTENDEE;CN=Ana Silva:mailto:ana@example.com\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
                  .arg(utc(QDateTime::currentDateTimeUtc()), utc(start), utc(start.addSecs(1800)))
                  .toUtf8());
}

// What the demo leaves to the user to make: a process of Ops and a project of DEV.
void addProcessAndProject(LocalDB& db)
{
    const WorkContextDraft process { QStringLiteral("ops"),
                                     QStringLiteral("vendor-onboarding"),
                                     QStringLiteral("process"),
                                     QStringLiteral("Vendor onboarding"),
                                     QStringLiteral("Collect the tax form and set up the first payment"),
                                     QStringLiteral("me"),
                                     QString() };
    const Result<QString> saved = NewWorkContext::save(db, process, QStringLiteral("process"));
    QVERIFY2(saved.ok(), qPrintable(saved.error()));
    const Result<QString> project = OpsQueries(db).upsertOpsProject(
        std::nullopt, QStringLiteral("website"), QStringLiteral("Website"), QStringLiteral("Ship the new landing page"),
        QStringLiteral("active"), 3, QStringLiteral("Qorv"), QString(), QString(), QStringLiteral("mac"));
    QVERIFY2(project.ok(), qPrintable(project.error()));
}

template<typename Screen> Screen* shown(AppShell* shell)
{
    QWidget* screen = shell->currentScreen();
    auto* own = qobject_cast<Screen*>(screen);
    return own ? own : screen->findChild<Screen*>();
}

// Each module of a hub's rail after the first, which the hub shows on its own; the hub is left on its first again.
template<typename Hub>
void walkModules(Hub* hub, QWidget* (Hub::*screen)() const, const QString& area, QWidget* window,
                 const std::function<void(const QString&, QWidget*)>& look)
{
    QVERIFY(hub);
    const auto& modules = std::remove_pointer_t<decltype(hub->controller())>::modules();
    for (qsizetype i = 1; i < modules.size(); ++i) {
        hub->controller()->setModule(modules.at(i).id);
        QTRY_VERIFY((hub->*screen)() && (hub->*screen)()->isVisible());
        look(area + QLatin1Char(' ') + modules.at(i).name, window);
    }
    hub->controller()->setModule(modules.constFirst().id);
}

// The modules and tabs of the area shown, each in turn after the first, which the area shows on its own; the area is
// left on its first one again.
void walkParts(AppShell* shell, NavItem area, QWidget* window,
               const std::function<void(const QString&, QWidget*)>& look)
{
    if (area == NavItem::Jex) {
        walkModules(shown<JexHub>(shell), &JexHub::moduleScreen, navItemTitle(area), window, look);
    } else if (area == NavItem::Ops) {
        walkModules(shown<OpsHub>(shell), &OpsHub::currentScreen, navItemTitle(area), window, look);
    } else if (area == NavItem::Dev) {
        DevWorkspaceView* view = shown<DevWorkspaceView>(shell);
        QVERIFY(view);
        DevWorkspaceController* controller = view->controller();
        for (const DevWorkspaceTab tab : allDevWorkspaceTabs().mid(1)) {
            controller->setWorkspaceTab(tab);
            QCoreApplication::processEvents();
            look(QStringLiteral("DEV ") + devWorkspaceTabRawValue(tab), window);
        }
        controller->setWorkspaceTab(allDevWorkspaceTabs().constFirst());
        for (const DevInspectorTab tab : allDevInspectorTabs().mid(1)) {
            controller->setInspectorTab(tab);
            QCoreApplication::processEvents();
            look(QStringLiteral("DEV inspector ") + devInspectorTabRawValue(tab), window);
        }
        controller->setInspectorTab(allDevInspectorTabs().constFirst());
    }
}

void walkApp(PavonetApp& app, const std::function<void(const QString&, QWidget*)>& look)
{
    app.start();
    addProcessAndProject(*app.database());
    if (QTest::currentTestFailed())
        return;
    MainWindow* window = app.mainWindow();
    window->resize(1280, 800);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window, TestWait::timeoutMs));
    auto* shell = qobject_cast<AppShell*>(window->content()->currentView());
    QVERIFY(shell);

    for (const NavItem area : allNavItems()) {
        shell->controller()->selectArea(area);
        QTRY_VERIFY(shell->controller()->nav() == area && shell->currentScreen() && shell->currentScreen()->isVisible()
                    && shell->shownArea() == area);
        look(navItemTitle(area), window);
        walkParts(shell, area, window, look);
        if (QTest::currentTestFailed())
            return;
    }
    AppNotifications::post(NotificationName::openSettings);
    QTRY_VERIFY(shell->findChild<SettingsView*>());
    for (const SettingsSection section : allSettingsSections()) {
        shell->findChild<SettingsView*>()->controller()->setSelectedSection(section);
        QCoreApplication::processEvents();
        look(QStringLiteral("Settings ") + settingsSectionInfo(section).title, window);
    }

    QWidget* panel = app.menuBarExtra()->panel();
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel, TestWait::timeoutMs));
    auto* tray = panel->findChild<PavonetMenuBarView*>();
    QVERIFY(tray);
    for (const MenuTab tab : allMenuTabs()) {
        tray->state().setTab(tab);
        QCoreApplication::processEvents();
        look(QStringLiteral("Tray ") + menuTabTitle(tab), panel);
    }
}
} // namespace
} // namespace EveryScreen

void EveryScreen::useFreePorts()
{
    qputenv(McpServerProcess::portVariable, QByteArray::number(freePort()));
    QSettings().setValue(WebApi::baseUrlKey, QStringLiteral("http://127.0.0.1:%1").arg(freePort()));
}

void EveryScreen::walk(const std::function<void(const QString&, QWidget*)>& look)
{
    FakeEngine fake;
    // Each walk starts on the areas' first modules and on a profile of its own.
    QSettings().remove(JexHubController::moduleKey);
    QSettings().remove(OpsHubController::moduleKey);
    const auto removeProfile = qScopeGuard([] {
        QDir data(AppPaths::dataFolder());
        for (const QString& name :
             data.entryList({ QStringLiteral("accounts.json*"), QStringLiteral("qorvlocal.db*") }, QDir::Files))
            data.remove(name);
        QDir(VdirCalendarBackend::defaultFolder()).removeRecursively();
    });
    QTemporaryDir scenarios;
    seedDemoData(scenarios.path());
    addMeeting();
    if (QTest::currentTestFailed())
        return;
    auto secrets = std::make_unique<FakeSecretStore>();
    secrets->seed(Keychain::service, SessionStore::tokenAccount, QStringLiteral("a.e30.c"));
    PavonetApp app(std::move(secrets));
    walkApp(app, look);
}

QString EveryScreen::pathOf(QObject* object)
{
    QStringList parts;
    for (QObject* at = object; at && parts.size() < 5; at = at->parent())
        parts.prepend(at->objectName().isEmpty() ? QString::fromLatin1(at->metaObject()->className())
                                                 : at->objectName());
    return parts.join(QStringLiteral(" > "));
}
