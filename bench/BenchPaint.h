#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

// The application of a benchmark that times how long until something is painted: it watches the paint events the
// GUI thread delivers, and the clock stops when the last paint of the first frame that painted a watched widget
// returned (a frame paints a window's widgets in one pass, before the event loop turns again).
class BenchPaintApplication final : public QApplication
{
public:
    using QApplication::QApplication;

    static BenchPaintApplication* instance()
    {
        return static_cast<BenchPaintApplication*>(QCoreApplication::instance());
    }

    bool notify(QObject* receiver, QEvent* event) override
    {
        const bool watched = m_loop && event->type() == QEvent::Paint && m_watched && m_watched(receiver);
        const bool outermost = m_loop && m_depth == 0 && !m_framePainted;
        const qint64 startNs = outermost ? m_clock.nsecsElapsed() : 0;
        // Named before it is handled: a handler may delete the receiver.
        const QString what = outermost
            ? QStringLiteral("%1%2 (event %3)")
                  .arg(QLatin1String(receiver->metaObject()->className()))
                  .arg(receiver->objectName().isEmpty() ? QString() : QStringLiteral(" ") + receiver->objectName())
                  .arg(int(event->type()))
            : QString();
        ++m_depth;
        const bool handled = QApplication::notify(receiver, event);
        --m_depth;
        if (outermost)
            m_busyNs += m_clock.nsecsElapsed() - startNs;
        if (outermost && m_logEvents && m_clock.nsecsElapsed() - startNs > m_logAboveNs)
            m_events << QStringLiteral("at %1 ms: %2 ms %3")
                            .arg(double(startNs) / 1e6, 0, 'f', 1)
                            .arg(double(m_clock.nsecsElapsed() - startNs) / 1e6, 0, 'f', 1)
                            .arg(what);
        if (outermost && m_clock.nsecsElapsed() - startNs > m_longestNs) {
            m_longestNs = m_clock.nsecsElapsed() - startNs;
            m_longest = what;
        }
        // The first frame ends with the outermost event that painted it: what the event loop's pass still runs after
        // it (quit() does not cut a pass of posted events short) paints later frames.
        if (watched && m_loop && !m_frameEnded) {
            m_elapsedMs = double(m_clock.nsecsElapsed()) / 1e6;
            if (!std::exchange(m_framePainted, true))
                QTimer::singleShot(0, m_loop, &QEventLoop::quit);
        }
        if (outermost && m_framePainted)
            m_frameEnded = true;
        return handled;
    }

    // Starts the clock, runs `act`, then the event loop until a widget that `watched` accepts is painted; the
    // milliseconds from the start of `act` to the end of that frame's paints, or -1 when none came within 20 s.
    double timeToPaint(std::function<bool(QObject*)> watched, const std::function<void()>& act)
    {
        QEventLoop loop;
        m_watched = std::move(watched);
        m_elapsedMs = -1;
        m_framePainted = false;
        m_frameEnded = false;
        m_longestNs = 0;
        m_busyNs = 0;
        m_longest.clear();
        m_events.clear();
        m_logEvents = qEnvironmentVariableIntValue("PAVONET_BENCH_VERBOSE") > 1;
        m_logAboveNs = qEnvironmentVariableIntValue("PAVONET_BENCH_VERBOSE") > 2 ? 0 : 1'000'000;
        m_loop = &loop;
        QTimer::singleShot(20'000, &loop, &QEventLoop::quit);
        m_clock.start();
        act();
        loop.exec();
        m_loop = nullptr;
        m_watched = nullptr;
        return m_framePainted ? m_elapsedMs : -1;
    }

    // The longest event the GUI thread handled during the last timeToPaint() before the frame, and what it was.
    double longestEventMs() const { return double(m_longestNs) / 1e6; }
    const QString& longestEvent() const { return m_longest; }
    // How long the GUI thread spent handling events during the last timeToPaint() before the frame.
    double busyMs() const { return double(m_busyNs) / 1e6; }

    // With PAVONET_BENCH_VERBOSE set, prints one measurement with how busy the GUI thread was and its longest event.
    void printIfVerbose(double ms) const
    {
        if (qEnvironmentVariableIsSet("PAVONET_BENCH_VERBOSE"))
            std::printf("  %.1f ms, GUI thread busy %.1f ms, longest event %.1f ms: %s\n", ms, busyMs(),
                        longestEventMs(), qPrintable(m_longest));
        for (const QString& event : m_events)
            std::printf("    %s\n", qPrintable(event));
    }

    // Runs the event loop for `ms` milliseconds.
    static void idle(int ms)
    {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

    // Runs the event loop until `done` holds, looking every few milliseconds; false when it did not within
    // `timeoutMs`, which is generous: a loaded machine may leave the GUI thread and the workers seconds without a core.
    static bool until(const std::function<bool()>& done, int timeoutMs = 20'000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() >= timeoutMs)
                return false;
            idle(5);
        }
        return true;
    }

    // Prints "<what> p95 N ms, median N ms, worst N ms over N openings", sets the benchmark's counters of the two and
    // gives the p95.
    static double report(benchmark::State& state, const char* what, const QList<double>& samples)
    {
        const double p95 = percentile(samples, 0.95);
        state.counters["p95_ms"] = p95;
        state.counters["median_ms"] = percentile(samples, 0.5);
        std::printf("%s p95 %.1f ms, median %.1f ms, worst %.1f ms over %lld openings\n", what, p95,
                    percentile(samples, 0.5), percentile(samples, 1.0), static_cast<long long>(samples.size()));
        return p95;
    }

    // Times `run` once per iteration as the benchmark's own time, then reports the samples as report() does.
    template<class Run> static double timed(benchmark::State& state, const char* what, Run run)
    {
        QList<double> samples;
        for (auto _ : state) {
            QElapsedTimer clock;
            clock.start();
            run();
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            samples << ms;
            state.SetIterationTime(ms / 1000);
        }
        return report(state, what, samples);
    }

    // One sample per iteration: `measure` times an opening to its paint (below 0 when nothing was painted in time,
    // which ends the benchmark with `timeoutError`); `between` runs untimed after each one, to close or settle.
    template<class Measure, class Between>
    static QList<double> samplePaints(benchmark::State& state, const char* timeoutError, Measure measure,
                                      Between between)
    {
        QList<double> samples;
        for (auto _ : state) {
            const double ms = measure();
            if (ms < 0) {
                state.SkipWithError(timeoutError);
                break;
            }
            samples << ms;
            instance()->printIfVerbose(ms);
            state.SetIterationTime(ms / 1000);
            state.PauseTiming();
            between();
            state.ResumeTiming();
        }
        return samples;
    }

    // The sample at the given fraction of the sorted samples (0.95 for p95).
    static double percentile(QList<double> samples, double p)
    {
        if (samples.isEmpty())
            return 0;
        std::sort(samples.begin(), samples.end());
        return samples.at(std::min<qsizetype>(samples.size() - 1, qsizetype(p * double(samples.size()))));
    }

private:
    QEventLoop* m_loop = nullptr;
    std::function<bool(QObject*)> m_watched;
    QElapsedTimer m_clock;
    double m_elapsedMs = -1;
    bool m_framePainted = false;
    bool m_frameEnded = false;
    int m_depth = 0;
    qint64 m_longestNs = 0;
    qint64 m_busyNs = 0;
    QString m_longest;
    // With PAVONET_BENCH_VERBOSE=2, every event over a millisecond before the frame, in order (3: every event).
    bool m_logEvents = false;
    qint64 m_logAboveNs = 1'000'000;
    QStringList m_events;
};
