#include "TestRegistry.h"

#include "platform/QuitSignalHandler.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <array>

#include <signal.h>

namespace {
constexpr std::array<int, 3> kQuitSignals = { SIGTERM, SIGINT, SIGHUP };

volatile sig_atomic_t s_countedSignals = 0;
void countSignal(int)
{
    s_countedSignals = s_countedSignals + 1;
}
} // namespace

class TestQuitSignalHandler : public QObject
{
    Q_OBJECT

private slots:
    void deliversQuitSignalOnEventLoop_data();
    void deliversQuitSignalOnEventLoop();
    void signalsRaisedTogetherArriveInOrder();
    void secondHandlerStaysInactiveWhileFirstExists();
    void restoresPreviousHandlersWhenDestroyed();
};

void TestQuitSignalHandler::deliversQuitSignalOnEventLoop_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestQuitSignalHandler::deliversQuitSignalOnEventLoop()
{
    QFETCH(int, signalNumber);
    QuitSignalHandler handler;
    QVERIFY(handler.isActive());
    QSignalSpy quit(&handler, &QuitSignalHandler::quitRequested);

    QCOMPARE(::raise(signalNumber), 0);
    // The signal handler itself only writes to the pipe; the Qt signal comes from the event loop.
    QCOMPARE(quit.size(), 0);
    QVERIFY(quit.wait(TestWait::timeoutMs));
    QCOMPARE(quit.size(), 1);
    QCOMPARE(quit.at(0).at(0).toInt(), signalNumber);
}

void TestQuitSignalHandler::signalsRaisedTogetherArriveInOrder()
{
    QuitSignalHandler handler;
    QSignalSpy quit(&handler, &QuitSignalHandler::quitRequested);
    QCOMPARE(::raise(SIGINT), 0);
    QCOMPARE(::raise(SIGTERM), 0);
    QTRY_COMPARE(quit.size(), 2);
    QCOMPARE(quit.at(0).at(0).toInt(), int(SIGINT));
    QCOMPARE(quit.at(1).at(0).toInt(), int(SIGTERM));
}

void TestQuitSignalHandler::secondHandlerStaysInactiveWhileFirstExists()
{
    auto first = std::make_unique<QuitSignalHandler>();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^QuitSignalHandler: another handler")));
    QuitSignalHandler second;
    QVERIFY(first->isActive());
    QVERIFY(!second.isActive());

    QSignalSpy firstQuit(first.get(), &QuitSignalHandler::quitRequested);
    QSignalSpy secondQuit(&second, &QuitSignalHandler::quitRequested);
    QCOMPARE(::raise(SIGTERM), 0);
    QVERIFY(firstQuit.wait(TestWait::timeoutMs));
    QCOMPARE(secondQuit.size(), 0);

    first.reset();
    QuitSignalHandler next;
    QVERIFY(next.isActive());
}

void TestQuitSignalHandler::restoresPreviousHandlersWhenDestroyed()
{
    std::array<struct sigaction, kQuitSignals.size()> original {};
    struct sigaction counting
    {
    };
    counting.sa_handler = countSignal;
    sigemptyset(&counting.sa_mask);
    for (std::size_t i = 0; i < kQuitSignals.size(); ++i)
        QCOMPARE(::sigaction(kQuitSignals[i], &counting, &original[i]), 0);

    {
        QuitSignalHandler handler;
        QVERIFY(handler.isActive());
    }
    s_countedSignals = 0;
    for (const int signalNumber : kQuitSignals)
        QCOMPARE(::raise(signalNumber), 0);
    const int counted = s_countedSignals;

    for (std::size_t i = 0; i < kQuitSignals.size(); ++i)
        ::sigaction(kQuitSignals[i], &original[i], nullptr);
    QCOMPARE(counted, int(kQuitSignals.size()));
}

PAVONET_TEST_CLASS(TestQuitSignalHandler)
#include "TestQuitSignalHandler.moc"
