#include "TestRegistry.h"

#include "app/AppDelegate.h"

#include <QScreen>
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
        const QRect desktop(0, 0, 1920, 1080);
        const QRect geometry = AppDelegate::launchGeometry(QRect(QPoint(100, 50), start), {}, desktop);
        QCOMPARE(geometry.size(), expected);
        QVERIFY(desktop.contains(geometry));
        if (expected != start)
            QCOMPARE(geometry.center(), desktop.center());
        else
            QCOMPARE(geometry.topLeft(), QPoint(100, 50));
    }

    // A small screen shows the whole window with its frame: the launch size is cut to the free area, and a window
    // standing out is moved in, keeping its top left corner on the screen first.
    void launchGeometryStaysOnTheScreen_data()
    {
        QTest::addColumn<QRect>("current");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("launch size on 1280x800")
            << QRect(0, 0, 1000, 640) << QMargins() << QRect(0, 0, 1280, 800) << QRect(0, 0, 1280, 800);
        QTest::newRow("under a top panel, with a frame")
            << QRect(0, 0, 1000, 640) << QMargins(2, 30, 2, 2) << QRect(0, 28, 1280, 772) << QRect(2, 58, 1276, 740);
        QTest::newRow("second screen on the right")
            << QRect(1500, 0, 1000, 640) << QMargins() << QRect(1440, 0, 1280, 800) << QRect(1440, 0, 1280, 800);
        QTest::newRow("large window off the top left")
            << QRect(-20, -10, 1200, 760) << QMargins() << QRect(0, 0, 1280, 800) << QRect(0, 0, 1200, 760);
        QTest::newRow("large window off the bottom right")
            << QRect(400, 300, 1200, 760) << QMargins() << QRect(0, 0, 1280, 800) << QRect(80, 40, 1200, 760);
        QTest::newRow("larger than the screen")
            << QRect(0, 0, 1600, 1000) << QMargins() << QRect(0, 0, 1280, 800) << QRect(0, 0, 1280, 800);
    }
    void launchGeometryStaysOnTheScreen()
    {
        QFETCH(QRect, current);
        QFETCH(QMargins, frame);
        QFETCH(QRect, available);
        QFETCH(QRect, expected);
        QCOMPARE(AppDelegate::launchGeometry(current, frame, available), expected);
    }

    void launchedWindowFitsItsScreen()
    {
        QWidget window;
        window.resize(1000, 640);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, TestWait::timeoutMs));
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching(&window);
        const QRect available = window.screen()->availableGeometry();
        QVERIFY2(available.contains(window.frameGeometry()), "the window stands out of its screen");
        const QSize room = available.size() - (window.frameGeometry().size() - window.size());
        QCOMPARE(window.size(), QSize(1320, 820).boundedTo(room));
        QCOMPARE(window.minimumSize(), QSize(1040, 660).boundedTo(room));
    }

    // Without the main window, no other window (here the active one) is sized in its place.
    void launchSizingWithoutWindowDoesNothing()
    {
        QWidget other;
        other.resize(640, 480);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other, TestWait::timeoutMs));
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
