// Terminal throughput: 50 MB of mixed text and SGR colour sequences is printed by `cat` through the real pty into the
// terminal and its widget (offscreen), against the same bytes fed to bare libvterm in this same run. Also reports the
// longest stall of the GUI thread during the flood, and the keystroke-to-echo latency of a second terminal while the
// first one floods, and the GUI thread's longest stall while many terminals are closed at once.

#include "BenchRatio.h"
#include "BenchSmoke.h"
#include "BenchStall.h"

#include "platform/PtyProcess.h"
#include "terminal/LocalProcessTerminal.h"
#include "terminal/TerminalEmulator.h"
#include "terminal/TerminalView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <vterm.h>

namespace {
using namespace Qt::StringLiterals;

const qint64 floodBytes = BenchSmoke::scaled<qint64>(50'000'000);
const int keystrokes = BenchSmoke::scaled(300, 10);
const QSize viewSize(900, 520);

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// Lines of words, a fifth of them coloured (16, 256 and direct colours, bold and underline), some accented.
QByteArray floodText(qint64 size)
{
    QRandomGenerator random(42);
    static const char* const words[]
        = { "build",    "ok",     "error:", "src/terminal/TerminalView.cpp:42", "warning", "passed", "café",
            "0x7ffd21", "[100%]", "linking" };
    QByteArray text;
    text.reserve(size + 256);
    while (text.size() < size) {
        const int count = 3 + int(random.bounded(14));
        for (int i = 0; i < count; ++i) {
            const int colour = int(random.bounded(20));
            if (colour == 0)
                text += "\x1b[1;31m";
            else if (colour == 1)
                text += "\x1b[38;5;" + QByteArray::number(random.bounded(256)) + "m";
            else if (colour == 2)
                text += "\x1b[4;38;2;" + QByteArray::number(random.bounded(256)) + ";120;40m";
            text += words[random.bounded(10)];
            if (colour <= 2)
                text += "\x1b[0m";
            text += ' ';
        }
        text += '\n';
    }
    return text;
}

QString floodFile()
{
    const QString path = folder().filePath(u"flood.txt"_s);
    if (!QFile::exists(path)) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(floodText(floodBytes));
    }
    return path;
}

int rowsOf(const QSize& size)
{
    return size.height() / int(std::ceil(QFontMetricsF(TerminalView::terminalFont()).height()));
}

int colsOf(const QSize& size)
{
    return int(size.width() / QFontMetricsF(TerminalView::terminalFont()).horizontalAdvance(QLatin1Char('M')));
}

PtyProcess::Launch catLaunch(const QStringList& arguments, const QString& program = u"/bin/cat"_s)
{
    PtyProcess::Launch launch;
    launch.program = program;
    launch.arguments = arguments;
    launch.environment = { u"PATH=/usr/bin:/bin"_s, u"TERM=xterm-256color"_s, u"LANG=C.UTF-8"_s };
    return launch;
}

// The flood through the pty, the emulator and the widget; seconds. Also what the full scroll-back takes.
double floodThroughTheTerminal(double& worstStallMs, double& worstBusyMs, qsizetype& scrollbackBytes,
                               int& scrollbackLines)
{
    const QString file = floodFile();
    auto* view = new TerminalView(std::make_unique<LocalProcessTerminal>());
    view->resize(viewSize);
    view->show();
    QCoreApplication::processEvents();
    LocalProcessTerminal* terminal = view->terminal();
    QEventLoop loop;
    QObject::connect(terminal, &LocalProcessTerminal::processEnded, &loop, &QEventLoop::quit);
    StallProbe probe;
    QElapsedTimer clock;
    clock.start();
    if (!terminal->startProcess(catLaunch({ file })).ok())
        return 0;
    loop.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    worstStallMs = probe.worst();
    worstBusyMs = probe.worstBusy();
    const bool sawTheEnd
        = terminal->emulator().screenText().contains(u"build"_s) || terminal->emulator().screenText().contains(u"ok"_s);
    if (!sawTheEnd)
        std::printf("warning: the flood's end is not on the screen\n");
    scrollbackBytes = terminal->emulator().scrollbackBytes();
    scrollbackLines = terminal->emulator().scrollbackCount();
    delete view;
    return seconds;
}

