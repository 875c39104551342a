#include "EveryScreen.h"

#include "TestWait.h"
#include "app/AppShell.h"
#include "app/ContentView.h"
#include "app/MainWindow.h"
#include "app/PavonetApp.h"
#include "app/ShellController.h"
#include "base/AppNotifications.h"
#include "base/AppPaths.h"
#include "db/ContactQueries.h"
#include "db/LocalDB.h"
#include "doubles/FakeEngine.h"
#include "doubles/FakeSecretStore.h"
#include "engines/AccountStore.h"
#include "engines/Keychain.h"
#include "engines/McpServerProcess.h"
#include "menubar/MenuBarExtra.h"
#include "menubar/MenuBarPanelState.h"
#include "menubar/MenuTab.h"
#include "menubar/PavonetMenuBarView.h"
#include "settings/SettingsController.h"
#include "settings/SettingsView.h"
#include "web/SessionStore.h"
#include "web/WebApi.h"

#include <QFile>
#include <QScopeGuard>
#include <QSettings>
#include <QTcpServer>
#include <QtTest>

namespace EveryScreen {
namespace {
quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
}

void walkApp(PavonetApp& app, const std::function<void(const QString&, QWidget*)>& look)
{
    app.start();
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
    const QString accountsFile = AppPaths::dataFile(QStringLiteral("accounts.json"));
    const auto removeAccounts = qScopeGuard([&accountsFile] { QFile::remove(accountsFile); });
    auto secrets = std::make_unique<FakeSecretStore>();
    secrets->seed(Keychain::service, SessionStore::tokenAccount, QStringLiteral("a.e30.c"));
    PavonetApp app(std::move(secrets));
    app.store()->add(QStringLiteral("Phone"), Channel::WhatsApp);
    QVERIFY(ContactQueries(*app.database())
                .ensureConversation(QStringLiteral("WHATSAPP"), QStringLiteral("phone"),
                                    QStringLiteral("15550001111@s.whatsapp.net"), QStringLiteral("Ana"))
                .ok());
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
