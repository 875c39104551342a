#include "TestRegistry.h"

#include "browserqa/ChromiumBrowserController.h"
#include "doubles/DevToolsPeer.h"
#include "doubles/Processes.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

// The controller against a fake browser on loopback: the wire it speaks, what it makes of each message, and how a
// start fails.
namespace {
const QString pageId = QStringLiteral("P1");
const QString openedURL = QStringLiteral("http://127.0.0.1:1/app");

QJsonObject eventMessage(const QString& method, const QJsonObject& params)
{
    return { { QStringLiteral("method"), method }, { QStringLiteral("params"), params } };
}

QJsonObject consoleCall(const QString& type, const QJsonArray& args)
{
    return eventMessage(QStringLiteral("Runtime.consoleAPICalled"),
                        { { QStringLiteral("type"), type }, { QStringLiteral("args"), args } });
}

QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}

bool isMark(const BrowserConsoleEvent& event)
{
    return event.text.startsWith(QLatin1String("mark-"));
}

// The six of every connection, and the question whether a page made for the open had loaded already.
constexpr qsizetype connectionCommands = 7;

QJsonObject loadedAnswer(const QJsonValue& value)
{
    return { { QStringLiteral("id"), -100004 },
             { QStringLiteral("result"),
               QJsonObject { { QStringLiteral("result"), QJsonObject { { "value", value } } } } } };
}

// A controller connected to the fake browser's page P1.
struct Session
{
    QTemporaryDir data;
    DevToolsPeer peer;
    std::unique_ptr<ChromiumBrowserController> browser;

    bool start()
    {
        if (!peer.start())
            return false;
        peer.answerNewPage(pageId);
        ChromiumBrowserController::Options options;
        options.port = peer.port();
        options.executables = {};
        options.dataFolder = data.path();
        browser = std::make_unique<ChromiumBrowserController>(options);
        browser->open(openedURL);
        return QTest::qWaitFor([this] { return peer.commands(pageId).size() == connectionCommands; });
    }

    // Waits until everything pushed so far was handled and everything the controller sent so far has arrived.
    bool settle()
    {
        static int marks = 0;
        const QString mark = QStringLiteral("mark-%1").arg(++marks);
        peer.push(pageId, consoleCall(QStringLiteral("error"), { QJsonObject { { QStringLiteral("value"), mark } } }));
        if (!QTest::qWaitFor(
                [&] { return !browser->consoleEvents().isEmpty() && browser->consoleEvents().first().text == mark; }))
            return false;
        browser->send(QStringLiteral("Test.mark"), { { QStringLiteral("mark"), mark } });
        return QTest::qWaitFor([&] {
            const QList<QJsonObject> seen = peer.commands(pageId, QStringLiteral("Test.mark"));
            return !seen.isEmpty()
                && seen.last().value(QStringLiteral("params")).toObject().value(QStringLiteral("mark")) == mark;
        });
    }

    QList<BrowserConsoleEvent> console() const
    {
        QList<BrowserConsoleEvent> kept;
        for (const BrowserConsoleEvent& event : browser->consoleEvents()) {
            if (!isMark(event))
                kept.append(event);
        }
        return kept;
    }

    // What the page received after the commands of the connection, without the marks.
    QList<QJsonObject> laterCommands() const
    {
        QList<QJsonObject> later;
        for (const QJsonObject& command : peer.commands(pageId).mid(connectionCommands)) {
            if (command.value(QStringLiteral("method")) != QLatin1String("Test.mark"))
                later.append(command);
        }
        return later;
    }
};

} // namespace

