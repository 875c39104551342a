#include "TestRegistry.h"

#include "app/AppDelegate.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <QtTest>

class TestAppDelegate final : public QObject
{
    Q_OBJECT

private slots:
    // Every test starts as a first launch.
    void init()
    {
        QSettings settings;
        settings.remove(AppDelegate::windowGeometryKey);
        settings.remove(AppDelegate::windowMaximizedKey);
    }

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

    // Two screens side by side: 1920x1080, and 1440x900 on its right.
    void storedGeometryIsUsedOnlyWhereItStillFits_data()
    {
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("on the first screen") << QRect(100, 80, 1400, 900) << QMargins() << QRect(100, 80, 1400, 900);
        QTest::newRow("on the second screen") << QRect(2000, 50, 1200, 800) << QMargins() << QRect(2000, 50, 1200, 800);
        QTest::newRow("partly off the right edge")
            << QRect(1000, 100, 1300, 800) << QMargins() << QRect(620, 100, 1300, 800);
        QTest::newRow("larger than its screen now, with a frame")
            << QRect(1950, 30, 1800, 1200) << QMargins(2, 30, 2, 2) << QRect(1922, 30, 1436, 868);
        QTest::newRow("on a screen since removed") << QRect(3600, 100, 1200, 800) << QMargins() << QRect();
        QTest::newRow("above every screen") << QRect(100, -900, 1200, 800) << QMargins() << QRect();
        QTest::newRow("nothing stored") << QRect() << QMargins() << QRect();
    }
    void storedGeometryIsUsedOnlyWhereItStillFits()
    {
        QFETCH(QRect, stored);
        QFETCH(QMargins, frame);
        QFETCH(QRect, expected);
        const QList<QRect> screens { QRect(0, 0, 1920, 1080), QRect(1920, 0, 1440, 900) };
        QCOMPARE(AppDelegate::restoredGeometry(stored, frame, screens).value_or(QRect()), expected);
    }

    // The window is closed and built again, as at the next start: it comes back where the user left it.
    void windowComesBackWhereItWasLeft()
    {
        QScreen* screen = QGuiApplication::primaryScreen();
        const QRect last(screen->availableGeometry().topLeft() + QPoint(60, 50), QSize(1100, 700));
        // The test's screen configuration gives screens large enough to tell a kept geometry from the launch size.
        QVERIFY2(screen->availableGeometry().contains(last.adjusted(-20, -40, 20, 20)), "the screen is too small");
        {
            QWidget window;
            window.resize(1000, 640);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window, TestWait::timeoutMs));
            AppDelegate delegate;
            delegate.applicationDidFinishLaunching(&window);
            window.setGeometry(last);
            QTRY_COMPARE_WITH_TIMEOUT(window.geometry(), last, TestWait::timeoutMs);
            window.close();
        }
        QWidget again;
        again.resize(1000, 640);
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again, TestWait::timeoutMs));
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching(&again);
        QTRY_COMPARE_WITH_TIMEOUT(again.geometry(), last, TestWait::timeoutMs);
    }

    // A geometry kept for a screen that is gone leaves the window at its launch size on the screen it has.
    void geometryOffEveryScreenIsNotUsed()
    {
        QRect right;
        for (const QScreen* screen : QGuiApplication::screens())
            right = right.united(screen->geometry());
        QSettings().setValue(AppDelegate::windowGeometryKey,
                             QRect(right.topRight() + QPoint(400, 0), QSize(1100, 700)));
        QWidget window;
        window.resize(1000, 640);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, TestWait::timeoutMs));
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching(&window);
        const QRect available = window.screen()->availableGeometry();
        QVERIFY2(available.contains(window.frameGeometry()), "the window stands out of its screen");
        const QSize room = available.size() - (window.frameGeometry().size() - window.size());
        QCOMPARE(window.size(), AppDelegate::launchWindowSize.boundedTo(room));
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
