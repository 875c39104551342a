#include "browserqa/DevToolsChannel.h"

#include "TestRegistry.h"
#include "base/WorkerRead.h"

#include <QSemaphore>
#include <QtTest>

#include <atomic>
#include <memory>

namespace TestDevToolsChannelFile {
namespace {
// What the test and the transport's thread share.
struct Busy
{
    QSemaphore started;
    QSemaphore release;
    std::atomic<bool> deleted = false;
};

// A transport whose thread is busy from its start until the test lets it go, as it is while a large message is parsed.
class BusyTransport final : public DevToolsTransport
{
public:
    explicit BusyTransport(std::shared_ptr<Busy> busy)
        : DevToolsTransport(DevToolsFrameReader::Framing::NulEnded)
        , m_busy(std::move(busy))
    {
    }
    ~BusyTransport() override { m_busy->deleted = true; }

    void open() override
    {
        m_busy->started.release();
        m_busy->release.tryAcquire(1, TestWait::timeoutMs);
    }
    void sendText(const QByteArray&) override { }
    void retire(quint16) override { emit retired(); }

private:
    std::shared_ptr<Busy> m_busy;
};
} // namespace

class TestDevToolsChannel final : public QObject
{
    Q_OBJECT

private slots:
    // The channel goes (the DEV area closed) while its thread is still busy with a message: the GUI thread does not
    // wait for it; the transport is deleted on its thread once that work is done, and shutdown waits for that.
    void goesWithoutWaitingForItsBusyThread()
    {
        auto busy = std::make_shared<Busy>();
        auto* channel = new DevToolsChannel(std::make_unique<BusyTransport>(busy));
        QVERIFY(busy->started.tryAcquire(1, TestWait::timeoutMs));
        delete channel;
        QVERIFY(!busy->deleted);
        busy->release.release();
        waitForWorkers();
        QVERIFY(busy->deleted);
    }
};

PAVONET_TEST_CLASS(TestDevToolsChannel)
} // namespace TestDevToolsChannelFile
#include "TestDevToolsChannel.moc"
