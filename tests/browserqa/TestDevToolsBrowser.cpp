#include "TestRegistry.h"

#include "browserqa/ChromiumBrowserController.h"
#include "doubles/DevToolsPeer.h"
#include "doubles/Processes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The controller driving the browser it launched over the browser's debugging pipe. The fake browser's relay stands
// in for Chromium: the controller starts it with the pipe as its descriptors 3 and 4, and it carries the pipe to the
// fake browser here. Pages are sessions of that one pipe.
namespace TestDevToolsBrowserFile {
namespace {
constexpr int waitMs = 20000;
const QString first = QStringLiteral("P1");
const QString opened = QStringLiteral("http://127.0.0.1:5173/?q=a b");

QJsonObject parsed(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}

QStringList methods(const QList<QJsonObject>& commands)
{
    QStringList names;
    for (const QJsonObject& command : commands)
        names << command.value(QStringLiteral("method")).toString();
    return names;
}

QJsonObject consoleError(const QString& text)
{
    return { { "method", "Runtime.consoleAPICalled" },
             { "params",
               QJsonObject { { "type", "error" }, { "args", QJsonArray { QJsonObject { { "value", text } } } } } } };
}

struct PipeBrowser
{
    QTemporaryDir data;
    DevToolsPeer peer;

    bool listen() { return data.isValid() && peer.startPipe(); }

    std::unique_ptr<ChromiumBrowserController> controller() const
    {
        ChromiumBrowserController::Options options;
        options.port = 1; // nothing answers there, so the browser is launched
        options.executables = { DevToolsPeer::relayProgram() };
        options.extraArguments = { peer.relayArgument() };
        options.dataFolder = data.path();
        options.readinessTimeoutMs = waitMs;
        return std::make_unique<ChromiumBrowserController>(options);
    }

    QList<qint64> relays() const { return processesNaming(peer.relayArgument()); }

    // Waits until the page has the commands of its connection.
    bool connected(const QString& pageId)
    {
        return QTest::qWaitFor([&] { return peer.commands(pageId).size() == 8; }, waitMs);
    }

