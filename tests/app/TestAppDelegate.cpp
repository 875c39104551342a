#include "TestRegistry.h"

#include "app/AppDelegate.h"

#include <QWidget>
#include <QtTest>

class TestAppDelegate final : public QObject
{
    Q_OBJECT

private slots:
    void launchSizing_data()
    {
        QTest::addColumn<QSize>("start");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("too small both ways") << QSize(1000, 640) << QSize(1320, 820);
        QTest::newRow("too low") << QSize(1200, 650) << QSize(1320, 820);
        QTest::newRow("too narrow") << QSize(1099, 900) << QSize(1320, 820);
        QTest::newRow("exactly large enough") << QSize(1100, 700) << QSize(1100, 700);
        QTest::newRow("larger") << QSize(1500, 1000) << QSize(1500, 1000);
    }
    void launchSizing()
    {
        QFETCH(QSize, start);
        QFETCH(QSize, expected);
        QWidget window;
        window.resize(start);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching(&window);
        QCOMPARE(window.size(), expected);
        QCOMPARE(window.minimumSize(), QSize(1040, 660));
    }

    // Without the main window, no other window (here the active one) is sized in its place.
    void launchSizingWithoutWindowDoesNothing()
    {
        QWidget other;
        other.resize(640, 480);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        other.activateWindow();
        const QSize minimum = other.minimumSize();
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching(nullptr);
        QCOMPARE(other.size(), QSize(640, 480));
        QCOMPARE(other.minimumSize(), minimum);
    }

    void lastWindowClosedQuitsOnlyWithoutTray()
    {
        QVERIFY(!AppDelegate::applicationShouldTerminateAfterLastWindowClosed(true));
        QVERIFY(AppDelegate::applicationShouldTerminateAfterLastWindowClosed(false));
    }
};

PAVONET_TEST_CLASS(TestAppDelegate)
#include "TestAppDelegate.moc"
