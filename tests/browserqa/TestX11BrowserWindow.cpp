#include "TestRegistry.h"

#include "RealChromium.h"

#include "browserqa/ChromiumBrowserController.h"
#include "doubles/PageServer.h"
#include "doubles/Processes.h"
#include "doubles/RequiredTool.h"
#include "doubles/X11Desktop.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace TestX11BrowserWindowFile {
namespace {
using namespace Qt::StringLiterals;
using RealChromium::slowMs;

// A sign-in page whose field takes the keyboard as soon as it loads and tells its server of every key it gets; a
// click anywhere lands on the field and is shown in the title.
const QByteArray signInPage = R"(<!doctype html><html><head><title>Sign in</title></head>
<body style="margin:0">
<input id=name autofocus style="position:absolute;left:0;top:0;width:1280px;height:800px;border:0"
  onclick="document.title = 'Clicked'">
<script>
document.getElementById('name').focus();
addEventListener('keydown', function (event) { fetch('/key?' + encodeURIComponent(event.key)); });
</script></body></html>)";

// The windows that carry the process's id (xdotool's search by _NET_WM_PID, which Chromium sets on each window).
QString windowsOf(qint64 pid)
{
    QProcess search;
    search.start(u"xdotool"_s, { u"search"_s, u"--pid"_s, QString::number(pid) });
    search.waitForFinished(TestWait::timeoutMs);
    return QString::fromLatin1(search.readAllStandardOutput()).trimmed();
}
} // namespace

// The launched browser on a real X display with a window manager (a private Xvfb the test launcher starts, openbox
// started here, which puts a window asked to open off-screen on the screen and gives it the keyboard): the user's
// keys stay with Pavonet's window while the browser runs and after a click in the live view.
class TestX11BrowserWindow final : public QObject
{
    Q_OBJECT

    QTemporaryDir m_data;
    PageServer m_pages;
    QProcess m_manager;
    std::unique_ptr<ChromiumBrowserController> m_browser;

private slots:
    void initTestCase()
    {
        PAVONET_SKIP_WITHOUT_X11_DESKTOP("browser window");
        const QString openbox = QStandardPaths::findExecutable(u"openbox"_s);
        if (openbox.isEmpty())
            PAVONET_SKIP_WITHOUT_TOOL("openbox is not installed (package openbox)");
        if (!RealChromium::installed())
            PAVONET_SKIP_WITHOUT_TOOL(RealChromium::notInstalled);

        QVERIFY(m_data.isValid());
        QVERIFY(m_pages.listen());
        m_pages.route("GET", "/sign-in.html", { 200, "OK", "text/html", signInPage });
        // A window mapped while openbox still starts may stay unmapped; it runs the command once it manages windows.
        const QString ready = m_data.filePath(u"window-manager-ready"_s);
        m_manager.start(openbox, { u"--sm-disable"_s, u"--startup"_s, u"touch "_s + ready });
        QVERIFY(m_manager.waitForStarted());
        QTRY_VERIFY(QFileInfo::exists(ready));
        m_browser = std::make_unique<ChromiumBrowserController>(RealChromium::options(m_data.path()));
    }

    void keysTypedIntoPavonetReachPavonetWhileTheBrowserRuns()
    {
        QLineEdit field;
        field.setWindowTitle(u"Pavonet"_s);
        field.show();
        QVERIFY(QTest::qWaitForWindowActive(&field, TestWait::timeoutMs));
        QTRY_VERIFY(field.hasFocus());

        m_browser->open(m_pages.url(u"/sign-in.html"_s));
        QTRY_COMPARE_WITH_TIMEOUT(m_browser->status(), u"loaded"_s, slowMs);
        QTRY_VERIFY_WITH_TIMEOUT(!m_browser->frameImage().isNull(), slowMs);

        QVERIFY(xdotool({ u"type"_s, u"--delay"_s, u"20"_s, u"pavonet"_s }));
        QTRY_COMPARE(field.text(), u"pavonet"_s);
        QVERIFY(field.isActiveWindow());

        // A click in the live view reaches the page's field, and the keyboard still stays with Pavonet.
        m_browser->clickBrowser(QPointF(640, 400), QSizeF(1280, 800));
        QTRY_COMPARE_WITH_TIMEOUT(m_browser->title(), u"Clicked"_s, slowMs);
        QVERIFY(xdotool({ u"type"_s, u"--delay"_s, u"20"_s, u" qa"_s }));
        QTRY_COMPARE(field.text(), u"pavonet qa"_s);
        QVERIFY(field.isActiveWindow());
        QCOMPARE(m_pages.requests("/key").size(), 0);

        // No window at all, neither on screen nor off it.
        const QList<qint64> browser = processesNaming(m_data.filePath(u"BrowserQA/InteractiveProfile"_s));
        QVERIFY(!browser.isEmpty());
        for (const qint64 pid : browser)
            QVERIFY2(windowsOf(pid).isEmpty(), qPrintable(u"windows of process %1: "_s.arg(pid) + windowsOf(pid)));
    }

    void cleanupTestCase()
    {
        if (m_browser) {
            m_browser.reset();
            QTRY_VERIFY_WITH_TIMEOUT(processesNaming(m_data.filePath(u"BrowserQA/InteractiveProfile"_s)).isEmpty(),
                                     slowMs);
        }
        if (m_manager.state() != QProcess::NotRunning) {
            m_manager.terminate();
            QVERIFY(m_manager.waitForFinished(TestWait::timeoutMs));
        }
    }
};

PAVONET_TEST_CLASS(TestX11BrowserWindow)
} // namespace TestX11BrowserWindowFile
#include "TestX11BrowserWindow.moc"
