#include "TestRegistry.h"

#include "app/ShellController.h"
#include "base/AppNotifications.h"

#include <QSettings>
#include <QtTest>

class TestShellController final : public QObject
{
    Q_OBJECT

private slots:
    void init() { QSettings().clear(); }

    void storedAreaDecidesTheFirstArea_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<NavItem>("expected");
        QTest::newRow("nothing stored") << QVariant() << NavItem::Inbox;
        QTest::newRow("gtm") << QVariant(QStringLiteral("gtm")) << NavItem::Gtm;
        QTest::newRow("dev") << QVariant(QStringLiteral("dev")) << NavItem::Dev;
        QTest::newRow("other letter case") << QVariant(QStringLiteral("Gtm")) << NavItem::Inbox;
        QTest::newRow("no area") << QVariant(QStringLiteral("settings")) << NavItem::Inbox;
        QTest::newRow("empty") << QVariant(QString()) << NavItem::Inbox;
    }
    void storedAreaDecidesTheFirstArea()
    {
        QFETCH(QVariant, stored);
        QFETCH(NavItem, expected);
        if (stored.isValid())
            QSettings().setValue(ShellController::selectedNavKey, stored);
        ShellController shell;
        QCOMPARE(shell.nav(), expected);
        QVERIFY(!shell.settings());
    }

    void selectedAreaSurvivesRestart()
    {
        {
            ShellController shell;
            shell.selectArea(NavItem::Gtm);
            QCOMPARE(QSettings().value(ShellController::selectedNavKey).toString(), QStringLiteral("gtm"));
        }
        ShellController next;
        QCOMPARE(next.nav(), NavItem::Gtm);
    }

    void initialAreaIsNotWrittenBack()
    {
        ShellController shell;
        QVERIFY(!QSettings().contains(ShellController::selectedNavKey));
    }

    void openSettingsKeepsInboxBehindIt()
    {
        ShellController shell;
        shell.selectArea(NavItem::Ops);
        AppNotifications::post(NotificationName::openSettings);
        QVERIFY(shell.settings());
        QCOMPARE(shell.nav(), NavItem::Inbox);
        QCOMPARE(QSettings().value(ShellController::selectedNavKey).toString(), QStringLiteral("inbox"));
        shell.toggleSettings();
        QVERIFY(!shell.settings());
        QCOMPARE(shell.nav(), NavItem::Inbox);
    }

    void openConversationClosesSettings()
    {
        ShellController shell;
        shell.selectArea(NavItem::Cx);
        shell.openSettings();
        AppNotifications::post(NotificationName::openConversation, QStringLiteral("contact-1"));
        QVERIFY(!shell.settings());
        QCOMPARE(shell.nav(), NavItem::Inbox);
    }

    void openWorkConsoleNamesTheArea_data()
    {
        QTest::addColumn<QVariant>("object");
        QTest::addColumn<NavItem>("expected");
        QTest::newRow("cx") << QVariant(QStringLiteral("cx")) << NavItem::Cx;
        QTest::newRow("ops") << QVariant(QStringLiteral("ops")) << NavItem::Ops;
        QTest::newRow("no object") << QVariant() << NavItem::Dev;
        QTest::newRow("not a string") << QVariant(42) << NavItem::Dev;
        QTest::newRow("names no area") << QVariant(QStringLiteral("finance")) << NavItem::Dev;
        QTest::newRow("other letter case") << QVariant(QStringLiteral("CX")) << NavItem::Dev;
    }
    void openWorkConsoleNamesTheArea()
    {
        QFETCH(QVariant, object);
        QFETCH(NavItem, expected);
        ShellController shell;
        shell.selectArea(NavItem::Jex);
        shell.openSettings();
        AppNotifications::post(NotificationName::openWorkConsole, object);
        QCOMPARE(shell.nav(), expected);
        QVERIFY(!shell.settings());
    }

    void tabOfShownAreaClosesSettings()
    {
        ShellController shell;
        shell.selectArea(NavItem::Ops);
        shell.openSettings();
        shell.openSettings();
        QVERIFY(shell.settings());
        QSignalSpy navSpy(&shell, &ShellController::navChanged);
        shell.selectArea(NavItem::Ops);
        QVERIFY(!shell.settings());
        QCOMPARE(shell.nav(), NavItem::Ops);
        QCOMPARE(navSpy.count(), 0);
    }
};

PAVONET_TEST_CLASS(TestShellController)
#include "TestShellController.moc"