    // Waits until what was pushed to the page before this was handled, and what the controller sent it so far has
    // arrived.
    bool settle(ChromiumBrowserController& browser, const QString& pageId)
    {
        static int marks = 0;
        const QString mark = QStringLiteral("mark-%1").arg(++marks);
        peer.push(pageId, consoleError(mark));
        if (!QTest::qWaitFor(
                [&] { return !browser.consoleEvents().isEmpty() && browser.consoleEvents().first().text == mark; },
                waitMs))
            return false;
        browser.send(QStringLiteral("Test.mark"), { { QStringLiteral("mark"), mark } });
        return QTest::qWaitFor(
            [&] {
                const QList<QJsonObject> seen = peer.commands(pageId, QStringLiteral("Test.mark"));
                return !seen.isEmpty() && seen.last().value("params").toObject().value("mark") == mark;
            },
            waitMs);
    }
};
} // namespace

class TestDevToolsBrowser final : public QObject
{
    Q_OBJECT

private slots:
    void theLaunchedBrowserIsDrivenOverItsPipe()
    {
        PipeBrowser fake;
        QVERIFY(fake.listen());
        fake.peer.answerNewPage(first);
        const std::unique_ptr<ChromiumBrowserController> browser = fake.controller();
        QSignalSpy frames(browser.get(), &ChromiumBrowserController::frameImageChanged);
        browser->open(opened);
        QVERIFY(fake.connected(first));
        QCOMPARE(browser->status(), QStringLiteral("connected"));
        QVERIFY(browser->isRunning());

        // The browser is asked whether it is up, for an empty page, and to attach to it.
        const QList<QJsonObject> asked = fake.peer.browserCommands();
        QCOMPARE(methods(asked),
                 (QStringList { "Browser.getVersion", "Target.createTarget", "Target.attachToTarget" }));
        QCOMPARE(asked.at(1).value("params").toObject(), QJsonObject({ { "url", "about:blank" } }));
        QCOMPARE(asked.at(2).value("params").toObject(), QJsonObject({ { "targetId", first }, { "flatten", true } }));
        // The page's commands are those of a page socket, with the same ids. It is sent to the address as typed only
        // once it answered that it took the user agent the browser gave, without "Headless", so its first request
        // carries that.
        QCOMPARE(fake.peer.commands(first).at(0), parsed("{\"id\":1,\"method\":\"Page.enable\"}"));
        QTRY_COMPARE(methods(fake.peer.commands(first)),
                     (QStringList { "Page.enable", "Runtime.enable", "Log.enable", "Network.enable",
                                    "Emulation.setDeviceMetricsOverride", "Emulation.setUserAgentOverride",
                                    "Page.startScreencast", "Page.navigate" }));
        const QJsonObject agent = fake.peer.commands(first).at(5).value("params").toObject();
        QCOMPARE(agent.value("userAgent"), "Mozilla/5.0 (X11; Linux x86_64) Chrome/1.0 Safari/537.36");
        // With the client hints' metadata, or the browser would stop sending its brands.
        QCOMPARE(agent.value("userAgentMetadata").toObject().value("platform"), "Linux");
        QCOMPARE(fake.peer.commands(first).last().value("params").toObject(), QJsonObject({ { "url", opened } }));

        // What the page's session sends is handled; another session's is not.
        fake.peer.pushText(first,
                           QStringLiteral("{\"sessionId\":\"other\",\"method\":\"Page.loadEventFired\","
                                          "\"params\":{}}"));
        fake.peer.push(first, DevToolsPeer::frame(7));
        QVERIFY(fake.settle(*browser, first));
        QCOMPARE(frames.count(), 1);
        QCOMPARE(browser->viewportSize(), QSizeF(640, 400));
        QCOMPARE(browser->status(), QStringLiteral("connected"));
        const QList<QJsonObject> acknowledged = fake.peer.commands(first, QStringLiteral("Page.screencastFrameAck"));
        QCOMPARE(acknowledged.size(), 1);
        QCOMPARE(acknowledged.first().value("params"), QJsonObject({ { "sessionId", 7 } }));
    }

    void aSecondOpenDetachesTheFirstSession()
    {
        PipeBrowser fake;
        QVERIFY(fake.listen());
        fake.peer.answerNewPage(first);
        const std::unique_ptr<ChromiumBrowserController> browser = fake.controller();
        browser->open(opened);
        QVERIFY(fake.connected(first));
        fake.peer.answerNewPage(QStringLiteral("P2"));
        browser->open(QStringLiteral("http://127.0.0.1:1/second"));
        QVERIFY(fake.connected(QStringLiteral("P2")));
        // One browser, asked for a second page; ids go on; the first page stays open and only its session ends.
        QCOMPARE(fake.relays().size(), 1);
        QCOMPARE(fake.peer.commands(QStringLiteral("P2")).first().value("id").toInt(), 8);
        QTRY_COMPARE_WITH_TIMEOUT(fake.peer.page(first)->closeCode, std::optional<int>(1001), waitMs);

        fake.peer.push(first, parsed("{\"id\":-100001,\"result\":{\"result\":{\"value\":\"Old\"}}}"));
        fake.peer.push(QStringLiteral("P2"), parsed("{\"id\":-100001,\"result\":{\"result\":{\"value\":\"New\"}}}"));
        QVERIFY(fake.settle(*browser, QStringLiteral("P2")));
        QCOMPARE(browser->title(), QStringLiteral("New"));
        QCOMPARE(browser->status(), QStringLiteral("connected"));
    }

