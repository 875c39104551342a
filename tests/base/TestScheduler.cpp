#include "base/Scheduler.h"

#include "TestRegistry.h"

#include <QtTest>

namespace TestSchedulerFile {

class TestScheduler final : public QObject
{
    Q_OBJECT

private slots:
    // A task cancelled once due never runs: the timer that waited for it only goes at the next turn of the loop,
    // where it must not fire first.
    void aCancelledTaskNeverRuns()
    {
        QObject context;
        int runs = 0;
        const quint64 task = Scheduler::system().schedule(0, &context, [&runs] { ++runs; });
        Scheduler::system().cancel(task);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QCOMPARE(runs, 0);
    }
};

PAVONET_TEST_CLASS(TestScheduler)
} // namespace TestSchedulerFile
#include "TestScheduler.moc"
