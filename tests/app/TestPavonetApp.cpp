#include "TestRegistry.h"

#include "AI/CallRecorder.h"
#include "app/AppDelegate.h"
#include "app/AppShell.h"
#include "app/ContentView.h"
#include "app/MainWindow.h"
#include "app/PavonetApp.h"
#include "doubles/FakeSecretStore.h"
#include "engines/Keychain.h"
#include "web/LoginWallView.h"
#include "web/SessionStore.h"

#include <QtTest>

namespace {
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
        QCOMPARE(label.calendar, main.calendar);
        QCOMPARE(label.engine, main.engine);
        QCOMPARE(label.resources, main.resources);
        QCOMPARE(label.calls, main.calls);
        QCOMPARE(label.autoRecorder, main.autoRecorder);

        QCOMPARE(app.engine(), main.engine);
        QCOMPARE(app.approvals(), panel.approvals);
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

    void startupSequenceRunsWhenContentAppears()
    {
        PavonetApp app(std::make_unique<FakeSecretStore>());
        QVERIFY(!app.delegate()->engine());
        app.start();
        QVERIFY(QTest::qWaitForWindowExposed(app.mainWindow()));
        QCOMPARE(app.delegate()->engine(), app.engine());
        QCOMPARE(app.delegate()->calls(), app.calls());

        // Closing and reopening the window shows the content anew and runs the sequence again.
        app.delegate()->setEngine(nullptr);
        app.mainWindow()->close();
        app.showMainWindow();
        QCOMPARE(app.delegate()->engine(), app.engine());
    }
};

PAVONET_TEST_CLASS(TestPavonetApp)
#include "TestPavonetApp.moc"