    void theFirstListedPageIsTakenOverAndNavigated()
    {
        PipeBrowser fake;
        QVERIFY(fake.listen());
        // No page is created: the list's first page, not the browser's own targets, is driven.
        fake.peer.listTargets({ QJsonObject { { "targetId", "ui" }, { "type", "browser" } },
                                QJsonObject { { "targetId", "old" }, { "type", "page" } },
                                QJsonObject { { "targetId", "b" }, { "type", "page" } } });
        const std::unique_ptr<ChromiumBrowserController> browser = fake.controller();
        browser->open(opened);
        QVERIFY(fake.connected(QStringLiteral("old")));
        QTRY_COMPARE(fake.peer.commands(QStringLiteral("old")).last(),
                     parsed("{\"id\":-100005,\"method\":\"Page.navigate\",\"params\":{\"url\":\"http://127.0.0.1:5173/"
                            "?q=a b\"}}"));
        QCOMPARE(fake.peer.pages().size(), 1);
        QVERIFY(browser->isRunning());
    }

    void aStartWithoutAPageFails()
    {
        PipeBrowser fake;
        QVERIFY(fake.listen());
        fake.peer.listTargets({ QJsonObject { { "targetId", "ui" }, { "type", "browser" } } });
        const std::unique_ptr<ChromiumBrowserController> browser = fake.controller();
        browser->open(opened);
        QTRY_COMPARE_WITH_TIMEOUT(browser->status(), QStringLiteral("failed"), waitMs);
        QCOMPARE(browser->lastError(), QStringLiteral("Could not create Chromium page."));
        QVERIFY(fake.peer.pages().isEmpty());
    }

    void theEndOfThePageOrOfThePipeDisconnects_data()
    {
        QTest::addColumn<bool>("wholeBrowser");
        QTest::addColumn<QString>("error");
        QTest::newRow("page closed") << false << "The browser closed the page.";
        QTest::newRow("pipe closed") << true << "The browser closed its debugging pipe.";
    }

    void theEndOfThePageOrOfThePipeDisconnects()
    {
        QFETCH(bool, wholeBrowser);
        QFETCH(QString, error);
        PipeBrowser fake;
        QVERIFY(fake.listen());
        fake.peer.answerNewPage(first);
        const std::unique_ptr<ChromiumBrowserController> browser = fake.controller();
        browser->open(opened);
        QVERIFY(fake.connected(first));
        if (wholeBrowser)
            fake.peer.closePipe();
        else
            fake.peer.dropPage(first);
        QTRY_COMPARE_WITH_TIMEOUT(browser->status(), QStringLiteral("disconnected"), waitMs);
        QCOMPARE(browser->lastError(), error);
        QVERIFY(!browser->isRunning());
        if (!wholeBrowser)
            return;

        // The browser that quit is launched again by the next open.
        QTRY_VERIFY_WITH_TIMEOUT(fake.relays().isEmpty(), waitMs);
        fake.peer.answerNewPage(QStringLiteral("P2"));
        browser->open(opened);
        QVERIFY(fake.connected(QStringLiteral("P2")));
        QCOMPARE(methods(fake.peer.browserCommands()).count("Browser.getVersion"), 2);
    }

    void controllersOfOneProfileShareTheBrowser()
    {
        PipeBrowser fake;
        QVERIFY(fake.listen());
        fake.peer.answerNewPage(first);
        std::unique_ptr<ChromiumBrowserController> one = fake.controller();
        one->open(opened);
        QVERIFY(fake.connected(first));
        // A second process on the profile would be refused by the browser: the second view drives the same one.
        fake.peer.answerNewPage(QStringLiteral("P2"));
        std::unique_ptr<ChromiumBrowserController> two = fake.controller();
        two->open(opened);
        QVERIFY(fake.connected(QStringLiteral("P2")));
        const QList<qint64> launched = fake.relays();
        QCOMPARE(launched.size(), 1);

        // It lives on for the view still using it, and ends with the last.
        one.reset();
        QTRY_COMPARE_WITH_TIMEOUT(fake.peer.page(first)->closeCode, std::optional<int>(1001), waitMs);
        QVERIFY(fake.settle(*two, QStringLiteral("P2")));
        QCOMPARE(fake.relays(), launched);
        two.reset();
        QTRY_VERIFY_WITH_TIMEOUT(fake.relays().isEmpty(), waitMs);
    }
};

PAVONET_TEST_CLASS(TestDevToolsBrowser)
} // namespace TestDevToolsBrowserFile

#include "TestDevToolsBrowser.moc"
