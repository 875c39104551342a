#include "TestRegistry.h"

#include "app/AppShell.h"
#include "app/ShellController.h"
#include "base/AppNotifications.h"
#include "base/Scheduler.h"
#include "db/LocalDB.h"
#include "doubles/FakeSecretStore.h"
#include "engines/EngineManager.h"
#include "engines/Keychain.h"
#include "web/SessionStore.h"
#include "web/WebSync.h"

#include <QLabel>
#include <QSettings>
#include <QtTest>

namespace {
// A shell whose screens are labels named after what they show, counting how many were built.
struct Shell
{
    FakeSecretStore secrets;
    Keychain keychain { secrets };
    SessionStore session { keychain };
    LocalDB db;
    EngineManager engine { db, keychain, Scheduler::system() };
    WebSync webSync;
    QStringList built;
    std::unique_ptr<AppShell> shell;

    Shell()
    {
        MainWindowStores stores {};
        stores.engine = &engine;
        stores.session = &session;
        stores.webSync = &webSync;
        ShellScreens screens;
        screens.area
            = [this](NavItem area, QWidget* parent) -> QWidget* { return make(navItemRawValue(area), parent); };
        screens.settings = [this](QWidget* parent) -> QWidget* { return make(QStringLiteral("settings"), parent); };
        shell = std::make_unique<AppShell>(stores, screens);
    }

    QWidget* make(const QString& name, QWidget* parent)
    {
        built << name;
        auto* label = new QLabel(name, parent);
        label->setObjectName(name);
        return label;
    }

    QString shown() const { return shell->currentScreen()->objectName(); }
};
} // namespace

class TestAppShell final : public QObject
{
    Q_OBJECT

private slots:
    void init() { QSettings().clear(); }

    void showsTheStoredAreaFirst()
    {
        QSettings().setValue(ShellController::selectedNavKey, QStringLiteral("ops"));
        Shell s;
        QCOMPARE(s.shown(), QStringLiteral("ops"));
        QCOMPARE(s.built, QStringList { "ops" });
    }

    void eachSwitchBuildsTheScreenAfresh()
    {
        Shell s;
        QPointer<QWidget> inbox = s.shell->currentScreen();
        s.shell->controller()->selectArea(NavItem::Gtm);
        QTRY_COMPARE(s.shown(), QStringLiteral("gtm"));
        QTRY_VERIFY(inbox.isNull());
        s.shell->controller()->selectArea(NavItem::Inbox);
        QTRY_COMPARE(s.shown(), QStringLiteral("inbox"));
        QCOMPARE(s.built, (QStringList { "inbox", "gtm", "inbox" }));
    }

    void openSettingsBuildsOnlyTheSettingsScreen()
    {
        Shell s;
        s.shell->controller()->selectArea(NavItem::Ops);
        QTRY_COMPARE(s.shown(), QStringLiteral("ops"));
        AppNotifications::post(NotificationName::openSettings);
        QTRY_COMPARE(s.shown(), QStringLiteral("settings"));
        QCOMPARE(s.built, (QStringList { "inbox", "ops", "settings" }));

        // Closing Settings with the gear shows the inbox behind it.
        s.shell->controller()->toggleSettings();
        QTRY_COMPARE(s.shown(), QStringLiteral("inbox"));
    }

    void changingAreaBehindSettingsKeepsSettings()
    {
        Shell s;
        s.shell->controller()->openSettings();
        QTRY_COMPARE(s.shown(), QStringLiteral("settings"));
        AppNotifications::post(NotificationName::openConversation);
        QTRY_COMPARE(s.shown(), QStringLiteral("inbox"));
        QCOMPARE(s.built, (QStringList { "inbox", "settings", "inbox" }));
    }
};

PAVONET_TEST_CLASS(TestAppShell)
#include "TestAppShell.moc"
