#include "TestRegistry.h"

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
#include "ui/AccessibleNames.h"
#include "web/SessionStore.h"
#include "web/WebApi.h"

#include <QAccessible>
#include <QFile>
#include <QScopeGuard>
#include <QSettings>
#include <QTcpServer>
#include <QtTest>

namespace TestScreenAccessibilityFile {
namespace {
// What a screen reader lists as a control a user works with (the roles the a11y-tree tool checks).
bool isControl(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::PageTab:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::Link:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
        return true;
    default:
        return false;
    }
}

// Where a control sits, for the failure message: the object names (else class names) of it and its parents.
QString pathOf(QObject* object)
{
    QStringList parts;
    for (QObject* at = object; at && parts.size() < 5; at = at->parent())
        parts.prepend(at->objectName().isEmpty() ? QString::fromLatin1(at->metaObject()->className())
                                                 : at->objectName());
    return parts.join(QStringLiteral(" > "));
}

// Every shown control under `root` that a screen reader cannot name or a keyboard cannot reach.
QStringList faults(QWidget* root)
{
    QStringList found;
    QList<QAccessibleInterface*> pending { QAccessible::queryAccessibleInterface(root) };
    while (!pending.isEmpty()) {
        QAccessibleInterface* node = pending.takeLast();
        if (!node || !node->isValid() || node->state().invisible)
            continue;
        auto* widget = qobject_cast<QWidget*>(node->object());
        if (widget && !widget->isVisible())
            continue;
        if (isControl(node->role()) && widget) {
            QStringList why;
            if (node->text(QAccessible::Name).trimmed().isEmpty())
                why << QStringLiteral("no name");
            if (!node->state().focusable)
                why << QStringLiteral("no focus");
            if (!why.isEmpty())
                found << why.join(QStringLiteral(", ")) + QStringLiteral(": ") + pathOf(widget);
        }
        for (int i = 0; i < node->childCount(); ++i)
            pending << node->child(i);
    }
    return found;
}

quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
}
} // namespace

// Walks the accessibility tree of each main screen, signed in with one account and one conversation, and of each tab
// of the tray panel: every control shown has a name and takes the keyboard focus.
class TestScreenAccessibility final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv(McpServerProcess::portVariable, QByteArray::number(freePort()));
        QSettings().setValue(WebApi::baseUrlKey, QStringLiteral("http://127.0.0.1:%1").arg(freePort()));
        AccessibleNames::install();
    }

    void everyShownControlIsNamedAndFocusable()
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
        app.start();
        MainWindow* window = app.mainWindow();
        window->resize(1280, 800);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window, TestWait::timeoutMs));
        auto* shell = qobject_cast<AppShell*>(window->content()->currentView());
        QVERIFY(shell);

        QStringList all;
        const auto look = [&all](const QString& screen, QWidget* root) {
            // Lists and panes fill in from reads on workers; give them their turn first.
            QTest::qWait(400);
            for (const QString& fault : faults(root))
                all << screen + QStringLiteral(": ") + fault;
        };
        for (const NavItem area : allNavItems()) {
            shell->controller()->selectArea(area);
            QTRY_COMPARE(shell->controller()->nav(), area);
            QTRY_VERIFY(shell->currentScreen() && shell->currentScreen()->isVisible());
            look(navItemTitle(area), window);
        }
        AppNotifications::post(NotificationName::openSettings);
        QTRY_VERIFY(shell->findChild<SettingsView*>());
        for (const SettingsSection section : allSettingsSections()) {
            shell->findChild<SettingsView*>()->controller()->setSelectedSection(section);
            look(QStringLiteral("Settings ") + settingsSectionInfo(section).title, window);
        }

        QWidget* panel = app.menuBarExtra()->panel();
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel, TestWait::timeoutMs));
        auto* tray = panel->findChild<PavonetMenuBarView*>();
        QVERIFY(tray);
        for (const MenuTab tab : allMenuTabs()) {
            tray->state().setTab(tab);
            look(QStringLiteral("Tray ") + menuTabTitle(tab), panel);
        }
        QVERIFY2(all.isEmpty(), qPrintable(QStringLiteral("\n") + all.join(QLatin1Char('\n'))));
    }
};

PAVONET_TEST_CLASS(TestScreenAccessibility)
} // namespace TestScreenAccessibilityFile
#include "TestScreenAccessibility.moc"