class TestChromiumBrowserController final : public QObject
{
    Q_OBJECT

private slots:
    void addressesAreNormalised_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("opened");
        QTest::newRow("host and path between blanks") << " 127.0.0.1:3000/path  "
                                                      << "https://127.0.0.1:3000/path";
        QTest::newRow("http kept as typed") << "http://127.0.0.1:5173/app"
                                            << "http://127.0.0.1:5173/app";
        QTest::newRow("scheme anywhere") << "view-source:http://x"
                                         << "view-source:http://x";
        QTest::newRow("file url") << "file:///tmp/a.html"
                                  << "file:///tmp/a.html";
        QTest::newRow("empty") << ""
                               << "https://app.qorv.com";
        QTest::newRow("blanks") << " \n\t"
                                << "https://app.qorv.com";
        QTest::newRow("bare scheme") << " https:// "
                                     << "https://app.qorv.com";
    }

    void addressesAreNormalised()
    {
        QFETCH(QString, typed);
        QFETCH(QString, opened);
        QCOMPARE(ChromiumBrowserController::normalizedURL(typed), opened);
    }

    void connectingSendsItsCommandsInOrderOnceTheSocketOpens()
    {
        Session session;
        QVERIFY(session.peer.start());
        session.peer.answerNewPage(pageId);
        ChromiumBrowserController::Options options;
        options.port = session.peer.port();
        options.executables = {};
        options.dataFolder = session.data.path();
        ChromiumBrowserController browser(options);
        browser.setScreenSize([] { return QSize(1920, 1080); });
        QStringList statuses;
        connect(&browser, &ChromiumBrowserController::statusChanged, this,
                [&] { statuses << browser.status() + (browser.isConnecting() ? "+connecting" : ""); });

        // Nothing goes out before a page exists, and no id is used up.
        browser.send(QStringLiteral("Page.reload"));
        browser.open(QStringLiteral("http://127.0.0.1:5173/child.html?q=a b&y=2#top ü"));
        QCOMPARE(browser.currentURL(), QStringLiteral("http://127.0.0.1:5173/child.html?q=a b&y=2#top ü"));
        QTRY_COMPARE(session.peer.commands(pageId).size(), connectionCommands);
        // The status comes first, then the running flag, then the end of connecting.
        QCOMPARE(statuses, (QStringList { "starting Chromium+connecting", "connected+connecting" }));
        QVERIFY(browser.isRunning());
        QVERIFY(!browser.isConnecting());

        // Every byte but the unreserved ones is encoded, so "&", "#" and the space reach the browser whole.
        const QList<PageServer::Request> created = session.peer.http().requests("/json/new");
        QCOMPARE(created.size(), 1);
        QCOMPARE(created.first().method, QByteArray("PUT"));
        QCOMPARE(created.first().target,
                 QByteArray("/json/new?http%3A%2F%2F127.0.0.1%3A5173%2Fchild.html%3Fq%3Da%20b%26y%3D2%23top%20%C3%BC"));

        const QList<QJsonObject> connectCommands {
            json("{\"id\":1,\"method\":\"Page.enable\"}"),
            json("{\"id\":2,\"method\":\"Runtime.enable\"}"),
            json("{\"id\":3,\"method\":\"Log.enable\"}"),
            json("{\"id\":4,\"method\":\"Network.enable\"}"),
            json("{\"id\":5,\"method\":\"Emulation.setDeviceMetricsOverride\","
                 "\"params\":{\"width\":1280,\"height\":800,\"deviceScaleFactor\":1,\"mobile\":false,"
                 "\"screenWidth\":1920,\"screenHeight\":1080}}"),
            json("{\"id\":6,\"method\":\"Page.startScreencast\","
                 "\"params\":{\"format\":\"jpeg\",\"quality\":72,\"maxWidth\":1280,\"maxHeight\":800,\"everyNthFrame\":"
                 "2}}"),
            json("{\"id\":-100004,\"method\":\"Runtime.evaluate\",\"params\":{\"expression\":"
                 "\"document.readyState === 'complete' && location.href !== 'about:blank'\",\"returnByValue\":true}}"),
        };
        QCOMPARE(session.peer.commands(pageId), connectCommands);
        QVERIFY(!session.peer.page(pageId)->received.at(0).contains(QLatin1String("params")));

        // The reload button's command has no "params" and takes the next id.
        browser.send(QStringLiteral("Page.reload"));
        QTRY_COMPARE(session.peer.commands(pageId).size(), connectionCommands + 1);
        const QString reload = QStringLiteral("{\"id\":7,\"method\":\"Page.reload\"}");
        QCOMPARE(session.peer.page(pageId)->received.last(), reload);
    }

    void framesAreAcknowledgedBeforeTheyAreDecoded_data()
    {
        QTest::addColumn<QJsonObject>("message");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QList<QJsonObject>>("sent");

        const QJsonObject ack = json("{\"method\":\"Page.screencastFrameAck\",\"params\":{\"sessionId\":7}}");
        const QJsonObject title = json("{\"id\":-100001,\"method\":\"Runtime.evaluate\","
                                       "\"params\":{\"expression\":\"document.title\",\"returnByValue\":true}}");
        QTest::newRow("good frame") << DevToolsPeer::frame(7) << true << QList<QJsonObject> { ack, title };
        QTest::newRow("no session id: shown, not acknowledged")
            << DevToolsPeer::frame(std::nullopt) << true << QList<QJsonObject> { title };
        QJsonObject fractional = DevToolsPeer::frame(std::nullopt);
        QJsonObject fractionalParams = fractional.value("params").toObject();
        fractionalParams.insert(QStringLiteral("sessionId"), 7.5);
        fractional.insert(QStringLiteral("params"), fractionalParams);
        QTest::newRow("fractional session id: shown, not acknowledged")
            << fractional << true << QList<QJsonObject> { title };
        QTest::newRow("not base64: acknowledged, not shown")
            << DevToolsPeer::frame(7, QStringLiteral("%%%")) << false << QList<QJsonObject> { ack };
        QTest::newRow("not an image: acknowledged, not shown")
            << DevToolsPeer::frame(7, QStringLiteral("aGVsbG8=")) << false << QList<QJsonObject> { ack };
        QTest::newRow("no data") << json("{\"method\":\"Page.screencastFrame\",\"params\":{\"sessionId\":7}}") << false
                                 << QList<QJsonObject> { ack };
    }

    void framesAreAcknowledgedBeforeTheyAreDecoded()
    {
        QFETCH(QJsonObject, message);
        QFETCH(bool, shown);
        QFETCH(QList<QJsonObject>, sent);
        Session session;
        QVERIFY(session.start());
        QSignalSpy frames(session.browser.get(), &ChromiumBrowserController::frameImageChanged);

        session.peer.push(pageId, message);
        QVERIFY(session.settle());

        QCOMPARE(frames.count(), shown ? 1 : 0);
        QCOMPARE(session.browser->frameImage().isNull(), !shown);
        QCOMPARE(session.browser->viewportSize(), shown ? QSizeF(640, 400) : QSizeF(1280, 800));
        QList<QJsonObject> later = session.laterCommands();
        for (QJsonObject& command : later) {
            if (command.value("method") == QLatin1String("Page.screencastFrameAck"))
                command.remove(QStringLiteral("id"));
        }
        QCOMPARE(later, sent);
    }

    void titleLoadAndNavigationFollowThePage()
    {
        Session session;
        QVERIFY(session.start());
        auto& peer = session.peer;
        ChromiumBrowserController& browser = *session.browser;

        peer.push(pageId, json("{\"id\":-100001,\"result\":{\"result\":{\"type\":\"string\",\"value\":\"Cart\"}}}"));
        peer.push(pageId, json("{\"id\":-100001,\"result\":{\"result\":{\"type\":\"string\",\"value\":\"\"}}}"));
        peer.push(pageId, json("{\"id\":5,\"result\":{\"result\":{\"type\":\"string\",\"value\":\"Other\"}}}"));
        peer.push(pageId, json("{\"id\":-100001.5,\"result\":{\"result\":{\"type\":\"string\",\"value\":\"Half\"}}}"));
        peer.push(pageId,
                  json("{\"method\":\"Page.frameNavigated\","
                       "\"params\":{\"frame\":{\"id\":\"c\",\"parentId\":null,\"url\":\"http://ad/frame\"}}}"));
        peer.push(pageId,
                  json("{\"method\":\"Page.frameNavigated\",\"params\":{\"frame\":{\"id\":\"m\",\"url\":\"\"}}}"));
        QVERIFY(session.settle());
        QCOMPARE(browser.title(), QStringLiteral("Cart"));
        QCOMPARE(browser.currentURL(), openedURL);
        QCOMPARE(browser.status(), QStringLiteral("connected"));

        peer.push(
            pageId,
            json("{\"method\":\"Page.frameNavigated\",\"params\":{\"frame\":{\"id\":\"m\",\"url\":\"http://x/2\"}}}"));
        peer.push(pageId, json("{\"method\":\"Page.loadEventFired\",\"params\":{\"timestamp\":1}}"));
        // Garbage and binary frames that are not UTF-8 change nothing.
        peer.pushText(pageId, QStringLiteral("not json"));
        peer.pushText(pageId, QStringLiteral("[1,2]"));
        peer.pushBinary(pageId, QByteArray("\xff\xfe"));
        peer.pushBinary(pageId, QByteArray("{\"id\":-100001,\"result\":{\"result\":{\"value\":\"Binary\"}}}"));
        QVERIFY(session.settle());
        QCOMPARE(browser.currentURL(), QStringLiteral("http://x/2"));
        QCOMPARE(browser.status(), QStringLiteral("loaded"));
        QCOMPARE(browser.title(), QStringLiteral("Binary"));
    }

    void aPageLoadedBeforeTheSocketListenedCountsAsLoaded_data()
    {
        QTest::addColumn<QList<QJsonObject>>("messages");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("asked");

        const QJsonObject loadEvent = json("{\"method\":\"Page.loadEventFired\",\"params\":{\"timestamp\":1}}");
        const QStringList loadedState { "Runtime.evaluate", "Page.getFrameTree", "Page.captureScreenshot" };
        QTest::newRow("loaded before") << QList<QJsonObject> { loadedAnswer(true) } << "loaded" << loadedState;
        QTest::newRow("still loading") << QList<QJsonObject> { loadedAnswer(false) } << "connected" << QStringList();
        QTest::newRow("not a boolean") << QList<QJsonObject> { loadedAnswer("true") } << "connected" << QStringList();
        // The event came first: the answer adds no second round of questions.
        QTest::newRow("event, then answer")
            << QList<QJsonObject> { loadEvent, loadedAnswer(true) } << "loaded" << loadedState;
    }

    void aPageLoadedBeforeTheSocketListenedCountsAsLoaded()
    {
        QFETCH(QList<QJsonObject>, messages);
        QFETCH(QString, status);
        QFETCH(QStringList, asked);
        Session session;
        QVERIFY(session.start());
        for (const QJsonObject& message : std::as_const(messages))
            session.peer.push(pageId, message);
        QVERIFY(session.settle());

        QCOMPARE(session.browser->status(), status);
        QStringList methods;
        for (const QJsonObject& command : session.laterCommands())
            methods << command.value(QStringLiteral("method")).toString();
        QCOMPARE(methods, asked);
    }

    void consoleAndLogProblemsAreKept_data()
    {
        QTest::addColumn<QJsonObject>("message");
        QTest::addColumn<QStringList>("kept"); // level, text, url, line; empty when nothing is kept

        const QString current = openedURL;
        QTest::newRow("error with text and number")
            << consoleCall("error", { json("{\"type\":\"string\",\"value\":\"boom\"}"), json("{\"value\":42}") })
            << QStringList { "error", "boom 42", current, "0" };
        QTest::newRow("capitals kept") << consoleCall("ERROR", { json("{\"value\":\"x\"}") })
                                       << QStringList { "ERROR", "x", current, "0" };
        QTest::newRow("log dropped") << consoleCall("log", { json("{\"value\":\"x\"}") }) << QStringList();
        QTest::newRow("no type counts as log") << eventMessage("Runtime.consoleAPICalled", {}) << QStringList();
        QTest::newRow("no usable argument gives the type")
            << consoleCall("warning", { json("{\"value\":\"\"}"), json("{}") })
            << QStringList { "warning", "warning", current, "0" };
        QTest::newRow("value forms") << consoleCall(
            "assert",
            { json("{\"value\":42.5}"), json("{\"value\":1234567}"), json("{\"value\":true}"),
              json("{\"type\":\"object\",\"value\":null}"), json("{\"value\":{\"b\":1,\"a\":[2]}}"),
              json("{\"type\":\"object\",\"description\":\"Array(2)\"}"), json("{\"type\":\"undefined\"}") })
                                     << QStringList { "assert",
                                                      "42.5 1234567 true null {\"a\":[2],\"b\":1} Array(2) undefined",
                                                      current, "0" };
        // Arguments past the kept length are not read; the text is the start of them all, as with any long text.
        QJsonArray many;
        QStringList manyTexts;
        for (int i = 0; i < 20'000; ++i) {
            many.append(QJsonObject { { "value", QString::number(i) } });
            manyTexts << QString::number(i);
        }
        QTest::newRow("20,000 arguments")
            << consoleCall("error", many)
            << QStringList { "error", manyTexts.join(' ').left(BrowserConsoleEvent::maxTextUnits) + QChar(0x2026),
                             current, "0" };
        // An array or object argument is cut before it is written: the text is the start of the whole one's.
        QJsonArray large;
        for (int i = 0; i < 100'000; ++i)
            large.append(
                i % 3 ? QJsonValue(i)
                      : QJsonValue(QJsonObject { { "k", QString::number(i) }, { "a", QJsonArray { i, true } } }));
        const QString largeText = QString::fromUtf8(QJsonDocument(large).toJson(QJsonDocument::Compact));
        QTest::newRow("large array") << consoleCall("error", { QJsonObject { { "value", large } } })
                                     << QStringList { "error",
                                                      largeText.left(BrowserConsoleEvent::maxTextUnits) + QChar(0x2026),
                                                      current, "0" };
        QTest::newRow("log entry") << eventMessage(
            "Log.entryAdded",
            { { "entry",
                json("{\"level\":\"error\",\"text\":\"Failed to load\",\"url\":\"http://x/a.png\","
                     "\"lineNumber\":12}") } })
                                   << QStringList { "error", "Failed to load", "http://x/a.png", "12" };
        QTest::newRow("log entry defaults")
            << eventMessage("Log.entryAdded", { { "entry", json("{\"level\":\"Warning\",\"lineNumber\":3.5}") } })
            << QStringList { "Warning", "Warning", current, "0" };
        QTest::newRow("log entry with empty url") << eventMessage("Log.entryAdded",
                                                                  { { "entry",
                                                                      json("{\"level\":\"error\","
                                                                           "\"text\":\"t\",\"url\":\"\"}") } })
                                                  << QStringList { "error", "t", "", "0" };
        QTest::newRow("info entry dropped")
            << eventMessage("Log.entryAdded", { { "entry", json("{\"level\":\"info\",\"text\":\"t\"}") } })
            << QStringList();
        QTest::newRow("entry not an object")
            << eventMessage("Log.entryAdded", { { "entry", "text" } }) << QStringList();
    }

    void consoleAndLogProblemsAreKept()
    {
        QFETCH(QJsonObject, message);
        QFETCH(QStringList, kept);
        Session session;
        QVERIFY(session.start());
        session.peer.push(pageId, message);
        QVERIFY(session.settle());

        const QList<BrowserConsoleEvent> console = session.console();
        QCOMPARE(console.size(), kept.isEmpty() ? 0 : 1);
        if (kept.isEmpty())
            return;
        const BrowserConsoleEvent& event = console.first();
        QCOMPARE((QStringList { event.level, event.text, event.url, QString::number(event.line) }), kept);
        QVERIFY(!event.id.isNull());
        QCOMPARE(event.capturedAt.timeSpec(), Qt::UTC);
    }

    void networkProblemsAreKept_data()
    {
        QTest::addColumn<QList<QJsonObject>>("messages");
        QTest::addColumn<QStringList>("kept"); // kind, url, detail, status ("" when none); empty when nothing

        const QJsonObject sent
            = eventMessage("Network.requestWillBeSent",
                           { { "requestId", "r1" }, { "request", json("{\"url\":\"http://x/a.png\"}") } });
        const QJsonObject redirected
            = eventMessage("Network.requestWillBeSent",
                           { { "requestId", "r1" }, { "request", json("{\"url\":\"http://y/b.png\"}") } });
        auto response = [](const char* fields) {
            return eventMessage("Network.responseReceived", { { "requestId", "r9" }, { "response", json(fields) } });
        };
        QTest::newRow("failure of a seen request") << QList<QJsonObject> {
            sent, eventMessage("Network.loadingFailed", { { "requestId", "r1" }, { "errorText", "net::ERR_FAILED" } })
        } << QStringList { "failed", "http://x/a.png", "net::ERR_FAILED", "" };
        QTest::newRow("redirect: newest address")
            << QList<QJsonObject> { sent, redirected, eventMessage("Network.loadingFailed", { { "requestId", "r1" } }) }
            << QStringList { "failed", "http://y/b.png", "request failed", "" };
        QTest::newRow("failure of an unseen request") << QList<QJsonObject> {
            eventMessage("Network.loadingFailed", { { "requestId", "r7" }, { "errorText", "e" } })
        } << QStringList { "failed", openedURL, "e", "" };
        QTest::newRow("399 dropped") << QList<QJsonObject> { response("{\"status\":399,\"url\":\"http://x\"}") }
                                     << QStringList();
        QTest::newRow("400 kept") << QList<QJsonObject> { response("{\"status\":400,\"url\":\"http://x\","
                                                                   "\"statusText\":\"Bad Request\"}") }
                                  << QStringList { "http", "http://x", "Bad Request", "400" };
        QTest::newRow("empty status text")
            << QList<QJsonObject> { response("{\"status\":404,\"url\":\"http://x\",\"statusText\":\"\"}") }
            << QStringList { "http", "http://x", "", "404" };
        QTest::newRow("no status text, no url") << QList<QJsonObject> { response("{\"status\":500}") }
                                                << QStringList { "http", openedURL, "HTTP 500", "500" };
        QTest::newRow("fractional status") << QList<QJsonObject> { response("{\"status\":404.5}") } << QStringList();
        QTest::newRow("no response object")
            << QList<QJsonObject> { eventMessage("Network.responseReceived", { { "response", 404 } }) }
            << QStringList();
    }

    void networkProblemsAreKept()
    {
        QFETCH(QList<QJsonObject>, messages);
        QFETCH(QStringList, kept);
        Session session;
        QVERIFY(session.start());
        for (const QJsonObject& message : messages)
            session.peer.push(pageId, message);
        QVERIFY(session.settle());

        const QList<BrowserNetworkEvent>& network = session.browser->networkEvents();
        QCOMPARE(network.size(), kept.isEmpty() ? 0 : 1);
        if (kept.isEmpty())
            return;
        const BrowserNetworkEvent& event = network.first();
        QCOMPARE((QStringList { event.kind, event.url, event.detail,
                                event.statusCode ? QString::number(*event.statusCode) : QString() }),
                 kept);
    }

    void problemListsKeepTheNewestSixtyAndOpenEmptiesThem()
    {
        Session session;
        QVERIFY(session.start());
        for (int i = 0; i < 61; ++i) {
            session.peer.push(pageId,
                              consoleCall("error", { QJsonObject { { "value", QStringLiteral("e%1").arg(i) } } }));
            session.peer.push(pageId,
                              eventMessage("Network.loadingFailed", { { "errorText", QStringLiteral("n%1").arg(i) } }));
        }
        QVERIFY(session.settle());
        const QList<BrowserConsoleEvent> console = session.browser->consoleEvents();
        QCOMPARE(console.size(), 60);
        QVERIFY(isMark(console.first()));
        QCOMPARE(console.at(1).text, QStringLiteral("e60"));
        QCOMPARE(console.last().text, QStringLiteral("e2")); // e0 and e1 fell off: one for the mark
        const QList<BrowserNetworkEvent> network = session.browser->networkEvents();
        QCOMPARE(network.size(), 60);
        QCOMPARE(network.first().detail, QStringLiteral("n60"));
        QCOMPARE(network.last().detail, QStringLiteral("n1"));

        session.browser->open(openedURL);
        QVERIFY(session.browser->consoleEvents().isEmpty());
        QVERIFY(session.browser->networkEvents().isEmpty());
    }

    // A page may log megabytes in one call: each kept text is its bounded start, and the list's memory stays small.
    void hugeProblemTextsAreKeptToTheirBoundedStart()
    {
        Session session;
        QVERIFY(session.start());
        const QString huge = QStringLiteral("a") + QString(1024 * 1024, QChar(0x0301));
        session.peer.push(pageId, consoleCall("error", { QJsonObject { { "value", huge } } }));
        session.peer.push(pageId, eventMessage("Network.loadingFailed", { { "errorText", huge } }));
        QVERIFY(session.settle());
        const QList<BrowserConsoleEvent> console = session.console();
        QCOMPARE(console.size(), 1);
        QCOMPARE(console.first().text, huge.left(BrowserConsoleEvent::maxTextUnits) + QChar(0x2026));
        QCOMPARE(session.browser->networkEvents().first().detail,
                 huge.left(BrowserConsoleEvent::maxTextUnits) + QChar(0x2026));
    }

    void clicksAreMappedToThePage_data()
    {
        QTest::addColumn<QSizeF>("view");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QList<double>>("page"); // x, y; empty when nothing is sent

        // The page is 1280 x 800 until frames say otherwise: in a 1000 x 400 view it is 640 x 400 at left 180.
        const QSizeF view(1000, 400);
        QTest::newRow("left top corner of the page") << view << QPointF(180, 0) << QList<double> { 0, 0 };
        QTest::newRow("middle") << view << QPointF(500, 200) << QList<double> { 640, 400 };
        QTest::newRow("fraction kept") << view << QPointF(180.5, 0.25) << QList<double> { 1, 0.5 };
        QTest::newRow("left bar") << view << QPointF(100, 200) << QList<double> {};
        QTest::newRow("right edge is outside") << view << QPointF(820, 200) << QList<double> {};
        QTest::newRow("bottom edge is outside") << view << QPointF(500, 400) << QList<double> {};
        QTest::newRow("view of one pixel") << QSizeF(1, 400) << QPointF(0, 10) << QList<double> {};
        QTest::newRow("view of no height") << QSizeF(1000, 0) << QPointF(500, 0) << QList<double> {};
    }

    void clicksAreMappedToThePage()
    {
        QFETCH(QSizeF, view);
        QFETCH(QPointF, point);
        QFETCH(QList<double>, page);
        Session session;
        QVERIFY(session.start());

        session.browser->clickBrowser(point, view);
        QVERIFY(session.settle());
        QList<QJsonObject> mouse;
        for (const QJsonObject& command : session.laterCommands()) {
            if (command.value("method") == QLatin1String("Input.dispatchMouseEvent"))
                mouse.append(command);
        }
        if (page.isEmpty()) {
            QVERIFY(mouse.isEmpty());
            return;
        }
        QCOMPARE(mouse.size(), 2);
        QCOMPARE(mouse.at(1).value("id").toInteger(), mouse.at(0).value("id").toInteger() + 1);
        QStringList types;
        for (const QJsonObject& command : mouse) {
            const QJsonObject params = command.value("params").toObject();
            types << params.value("type").toString();
            QCOMPARE(params.value("x").toDouble(), page.at(0));
            QCOMPARE(params.value("y").toDouble(), page.at(1));
            QCOMPARE(params.value("button").toString(), QStringLiteral("left"));
            QCOMPARE(params.value("clickCount").toInt(), 1);
        }
        QCOMPARE(types, (QStringList { "mousePressed", "mouseReleased" }));
    }

    void startFailuresSayWhy_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("error");
        QTest::newRow("nothing listening, no browser") << "none"
                                                       << "Google Chrome or Chromium is not installed.";
        QTest::newRow("browser exits at once") << "exits"
                                               << "Chromium debugging endpoint did not start.";
        QTest::newRow("page answer is not JSON") << "not json"
                                                 << "illegal value";
        QTest::newRow("no page at all") << "no page"
                                        << "Could not create Chromium page.";
        QTest::newRow("only the browser's own targets") << "browser ui"
                                                        << "Could not create Chromium page.";
        // It is left alone: a browser is launched, which needs no port, and here none is installed.
        QTest::newRow("a listener that is not a browser") << "not a browser"
                                                          << "Google Chrome or Chromium is not installed.";
        QTest::newRow("an answer without end") << "too large"
                                               << "The browser's answer was larger than 4 MB.";
        QTest::newRow("a page socket on another port") << "socket elsewhere"
                                                       << "named a page socket that is not on this computer's port";
        QTest::newRow("a page socket on another host") << "socket abroad"
                                                       << "named a page socket that is not on this computer's port";
    }

    void startFailuresSayWhy()
    {
        QFETCH(QString, mode);
        QFETCH(QString, error);
        QTemporaryDir data;
        DevToolsPeer peer;
        QVERIFY(peer.start());
        ChromiumBrowserController::Options options;
        options.port = peer.port();
        options.executables = { QStringLiteral("/nonexistent/chromium") };
        options.dataFolder = data.path();
        options.readinessTimeoutMs = 60000;
        if (mode == QLatin1String("none") || mode == QLatin1String("exits")) {
            // Nothing answers: a free port.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            options.port = probe.serverPort();
            probe.close();
            // Its pipe closes as it exits: the start fails then, not at the end of the wait.
            if (mode == QLatin1String("exits"))
                options.executables = { QStringLiteral("/bin/true") };
        } else {
            peer.answerNewPage(pageId);
            if (mode == QLatin1String("not a browser")) {
                peer.http().route("GET", "/json/version", { 200, "OK", "application/json", "{\"ok\":true}" });
            } else if (mode == QLatin1String("too large")) {
                peer.http().route("PUT", "/json/new", { 200, "OK", "application/json", QByteArray(5 << 20, ' ') });
            } else if (mode == QLatin1String("socket elsewhere") || mode == QLatin1String("socket abroad")) {
                const QByteArray socket = mode == QLatin1String("socket abroad")
                    ? "ws://203.0.113.7:" + QByteArray::number(peer.port()) + "/devtools/page/P1"
                    : QByteArray("ws://127.0.0.1:1/devtools/page/P1");
                peer.http().route("PUT", "/json/new",
                                  { 200, "OK", "application/json", "{\"webSocketDebuggerUrl\":\"" + socket + "\"}" });
            } else if (mode == QLatin1String("not json")) {
                peer.http().route("PUT", "/json/new", { 200, "OK", "text/plain", "no json here" });
            } else {
                peer.http().route("PUT", "/json/new", { 200, "OK", "application/json", "{\"id\":\"x\"}" });
                peer.http().route(
                    "GET", "/json/list",
                    { 200, "OK", "application/json",
                      mode == QLatin1String("no page")
                          ? "[]"
                          : "[{\"type\":\"browser_ui\",\"webSocketDebuggerUrl\":\"ws://127.0.0.1:1/x\"}]" });
            }
        }
        ChromiumBrowserController browser(options);
        browser.open(openedURL);
        QTRY_COMPARE_WITH_TIMEOUT(browser.status(), QStringLiteral("failed"), 20000);
        QVERIFY2(browser.lastError().contains(error), qPrintable(browser.lastError()));
        QVERIFY(!browser.isRunning());
        QVERIFY(!browser.isConnecting());
        // A missing browser creates no profile; a body that is no JSON is not followed by the list.
        QCOMPARE(QFileInfo::exists(data.filePath("BrowserQA")), mode == QLatin1String("exits"));
        if (mode == QLatin1String("not json"))
            QVERIFY(peer.http().requests("/json/list").isEmpty());
        // A listener that is not a browser is never given the address; no socket is opened elsewhere.
        if (mode == QLatin1String("not a browser"))
            QVERIFY(peer.http().requests("/json/new").isEmpty());
        QVERIFY(peer.pages().isEmpty());
    }

    void listFallbackTakesTheFirstPageAndNavigatesIt()
    {
        QTemporaryDir data;
        DevToolsPeer peer;
        QVERIFY(peer.start());
        peer.answerNewPage(QStringLiteral("unused"));
        peer.http().route("PUT", "/json/new", { 200, "OK", "application/json", "{}" });
        const QJsonArray list { QJsonObject { { "type", "browser_ui" },
                                              { "webSocketDebuggerUrl", peer.socketUrl("ui") } },
                                QJsonObject { { "type", "page" }, { "webSocketDebuggerUrl", peer.socketUrl("old") } },
                                QJsonObject { { "type", "page" }, { "webSocketDebuggerUrl", peer.socketUrl("b") } } };
        peer.http().route("GET", "/json/list", { 200, "OK", "application/json", QJsonDocument(list).toJson() });
        ChromiumBrowserController::Options options;
        options.port = peer.port();
        options.executables = {};
        options.dataFolder = data.path();
        ChromiumBrowserController browser(options);
        browser.send(QStringLiteral("Page.reload"));
        browser.open(QStringLiteral("http://127.0.0.1:5173/?q=a b"));

        // The page's own socket carries the navigation, with an id of its own after the six commands; no second
        // connection is opened.
        QTRY_COMPARE(peer.commands("old").size(), 7);
        QCOMPARE(peer.pages().size(), 1);
        QCOMPARE(
            peer.commands("old").last(),
            json(
                "{\"id\":-100005,\"method\":\"Page.navigate\",\"params\":{\"url\":\"http://127.0.0.1:5173/?q=a b\"}}"));
        QCOMPARE(peer.commands("old", QStringLiteral("Page.enable")).first().value("id").toInt(), 1);
        // Until the navigation commits the old document would answer, so whether it loaded is not asked.
        QVERIFY(peer.commands("old", QStringLiteral("Runtime.evaluate")).isEmpty());
        QVERIFY(!peer.page("ui"));
        QVERIFY(browser.isRunning());
    }

    void aSecondOpenReplacesThePageSocket()
    {
        Session session;
        QVERIFY(session.start());
        DevToolsPeer& peer = session.peer;
        peer.answerNewPage(QStringLiteral("P2"));
        session.browser->open(QStringLiteral("http://127.0.0.1:1/second"));
        QTRY_COMPARE(peer.commands("P2").size(), connectionCommands);
        // Ids go on from the first page's; the first page's socket went away with 1001 once the second existed.
        QCOMPARE(peer.commands("P2").first().value("id").toInt(), 7);
        QTRY_COMPARE(peer.page(pageId)->closeCode, std::optional<int>(1001));

        // The old page is gone: its last words change nothing, and its socket failing is no disconnection.
        peer.push(pageId, json("{\"id\":-100001,\"result\":{\"result\":{\"value\":\"Old\"}}}"));
        peer.push(QStringLiteral("P2"), json("{\"id\":-100001,\"result\":{\"result\":{\"value\":\"New\"}}}"));
        QTRY_COMPARE(session.browser->title(), QStringLiteral("New"));
        QCOMPARE(session.browser->status(), QStringLiteral("connected"));
        QVERIFY(session.browser->isRunning());
    }

    void aClosedPageSocketDisconnects()
    {
        Session session;
        QVERIFY(session.start());
        session.peer.dropPage(pageId);
        QTRY_COMPARE(session.browser->status(), QStringLiteral("disconnected"));
        QVERIFY(!session.browser->isRunning());
        QCOMPARE(session.browser->lastError(), QStringLiteral("browser quit"));
    }

    void aListenerThatNeverAnswersDoesNotBlockTheWindow()
    {
        PageServer silent;
        silent.setSilent(true);
        QVERIFY(silent.listen());
        QTemporaryDir data;
        ChromiumBrowserController::Options options;
        options.port = silent.port();
        options.executables = {};
        options.dataFolder = data.path();
        options.probeTimeoutMs = 400;
        ChromiumBrowserController browser(options);

        // The window's event loop keeps running while the probe waits for its answer.
        int ticksWhileStarting = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&] {
            if (browser.status() == QLatin1String("starting Chromium"))
                ++ticksWhileStarting;
        });
        timer.start(20);
        browser.open(openedURL);
        QCOMPARE(browser.status(), QStringLiteral("starting Chromium"));
        // The probe ran out, counted as no browser, and the missing executable ended the start.
        QTRY_COMPARE(browser.status(), QStringLiteral("failed"));
        QCOMPARE(browser.lastError(), QStringLiteral("Google Chrome or Chromium is not installed."));
        QVERIFY(ticksWhileStarting > 0);
        QCOMPARE(silent.requests("/json/version").size(), 1);
    }

    void theLaunchedBrowserGetsItsCommandLineAndEndsWithTheController()
    {
        QTemporaryDir data;
        const QString script = data.filePath("fake-browser");
        const QString argsFile = data.filePath("args");
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Stays a shell with the browser's command line and what its descriptors 3 and 4 are, and ends its sleep
        // when asked to end.
        file.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" \"$(readlink /proc/$$/fd/3)\" "
                                  "\"$(readlink /proc/$$/fd/4)\" > '%1'\ntrap 'kill $!; exit 0' TERM\n"
                                  "sleep 300 &\nwait\n")
                       .arg(argsFile)
                       .toUtf8());
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

        QTcpServer free;
        QVERIFY(free.listen(QHostAddress::LocalHost));
        ChromiumBrowserController::Options options;
        options.port = free.serverPort();
        free.close();
        options.executables = { data.filePath("missing"), script };
        options.extraArguments = { QStringLiteral("--no-sandbox") };
        options.dataFolder = data.path();
        options.readinessTimeoutMs = 300;
        auto browser = std::make_unique<ChromiumBrowserController>(options);
        QCOMPARE(browser->chromePath(), std::optional<QString>(script));
        browser->open(openedURL);
        QTRY_COMPARE_WITH_TIMEOUT(browser->status(), QStringLiteral("failed"), 20000);
        QCOMPARE(browser->lastError(), QStringLiteral("Chromium debugging endpoint did not start."));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(argsFile).size() > 0, 20000);
        QFile args(argsFile);
        QVERIFY(args.open(QIODevice::ReadOnly));
        const QString profile = data.filePath("BrowserQA/InteractiveProfile");
        // The protocol goes over the pipe, one socket as both descriptors; no port is named.
        QStringList lines = QString::fromUtf8(args.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 11);
        const QString descriptor4 = lines.takeLast();
        const QString descriptor3 = lines.takeLast();
        QVERIFY2(descriptor3.startsWith("socket:[") && descriptor3 == descriptor4,
                 qPrintable(descriptor3 + " " + descriptor4));
        QCOMPARE(
            lines,
            (QStringList { "--remote-debugging-pipe", QStringLiteral("--user-data-dir=") + profile, "--no-first-run",
                           "--no-default-browser-check", "--headless=new", "--window-size=1280,800",
                           "--disable-blink-features=AutomationControlled", "--no-sandbox", "about:blank" }));
        QCOMPARE(QFile::permissions(profile) & 0x0077, QFileDevice::Permissions());

        // A browser that never answered keeps running and is waited for again, not launched a second time. (The
        // script's child carries its command line for a moment, until it runs sleep.)
        QTRY_COMPARE_WITH_TIMEOUT(processesNaming(profile).size(), 1, 20000);
        const QList<qint64> launched = processesNaming(profile);
        browser->open(openedURL);
        QTRY_COMPARE_WITH_TIMEOUT(browser->status(), QStringLiteral("failed"), 20000);
        QCOMPARE(processesNaming(profile), launched);

        browser.reset();
        QTRY_VERIFY_WITH_TIMEOUT(processesNaming(profile).isEmpty(), 20000);
    }

    void aPageSocketWhoseHandshakeIsNeverAnsweredDisconnects()
    {
        QTemporaryDir data;
        DevToolsPeer peer;
        QVERIFY(peer.start());
        peer.answerNewPage(pageId);
        // Takes the page socket's connection and never answers its opening request.
        QList<QTcpSocket*> held;
        peer.http().setUpgradeHandler([&held](QTcpSocket* socket) { held.append(socket); });
        ChromiumBrowserController::Options options;
        options.port = peer.port();
        options.executables = {};
        options.dataFolder = data.path();
        options.handshakeTimeoutMs = 300;
        ChromiumBrowserController browser(options);
        browser.open(openedURL);
        QTRY_COMPARE_WITH_TIMEOUT(browser.status(), QStringLiteral("disconnected"), 20000);
        QCOMPARE(held.size(), 1);
        QCOMPARE(browser.lastError(),
                 QStringLiteral("The browser did not answer the page connection within 0.3 seconds."));
        QVERIFY(!browser.isRunning());
    }

    void aReusedBrowserIsNotEndedWithTheController()
    {
        Session session;
        QVERIFY(session.start());
        session.browser.reset();
        // The fake browser answered on the port, so nothing was looked for or launched, and it still answers.
        QCOMPARE(session.peer.http().requests("/json/version").size(), 1);
        QTRY_COMPARE(session.peer.page(pageId)->closeCode, std::optional<int>(1001));
    }
};

PAVONET_TEST_CLASS(TestChromiumBrowserController)
#include "TestChromiumBrowserController.moc"
