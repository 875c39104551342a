#include "TestRegistry.h"

#include "FiledBug.h"
#include "RealChromium.h"

#include "browserqa/BrowserTabActions.h"
#include "browserqa/ChromiumBrowserController.h"
#include "doubles/PageServer.h"
#include "doubles/Processes.h"
#include "doubles/RequiredTool.h"
#include "doubles/TempDatabase.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

// The controller driving Debian's real Chromium on pages this test serves on loopback: the browser it launches,
// headless and over its debugging pipe, and one the user started with a debugging port. One launched browser serves
// the whole class; the last test shows that none of its processes outlives the controller.
namespace {
using RealChromium::freePort;
using RealChromium::slowMs;

// The TCP ports that the processes whose command line names `text` listen on.
QList<quint16> listeningPorts(const QString& text)
{
    QSet<QByteArray> sockets;
    for (const qint64 pid : processesNaming(text)) {
        const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
        for (const QString& fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            char target[128];
            const ssize_t length = ::readlink(QFile::encodeName(fds + '/' + fd).constData(), target, sizeof target);
            const QByteArray link(target, std::max<ssize_t>(length, 0));
            if (link.startsWith("socket:["))
                sockets.insert(link.mid(8).chopped(1));
        }
    }
    QList<quint16> ports;
    for (const char* table : { "/proc/net/tcp", "/proc/net/tcp6" }) {
        QFile file(table);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> columns = line.simplified().split(' ');
            if (columns.size() > 9 && columns.at(3) == "0A" && sockets.contains(columns.at(9)))
                ports.append(quint16(columns.at(1).split(':').last().toUInt(nullptr, 16)));
        }
    }
    return ports;
}

// A browser's debugging endpoint answers on the port.
bool answersOn(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(1000))
        return false;
    socket.write("GET /json/version HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    return socket.waitForReadyRead(1000) && socket.readAll().startsWith("HTTP/1.1 200");
}

const QByteArray problemsPage
    = "<!doctype html><html><head><title>Problems</title></head>\n"
      "<body style=\"margin:0;background:#fff\">\n"
      "<button style=\"position:absolute;left:0;top:0;width:1280px;height:800px;border:0\"\n"
      "  onclick=\"document.title = 'Clicked ' + Math.floor(event.clientX) + ',' + Math.floor(event.clientY)\">"
      "press</button>\n"
      "<script>\n"
      // Raised after the page's socket is listening: the first load's network events come before it.
      "setTimeout(function () {\n"
      "  console.error('boom', 42);\n"
      "  console.warn('careful');\n"
      "  console.log('chatter');\n"
      "  var image = new Image();\n"
      "  image.src = '/missing.png';\n"
      "  document.body.appendChild(image);\n"
      "  fetch('/broken').catch(function () {});\n"
      "  fetch('http://127.0.0.1:CLOSED/nothing').catch(function () {});\n"
      "}, 400);\n"
      "</script></body></html>";
} // namespace

