#include "browserqa/DevToolsListener.h"

#include "TestRegistry.h"

#include <QTcpServer>
#include <QtTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

// Socket tables as the kernel writes them: port 9335 is 0x2477.
namespace {
const QByteArray v4Header
    = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";
QByteArray v4Line(const char* local, const char* state, uint uid)
{
    return QByteArray("   0: ") + local + " 00000000:0000 " + state + " 00000000:00000000 00:00000000 00000000  "
        + QByteArray::number(uid) + "        0 6206 1 0000000000000000 100 0 0 10 0\n";
}
} // namespace

class TestDevToolsListener final : public QObject
{
    Q_OBJECT

private slots:
    void ownerOfTheListeningSocket()
    {
        const uint self = 1000;
        // A listener of this user on loopback; a connection to the port (not listening) of another user.
        const QByteArray mine = v4Header + v4Line("0100007F:2477", "0A", self) + v4Line("0100007F:2477", "01", 0);
        QCOMPARE(DevToolsListener::ownerIn(mine, 9335, self), std::optional<uint>(self));
        // Another user listening on every address is reported, even next to one of this user's.
        const QByteArray foreign = mine + v4Line("00000000:2477", "0A", 1001);
        QCOMPARE(DevToolsListener::ownerIn(foreign, 9335, self), std::optional<uint>(1001));
        // IPv6 addresses are longer; the port is the same last field.
        const QByteArray v6 = v4Header + v4Line("00000000000000000000000001000000:2477", "0A", 0);
        QCOMPARE(DevToolsListener::ownerIn(v6, 9335, self), std::optional<uint>(0));
        // Nothing on that port, or a broken table.
        QCOMPARE(DevToolsListener::ownerIn(mine, 9336, self), std::nullopt);
        QCOMPARE(DevToolsListener::ownerIn("garbage\nmore garbage 0A\n", 9335, self), std::nullopt);
    }

    void ownerOfAListenerOnThisMachine()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QCOMPARE(DevToolsListener::owner(server.serverPort()), std::optional<uint>(::getuid()));
    }

    void answersAsABrowser()
    {
        QVERIFY(DevToolsListener::answersAsBrowser(R"({"Browser":"Chrome/120.0","Protocol-Version":"1.3"})"));
        QVERIFY(!DevToolsListener::answersAsBrowser(R"({"Browser":"Chrome/120.0"})"));
        QVERIFY(!DevToolsListener::answersAsBrowser("{}"));
        QVERIFY(!DevToolsListener::answersAsBrowser("<html>hello</html>"));
    }

    void followedSockets_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("followed");
        QTest::newRow("loopback v4") << u"ws://127.0.0.1:9335/devtools/page/A"_s << true;
        QTest::newRow("localhost") << u"ws://localhost:9335/devtools/page/A"_s << true;
        QTest::newRow("loopback v6") << u"ws://[::1]:9335/devtools/page/A"_s << true;
        QTest::newRow("another port") << u"ws://127.0.0.1:9336/devtools/page/A"_s << false;
        QTest::newRow("no port") << u"ws://127.0.0.1/devtools/page/A"_s << false;
        QTest::newRow("another host") << u"ws://203.0.113.7:9335/devtools/page/A"_s << false;
        QTest::newRow("a name that is not loopback") << u"ws://evil.example:9335/x"_s << false;
        QTest::newRow("secure scheme elsewhere") << u"wss://127.0.0.1:9335/x"_s << false;
        QTest::newRow("credentials") << u"ws://u:p@127.0.0.1:9335/x"_s << false;
    }

    void followedSockets()
    {
        QFETCH(QString, url);
        QFETCH(bool, followed);
        QCOMPARE(DevToolsListener::followedSocket(QUrl(url), 9335), followed);
    }
};

PAVONET_TEST_CLASS(TestDevToolsListener)
#include "TestDevToolsListener.moc"
