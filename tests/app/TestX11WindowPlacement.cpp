#include "TestRegistry.h"

#include "app/AppDelegate.h"
#include "doubles/RequiredTool.h"
#include "doubles/X11Desktop.h"

#include <QFileInfo>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

namespace TestX11WindowPlacementFile {
using namespace Qt::StringLiterals;

// The main window's first placement on a real X display of 1280x800 with a window manager (a private Xvfb the test
// launcher starts, openbox started here), whose title bar is known only once it has framed the shown window.
class TestX11WindowPlacement final : public QObject
{
    Q_OBJECT

    QTemporaryDir m_data;
    QProcess m_manager;

private slots:
    void initTestCase()
    {
        PAVONET_SKIP_WITHOUT_X11_DESKTOP("window placement");
        const QString openbox = QStandardPaths::findExecutable(u"openbox"_s);
        if (openbox.isEmpty())
            PAVONET_SKIP_WITHOUT_TOOL("openbox is not installed (package openbox)");
        QVERIFY(m_data.isValid());
        // A window mapped while openbox still starts may stay unmapped; it runs the command once it manages windows.
        const QString ready = m_data.filePath(u"window-manager-ready"_s);
        m_manager.start(openbox, { u"--sm-disable"_s, u"--startup"_s, u"touch "_s + ready });
        QVERIFY(m_manager.waitForStarted());
        QTRY_VERIFY(QFileInfo::exists(ready));
    }

    void init()
    {
        QSettings settings;
        settings.remove(AppDelegate::windowGeometryKey);
        settings.remove(AppDelegate::windowMaximizedKey);
    }

    // As at start-up: the window is shown, then placed before the window manager has framed it.
    void theFramedWindowFitsTheScreen_data()
    {
        QTest::addColumn<QRect>("stored");
        QTest::newRow("first launch") << QRect();
        QTest::newRow("left covering the whole screen") << QRect(0, 0, 1280, 800);
    }

    void theFramedWindowFitsTheScreen()
    {
        QFETCH(QRect, stored);
        if (stored.isValid())
            QSettings().setValue(AppDelegate::windowGeometryKey, stored);
        QWidget window;
        window.setWindowTitle(u"Pavonet"_s);
        window.resize(1000, 640);
        window.show();
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching(&window);

        const QRect available = window.screen()->availableGeometry();
        QCOMPARE(available.size(), QSize(1280, 800));
        // Once framed, the title bar is on the screen, and so is the window's bottom edge, with the border below it.
        QTRY_VERIFY_WITH_TIMEOUT(window.frameGeometry().top() < window.geometry().top(), TestWait::timeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(window.frameGeometry(), available, TestWait::timeoutMs);
    }

    void cleanupTestCase()
    {
        if (m_manager.state() != QProcess::NotRunning) {
            m_manager.terminate();
            QVERIFY(m_manager.waitForFinished(TestWait::timeoutMs));
        }
    }
};

PAVONET_TEST_CLASS(TestX11WindowPlacement)
} // namespace TestX11WindowPlacementFile
#include "TestX11WindowPlacement.moc"
