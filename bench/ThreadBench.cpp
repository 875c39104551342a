#include "BenchRatio.h"
#include "InboxBenchData.h"

#include "db/LocalDB.h"
#include "db/MessageQueries.h"
#include "db/MessageRows.h"
#include "inbox/thread/IncrementalThreadBuilder.h"
#include "inbox/thread/ThreadBuilder.h"

#include <QCoreApplication>
#include <QDir>

#include <memory>

namespace {
constexpr int threadLimit = 1000;
// Messages that arrive one by one after the first thread, each sliding the newest-1000 window by one.
constexpr int arrivals = 2000;

// The busy contact's newest messages, oldest first: the first 1000 are the open thread, the rest arrive later.
QList<UnifiedMsgRow> s_rows;

// The thread model of the newest 1000 messages, built from scratch (what every inbox rebuild would cost).
void threadFullBuild(benchmark::State& state)
{
    const QList<UnifiedMsgRow> window = s_rows.mid(0, threadLimit);
    for (auto _ : state)
        benchmark::DoNotOptimize(ThreadBuilder::build(window));
}
BENCHMARK(threadFullBuild)->Unit(benchmark::kMicrosecond);

// The same model rebuilt after one new message: the window loses its oldest row and gains the new one. The pane
// holds the previous result, as it does in the application, so extending it pays for detaching that copy.
void threadRebuildAfterNewMessage(benchmark::State& state)
{
    IncrementalThreadBuilder builder;
    QList<UnifiedMsgRow> window = s_rows.mid(0, threadLimit);
    QList<ThreadItem> held = builder.update(window);
    qsizetype next = threadLimit;
    for (auto _ : state) {
        if (next == s_rows.size()) {
            state.PauseTiming();
            window = s_rows.mid(0, threadLimit);
            builder.reset();
            held = builder.update(window);
            next = threadLimit;
            state.ResumeTiming();
        }
        window.removeFirst();
        window.append(s_rows.at(next++));
        held = builder.update(window);
        benchmark::DoNotOptimize(held);
    }
    if (builder.lastPass() != IncrementalThreadBuilder::Pass::Incremental)
        state.SkipWithError("the rebuild was not incremental");
}
BENCHMARK(threadRebuildAfterNewMessage)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString folder
        = qEnvironmentVariable("PAVONET_BENCH_DATA", QDir::tempPath() + QStringLiteral("/pavonet-bench"));
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/inbox.db");
    if (!InboxBenchData().ensure(path)) {
        qCritical("ThreadBench: cannot generate %s", qPrintable(path));
        return 1;
    }
    {
        LocalDB db(path);
        s_rows = MessageQueries(db).fetchUnifiedThread(InboxBenchData::busyContactId(), threadLimit + arrivals);
    }
    if (s_rows.size() <= threadLimit) {
        qCritical("ThreadBench: the busy contact has only %lld messages", qlonglong(s_rows.size()));
        return 1;
    }
    return BenchRatio::runAndPrint(argc, argv, { { "threadRebuildAfterNewMessage", "threadFullBuild" } });
}
