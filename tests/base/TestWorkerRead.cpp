#include "base/WorkerRead.h"

#include "TestRegistry.h"

#include <QPointer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

class TestWorkerRead final : public QObject
{
    Q_OBJECT

private slots:
    void deliversOnTheReceiversThread()
    {
        QObject receiver;
        QThread* workerThread = nullptr;
        QThread* deliveryThread = nullptr;
        int value = 0;
        runOnWorker(
            &receiver,
            [&workerThread] {
                workerThread = QThread::currentThread();
                return 42;
            },
            [&](int result) {
                deliveryThread = QThread::currentThread();
                value = result;
            });
        QTRY_COMPARE(value, 42);
        QVERIFY(workerThread != QThread::currentThread());
        QCOMPARE(deliveryThread, QThread::currentThread());
    }

    // The receiver goes away while its work runs: nothing waits, nothing is delivered, the work still finishes.
    void abandonedWorkFinishesWithoutDelivering()
    {
        auto receiver = std::make_unique<QObject>();
        auto release = std::make_shared<QSemaphore>();
        auto finished = std::make_shared<QSemaphore>();
        bool delivered = false;
        runOnWorker(
            receiver.get(),
            [release, finished] {
                release->acquire();
                finished->release();
                return std::make_unique<int>(7); // results may be move-only
            },
            [&delivered](std::unique_ptr<int>) { delivered = true; });
        receiver.reset();
        release->release();
        QVERIFY(finished->tryAcquire(1, TestWait::timeoutMs));
        QTest::qWait(50);
        QVERIFY(!delivered);
    }

    // Two reads of one kind: the older one finishes last and is dropped; the newer one is what the receiver sees.
    void newerReadWinsOverAnOlderOneThatFinishesLater()
    {
        QObject receiver;
        WorkerRead read(&receiver);
        auto holdFirst = std::make_shared<QSemaphore>();
        QList<QString> delivered;
        read.start(
            [holdFirst] {
                holdFirst->acquire();
                return QStringLiteral("old");
            },
            [&delivered](const QString& value) { delivered << value; });
        read.start([] { return QStringLiteral("new"); }, [&delivered](const QString& value) { delivered << value; });
        QTRY_COMPARE(delivered, QList<QString>({ QStringLiteral("new") }));
        QVERIFY(!read.running());
        holdFirst->release();
        QTest::qWait(50);
        QCOMPARE(delivered, QList<QString>({ QStringLiteral("new") }));
    }

    void droppedReadDeliversNothing()
    {
        QObject receiver;
        WorkerRead read(&receiver);
        bool delivered = false;
        read.start([] { return 1; }, [&delivered](int) { delivered = true; });
        QVERIFY(read.running());
        read.drop();
        QVERIFY(!read.running());
        waitForWorkers();
        QTest::qWait(20);
        QVERIFY(!delivered);
    }

    // Shutdown waits for both lanes: nothing still decoding outlives the objects it reads for.
    void waitForWorkersWaitsForEveryLane()
    {
        QObject receiver;
        auto finished = std::make_shared<std::atomic<int>>(0);
        for (const WorkerLane lane : { WorkerLane::Shared, WorkerLane::Decoding }) {
            runOnWorker(
                &receiver,
                [finished] {
                    QThread::msleep(30);
                    ++*finished;
                },
                [] {}, lane);
        }
        waitForWorkers();
        QCOMPARE(finished->load(), 2);
    }

    // A keyring call that never returns (an unlock prompt nobody answers) does not hold up the shutdown.
    void waitForWorkersLeavesAKeyringCallBehind()
    {
        QObject receiver;
        auto hold = std::make_shared<QSemaphore>();
        runOnWorker(
            &receiver, [hold] { hold->acquire(); }, [] {}, WorkerLane::Secrets);
        auto waited = std::make_shared<std::atomic<bool>>(false);
        std::thread shutdown([waited] {
            waitForWorkers();
            *waited = true;
        });
        const auto finish = qScopeGuard([&] {
            hold->release();
            shutdown.join();
        });
        QTRY_VERIFY_WITH_TIMEOUT(waited->load(), 15000);
    }

    void voidWorkIsDelivered()
    {
        QObject receiver;
        bool delivered = false;
        runOnWorker(
            &receiver, [] {}, [&delivered] { delivered = true; });
        QTRY_VERIFY(delivered);
    }
};

PAVONET_TEST_CLASS(TestWorkerRead)
#include "TestWorkerRead.moc"