class TestChromiumSession final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!RealChromium::installed())
            PAVONET_SKIP_WITHOUT_TOOL(RealChromium::notInstalled);
        QVERIFY(m_data.isValid());
        QVERIFY(m_pages.listen());
        m_pages.route("GET", "/child.html",
                      { 200, "OK", "text/html",
                        "<!doctype html><title>child</title><script>document.title = 'Q ' + "
                        "decodeURIComponent(location.search.substring(1)) + location.hash;</script>" });
        m_pages.route(
            "GET", "/problems.html",
            { 200, "OK", "text/html", QByteArray(problemsPage).replace("CLOSED", QByteArray::number(freePort())) });
        m_pages.route("GET", "/broken", { 500, "Server Boom", "text/plain", "no" });
        m_pages.route("GET", "/agent.html",
                      { 200, "OK", "text/html",
                        "<!doctype html><title>agent</title><script>document.title = [\n"
                        "  /Headless/.test(navigator.userAgent) ? 'headless' : 'headed',\n"
                        "  'webdriver=' + navigator.webdriver,\n"
                        "  screen.width + 'x' + screen.height,\n"
                        "  navigator.userAgentData && navigator.userAgentData.brands.length ? 'brands' : 'no brands'\n"
                        "].join(' ');</script>" });

        m_options = RealChromium::options(m_data.path());
        m_browser = std::make_unique<ChromiumBrowserController>(m_options);
        // A display larger than the page, as the display a user's browser opens on is.
        m_browser->setScreenSize([] { return QSize(1920, 1080); });
    }

    void aPageWithTwoQueryParametersOpensWhole()
    {
        const QString url = m_pages.url("/child.html?x=1&y=%C3%BC#end");
        m_browser->open(url);
        QTRY_COMPARE_WITH_TIMEOUT(m_browser->title(), QStringLiteral("Q x=1&y=ü#end"), slowMs);
        QVERIFY2(m_browser->isRunning(), qPrintable(m_browser->lastError()));
        // A page that paints once still shows: its first frame may come from the picture taken after it loaded.
        QTRY_VERIFY_WITH_TIMEOUT(!m_browser->frameImage().isNull(), slowMs);
        QCOMPARE(m_browser->viewportSize(), QSizeF(1280, 800));
        // The main frame reports its address without the fragment, also when it had loaded before the socket opened.
        QTRY_COMPARE_WITH_TIMEOUT(m_browser->currentURL(), m_pages.url("/child.html?x=1&y=%C3%BC"), slowMs);
    }

    // What sites test to tell a user's browser from an automated one: the product name, navigator.webdriver and a
    // screen the size of the page.
    void pagesSeeAUsersBrowserOnTheDisplaysScreen()
    {
        m_browser->open(m_pages.url("/agent.html"));
        QTRY_COMPARE_WITH_TIMEOUT(m_browser->title(), QStringLiteral("headed webdriver=false 1920x1080 brands"),
                                  slowMs);
        QCOMPARE(m_browser->viewportSize(), QSizeF(1280, 800));
        // The server is told the same from the first request on, client hints included.
        const QList<PageServer::Request> requests = m_pages.requests("/agent.html");
        QCOMPARE(requests.size(), 1);
        const QByteArray agent = requests.first().headers.value("user-agent");
        QVERIFY2(agent.contains("Chrome/") && !agent.contains("Headless"), agent.constData());
        QVERIFY2(requests.first().headers.value("sec-ch-ua").contains("v="), agent.constData());
    }

    void theLaunchedBrowserListensOnNoPort()
    {
        // Spoken over the pipe only: no other program on the machine can drive the browser.
        const QString profile = m_data.filePath("BrowserQA/InteractiveProfile");
        QVERIFY(!processesNaming(profile).isEmpty());
        QCOMPARE(listeningPorts(profile), QList<quint16>());
        QVERIFY(!answersOn(m_options.port));
    }

    void theConsoleErrorAndTheMissingImageAreKept()
    {
        m_browser->open(m_pages.url("/problems.html"));
        auto hasNetwork = [this](const QString& kind, const QString& urlEnd) {
            for (const BrowserNetworkEvent& event : m_browser->networkEvents()) {
                if (event.kind == kind && event.url.endsWith(urlEnd))
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(hasNetwork("http", "/missing.png") && hasNetwork("http", "/broken")
                                     && hasNetwork("failed", "/nothing"),
                                 slowMs);
        for (const BrowserNetworkEvent& event : m_browser->networkEvents()) {
            if (event.url.endsWith("/broken"))
                QCOMPARE((std::pair(event.detail, event.statusCode)),
                         (std::pair(QString("Server Boom"), std::optional(500))));
            if (event.url.endsWith("/missing.png"))
                QCOMPARE(event.statusCode, std::optional(404));
        }

        QTRY_VERIFY_WITH_TIMEOUT(m_browser->consoleEvents().size() >= 3, slowMs);
        QStringList console;
        for (const BrowserConsoleEvent& event : m_browser->consoleEvents())
            console << event.level + ": " + (event.url.endsWith("/missing.png") ? "missing image" : event.text);
        QVERIFY2(console.contains("error: boom 42"), qPrintable(console.join('\n')));
        QVERIFY2(console.contains("warning: careful"), qPrintable(console.join('\n')));
        QVERIFY2(console.contains("error: missing image"), qPrintable(console.join('\n')));
        QVERIFY(!console.contains("log: chatter"));
    }

    void aClickReachesThePage()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!m_browser->frameImage().isNull(), slowMs);
        m_browser->clickBrowser(QPointF(200.5, 150.25), QSizeF(1280, 800));
        QTRY_COMPARE_WITH_TIMEOUT(m_browser->title(), QStringLiteral("Clicked 200,150"), slowMs);
    }

    void aCaptureWritesThePictureAndTheRecord()
    {
        const std::optional<BrowserEvidencePackage> capture
            = m_browser->saveEvidence("web/site", "https://typed.test/", "the note");
        QVERIFY2(capture, qPrintable(m_browser->lastError()));
        QVERIFY(capture->directoryPath.startsWith(m_data.filePath("BrowserQA/web-site/manual-")));
        QCOMPARE(capture->screenshotPath, capture->directoryPath + "/chromium-screenshot.png");
        QCOMPARE(QImage(capture->screenshotPath).size(), QSize(1280, 800));

        QFile file(capture->jsonPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject record = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(record.value("title").toString(), m_browser->title());
        QCOMPARE(record.value("url").toString(), m_pages.url("/problems.html"));
        QCOMPARE(record.value("requestedURL").toString(), QStringLiteral("https://typed.test/"));
        QCOMPARE(record.value("note").toString(), QStringLiteral("the note"));
        QCOMPARE(record.value("status").toString(), m_browser->status());
        QCOMPARE(record.value("screenshotPath").toString(), capture->screenshotPath);
        const QJsonArray console = record.value("consoleEvents").toArray();
        QCOMPARE(console.size(), m_browser->consoleEvents().size());
        QCOMPARE(console.first().toObject().value("id").toString(),
                 m_browser->consoleEvents().first().id.toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(record.value("networkEvents").toArray().size(), m_browser->networkEvents().size());
    }

    void aFiledBugWritesTheSessionItemAndEvidence()
    {
        TempDatabase t;
        BrowserTabActions actions(t.db(), *m_browser);
        std::optional<BrowserBugCapture> capture;
        const Result<BrowserBugFiled> filed
            = filedBug(actions, { "pj:1", "site", std::nullopt },
                       { m_pages.url("/problems.html"), "Broken", "Broken", "high", "" }, capture);
        QVERIFY2(filed.ok(), qPrintable(filed.error()));
        QCOMPARE(t.engineScalar("SELECT engine||' '||status||' '||last_capture_path FROM dev_browser_session;"),
                 std::optional<QString>("chrome-cdp captured " + filed->capturePath));
        QCOMPARE(t.engineScalar("SELECT item_id||' '||uri FROM work_evidence;"),
                 std::optional<QString>(filed->workItemId + ' ' + filed->capturePath));
        const QString summary = t.engineScalar("SELECT summary FROM work_item;").value_or(QString());
        QVERIFY2(
            summary.contains(QStringLiteral("Console warnings/errors: %1\n").arg(m_browser->consoleEvents().size())),
            qPrintable(summary));
        QVERIFY(QFileInfo::exists(QFileInfo(filed->capturePath).path() + "/chromium-screenshot.png"));
    }

    void aBrowserTheUserStartedOnThePortIsDrivenThereAndKept()
    {
        QTemporaryDir profile;
        QVERIFY(profile.isValid());
        const quint16 port = freePort();
        QProcess users;
        users.setProgram(m_browser->chromePath().value_or(QString()));
        users.setArguments(QStringList { QStringLiteral("--remote-debugging-port=%1").arg(port),
                                         "--user-data-dir=" + profile.path(), "--no-first-run" }
                           + QStringList { "--headless" } + RealChromium::machineArguments
                           + QStringList { "about:blank" });
        users.setStandardOutputFile(QProcess::nullDevice());
        users.setStandardErrorFile(QProcess::nullDevice());
        users.start();
        QTRY_VERIFY_WITH_TIMEOUT(answersOn(port), slowMs);

        ChromiumBrowserController::Options options = m_options;
        options.port = port;
        options.executables = {};
        auto attached = std::make_unique<ChromiumBrowserController>(options);
        attached->open(m_pages.url("/child.html?attached"));
        QTRY_COMPARE_WITH_TIMEOUT(attached->title(), QStringLiteral("Q attached"), slowMs);
        QTRY_VERIFY_WITH_TIMEOUT(!attached->frameImage().isNull(), slowMs);
        QCOMPARE(attached->status(), QStringLiteral("loaded"));

        // Left running as the user started it.
        attached.reset();
        QVERIFY(answersOn(port));
        QCOMPARE(users.state(), QProcess::Running);
        users.terminate();
        QVERIFY(users.waitForFinished(slowMs));
    }

    void noBrowserProcessOutlivesTheController()
    {
        const QString profile = m_data.filePath("BrowserQA/InteractiveProfile");
        QVERIFY(!processesNaming(profile).isEmpty());

        // A second controller of the profile drives the running browser too, and leaves it running when it goes.
        ChromiumBrowserController::Options reuse = m_options;
        reuse.executables = {};
        auto second = std::make_unique<ChromiumBrowserController>(reuse);
        second->open(m_pages.url("/child.html?again"));
        QTRY_COMPARE_WITH_TIMEOUT(second->status(), QStringLiteral("loaded"), slowMs);
        second.reset();
        m_browser->open(m_pages.url("/child.html?still"));
        QTRY_COMPARE_WITH_TIMEOUT(m_browser->status(), QStringLiteral("loaded"), slowMs);
        QCOMPARE(m_browser->currentURL(), m_pages.url("/child.html?still"));

        m_browser.reset();
        QTRY_VERIFY_WITH_TIMEOUT(processesNaming(profile).isEmpty(), slowMs);
    }

    void cleanupTestCase()
    {
        // A failed test above must not leave its browser behind either.
        m_browser.reset();
        if (m_data.isValid())
            QTRY_VERIFY_WITH_TIMEOUT(processesNaming(m_data.filePath("BrowserQA/InteractiveProfile")).isEmpty(),
                                     slowMs);
    }

private:
    QTemporaryDir m_data;
    PageServer m_pages;
    ChromiumBrowserController::Options m_options;
    std::unique_ptr<ChromiumBrowserController> m_browser;
};

PAVONET_TEST_CLASS(TestChromiumSession)
#include "TestChromiumSession.moc"
