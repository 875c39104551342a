#include "base/ScreenTicks.h"

#include "TestRegistry.h"
#include "doubles/ManualScheduler.h"

#include <QtTest>

#include <memory>

namespace TestScreenTicksFile {
namespace {
constexpr qint64 intervalMs = 3000;

struct Fixture
{
    QObject owner;
    ManualScheduler scheduler;
    int ticks = 0;
    std::unique_ptr<ScreenTicks> screen
        = std::make_unique<ScreenTicks>(&owner, scheduler, intervalMs, [this] { ++ticks; });
};
} // namespace

class TestScreenTicks final : public QObject
{
    Q_OBJECT

private slots:
    // Shown from its start: its owner read first, so the first showing reads nothing more.
    void ticksWhileShownAndNotAtTheFirstShowing()
    {
        Fixture f;
        f.screen->start();
        f.screen->appeared();
        QCOMPARE(f.ticks, 0);
        f.scheduler.advance(intervalMs - 1);
        QCOMPARE(f.ticks, 0);
        f.scheduler.advance(1);
        QCOMPARE(f.ticks, 1);
        f.scheduler.advance(2 * intervalMs);
        QCOMPARE(f.ticks, 3);
        QCOMPARE(f.scheduler.pendingCount(), 1);
    }

    // Hidden, nothing is left to run however long it waits; shown again it reads at once and ticks from then on,
    // once however often it is told.
    void hiddenItWaitsAndShownAgainItReadsAtOnce()
    {
        Fixture f;
        f.screen->start();
        f.scheduler.advance(intervalMs / 2);
        f.screen->disappeared();
        f.screen->disappeared();
        QVERIFY(!f.screen->ticking());
        QCOMPARE(f.scheduler.pendingCount(), 0);
        f.scheduler.advance(100 * intervalMs);
        QCOMPARE(f.ticks, 0);

        f.screen->appeared();
        QCOMPARE(f.ticks, 1);
        f.screen->appeared();
        QCOMPARE(f.ticks, 1);
        QCOMPARE(f.scheduler.pendingDelays(), QList<qint64> { intervalMs });
        f.scheduler.advance(intervalMs);
        QCOMPARE(f.ticks, 2);
    }

    // The owner goes first: its waiting tick goes with it.
    void aGoneScreenLeavesNothingToRun()
    {
        Fixture f;
        f.screen->start();
        f.screen.reset();
        QCOMPARE(f.scheduler.pendingCount(), 0);
        f.scheduler.advance(intervalMs);
        QCOMPARE(f.ticks, 0);
    }
};

PAVONET_TEST_CLASS(TestScreenTicks)
} // namespace TestScreenTicksFile
#include "TestScreenTicks.moc"