// The same bytes as the terminal receives them (the pty turns each line feed into CR LF) fed to libvterm alone, with
// its screen layer, at the widget's size; seconds.
double floodThroughBareLibvterm()
{
    QFile file(floodFile());
    file.open(QIODevice::ReadOnly);
    QByteArray bytes = file.readAll();
    bytes.replace("\n", "\r\n");
    VTerm* vt = vterm_new(rowsOf(viewSize), colsOf(viewSize));
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
    QElapsedTimer clock;
    clock.start();
    constexpr qsizetype chunk = 64 * 1024;
    for (qsizetype at = 0; at < bytes.size(); at += chunk)
        vterm_input_write(vt, bytes.constData() + at, size_t(qMin(chunk, bytes.size() - at)));
    vterm_screen_flush_damage(screen);
    const double seconds = clock.nsecsElapsed() / 1e9;
    vterm_free(vt);
    return seconds;
}

void terminalFlood(benchmark::State& state)
{
    for (auto _ : state) {
        double stall = 0;
        double busy = 0;
        qsizetype scrollbackBytes = 0;
        int scrollbackLines = 0;
        const double seconds = floodThroughTheTerminal(stall, busy, scrollbackBytes, scrollbackLines);
        state.SetIterationTime(seconds);
        state.counters["MB_per_s"] = floodBytes / 1e6 / seconds;
        state.counters["worst_stall_ms"] = stall;
        state.counters["worst_busy_ms"] = busy;
        std::printf("flood through pty, emulator and widget: %.2f s, %.1f MB/s; GUI thread blocked at most %.1f ms "
                    "(target <= 50), of which at most %.1f ms of its own work\n",
                    seconds, floodBytes / 1e6 / seconds, stall, busy);
        state.counters["scrollback_MiB"] = double(scrollbackBytes) / (1024 * 1024);
        std::printf("full scroll-back: %d lines in %.2f MiB (budget %.0f MiB)\n", scrollbackLines,
                    double(scrollbackBytes) / (1024 * 1024),
                    double(TerminalEmulator::scrollbackBudget) / (1024 * 1024));
    }
}
BENCHMARK(terminalFlood)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void bareLibvterm(benchmark::State& state)
{
    for (auto _ : state) {
        const double seconds = floodThroughBareLibvterm();
        state.SetIterationTime(seconds);
        state.counters["MB_per_s"] = floodBytes / 1e6 / seconds;
    }
}
BENCHMARK(bareLibvterm)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// One terminal floods (cat of the file, over and over) while keys are typed into another that runs cat, whose
// line discipline echoes each key at once: the time from the key press to the painted echo.
void keystrokeToEchoWhileAnotherFloods(benchmark::State& state)
{
    for (auto _ : state) {
        const QString file = floodFile();
        TerminalView flooding(std::make_unique<LocalProcessTerminal>());
        TerminalView typing(std::make_unique<LocalProcessTerminal>());
        for (TerminalView* view : { &flooding, &typing }) {
            view->resize(viewSize);
            view->show();
        }
        QCoreApplication::processEvents();
        if (!flooding.terminal()
                 ->startProcess(catLaunch({ u"-c"_s, u"while :; do cat \"$0\"; done"_s, file }, u"/bin/sh"_s))
                 .ok()
            || !typing.terminal()->startProcess(catLaunch({})).ok())
            return;
        QList<double> latencies;
        QElapsedTimer clock;
        QEventLoop loop;
        int typed = 0;
        int expectedColumn = 0;
        bool waitingForEcho = false;
        bool waitingForPaint = false;
        TerminalEmulator& emulator = typing.terminal()->emulator();
        const auto pressNext = [&] {
            const bool newLine = typed % 60 == 59;
            const int key = newLine ? int(Qt::Key_Return) : int(Qt::Key_A) + typed % 26;
            const QString text = newLine ? u"\r"_s : QString(QChar(u'a' + typed % 26));
            expectedColumn = newLine ? 0 : emulator.cursor().col + 1;
            waitingForEcho = true;
            clock.restart();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
            QCoreApplication::sendEvent(&typing, &press);
        };
        QObject::connect(typing.terminal(), &LocalProcessTerminal::screenChanged, &loop, [&] {
            if (waitingForEcho && emulator.cursor().col == expectedColumn) {
                waitingForEcho = false;
                waitingForPaint = true;
            }
        });
        QObject::connect(&typing, &TerminalView::framePainted, &loop, [&] {
            if (!waitingForPaint)
                return;
            waitingForPaint = false;
            latencies << clock.nsecsElapsed() / 1e6;
            if (++typed == keystrokes) {
                loop.quit();
                return;
            }
            // A person types a few keys a second; the next key comes after a short, uneven pause.
            QTimer::singleShot(10 + typed % 17, &loop, pressNext);
        });
        // Let the flood get going first.
        QTimer::singleShot(300, &loop, pressNext);
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
        std::sort(latencies.begin(), latencies.end());
        if (latencies.isEmpty())
            return;
        const double p50 = latencies.at(latencies.size() / 2);
        const double p99 = latencies.at(qMin(latencies.size() - 1, int(latencies.size() * 0.99)));
        state.SetIterationTime(p99 / 1000);
        state.counters["p99_ms"] = p99;
        std::printf("keystroke to painted echo while another terminal floods: %lld keys, p50 %.1f ms, p99 %.1f ms "
                    "(target < 16)\n",
                    qlonglong(latencies.size()), p50, p99);
    }
}
BENCHMARK(keystrokeToEchoWhileAnotherFloods)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Many terminals, each with a shell that runs a job, are closed at once, as closing a window of them does: the longest
// stall of the GUI thread from the close until every session is over (each one's processes gone and the session
// unlisted), and how long that took.
void closingManyTerminals(benchmark::State& state)
{
    const int count = BenchSmoke::scaled(50, 5);
    for (auto _ : state) {
        std::vector<std::unique_ptr<LocalProcessTerminal>> terminals;
        for (int i = 0; i < count; ++i) {
            terminals.push_back(std::make_unique<LocalProcessTerminal>());
            if (!terminals.back()
                     ->startProcess(catLaunch({ u"-c"_s, u"sleep 600 & echo up; wait"_s }, u"/bin/sh"_s))
                     .ok())
                return;
        }
        const auto allUp = [&] {
            return std::all_of(terminals.begin(), terminals.end(), [](const auto& terminal) {
                return terminal->emulator().screenText().contains(u"up"_s);
            });
        };
        QElapsedTimer waited;
        waited.start();
        while (!allUp() && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        QEventLoop loop;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (PtyProcess::listedSessions().isEmpty())
                loop.quit();
        });
        StallProbe probe;
        QElapsedTimer clock;
        clock.start();
        terminals.clear();
        check.start(5);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        const double seconds = clock.nsecsElapsed() / 1e9;
        const double stall = probe.worst();
        state.SetIterationTime(stall / 1000);
        state.counters["stall_ms"] = stall;
        std::printf("closing %d terminals at once: longest GUI stall %.1f ms (busy %.1f ms), all sessions over after "
                    "%.2f s%s\n",
                    count, stall, probe.worstBusy(), seconds,
                    PtyProcess::listedSessions().isEmpty() ? "" : ", some still listed");
    }
}
BENCHMARK(closingManyTerminals)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    BenchRatio reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double measured = reporter.time("terminalFlood/iterations:1/manual_time");
    const double bare = reporter.time("bareLibvterm/iterations:1/manual_time");
    if (measured > 0 && bare > 0)
        std::printf("terminal throughput %.1f MB/s, ratio %.2f to the bare emulator (target >= 0.7)\n",
                    floodBytes / 1e6 / (measured / 1000), bare / measured);
    benchmark::Shutdown();
    return 0;
}
