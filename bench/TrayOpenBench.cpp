// Opening the tray panel as a user does: a click on the tray icon of the running application, over the
// 200,000-message database, timed from the click to the end of the panel's first painted frame. The first opening of
// the run counts with the others. The baseline is an empty popup of the same size shown the same way.

#include "BenchHome.h"
#include "BenchPaint.h"
#include "BenchProfile.h"
#include "BenchRatio.h"
#include "BenchSmoke.h"

#include "app/PavonetApp.h"
#include "menubar/MenuBarExtra.h"

#include <QSystemTrayIcon>
#include <QWidget>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {
using Paint = BenchPaintApplication;

// After each opening the panel stays open this long (its reads land), and after closing it rests this long.
constexpr int openMs = 400;
constexpr int closedMs = 200;

std::unique_ptr<PavonetApp> s_app;
std::map<std::string, double> s_p95;

bool inWindowNamed(QObject* object, const QString& name)
{
    auto* widget = qobject_cast<QWidget*>(object);
    return widget && widget->window()->objectName() == name;
}

void report(benchmark::State& state, const char* what, const QList<double>& samples)
{
    const double p95 = Paint::percentile(samples, 0.95);
    s_p95[what] = p95;
    state.counters["p95_ms"] = p95;
    std::printf("%s p95 %.1f ms, median %.1f ms, first %.1f ms, worst %.1f ms over %lld openings\n", what, p95,
                Paint::percentile(samples, 0.5), samples.value(0), Paint::percentile(samples, 1.0),
                static_cast<long long>(samples.size()));
}

// A click on the tray icon, up to the panel painted; then the panel is closed again as a click elsewhere does.
void openTrayPanel(benchmark::State& state)
{
    MenuBarExtra* extra = s_app->menuBarExtra();
    QSystemTrayIcon* icon = extra->findChild<QSystemTrayIcon*>();
    const QList<double> samples = Paint::samplePaints(
        state, "the panel was not painted within 20 s",
        [icon] {
            return Paint::instance()->timeToPaint(
                [](QObject* painted) { return inWindowNamed(painted, QStringLiteral("menuBarWindow")); },
                [icon] { emit icon->activated(QSystemTrayIcon::Trigger); });
        },
        [extra] {
            Paint::idle(openMs);
            extra->panel()->hide();
            Paint::idle(closedMs);
        });
    report(state, "open tray panel", samples);
}
BENCHMARK(openTrayPanel)->UseManualTime()->Iterations(BenchSmoke::iterations(30))->Unit(benchmark::kMillisecond);

// Baseline: an empty frameless popup of the panel's size, shown and painted.
void emptyPopup(benchmark::State& state)
{
    const QSize size = s_app->menuBarExtra()->panel()->size();
    QList<double> samples;
    for (auto _ : state) {
        QWidget popup(nullptr, Qt::Popup | Qt::FramelessWindowHint);
        popup.setObjectName(QStringLiteral("emptyPopup"));
        popup.resize(size);
        const double ms = Paint::instance()->timeToPaint(
            [](QObject* painted) { return inWindowNamed(painted, QStringLiteral("emptyPopup")); },
            [&popup] { popup.show(); });
        samples << ms;
        state.SetIterationTime(ms / 1000);
        state.PauseTiming();
        popup.hide();
        Paint::idle(closedMs);
        state.ResumeTiming();
    }
    report(state, "empty popup", samples);
}
BENCHMARK(emptyPopup)->UseManualTime()->Iterations(BenchSmoke::iterations(30))->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    BenchHome home;
    BenchPaintApplication app(argc, argv);
    if (!benchLongUsedProfile()) {
        qCritical("TrayOpenBench: cannot prepare the data folder");
        return 1;
    }
    s_app = std::make_unique<PavonetApp>(std::make_unique<BenchSecrets>(true));
    s_app->start();
    // As on a desktop with a tray (the offscreen platform has none): the icon is shown.
    s_app->menuBarExtra()->show();
    // The window's start-up reads finish before the first click, as they do before a user reaches the tray.
    Paint::idle(MenuBarExtra::panelPreparedAfterMs + 1000);
    const int code = BenchRatio::runAndPrint(argc, argv, {});
    if (s_p95["empty popup"] > 0)
        std::printf("ratio open tray panel p95 / empty popup p95 = %.2f (target: open under 150 ms)\n",
                    s_p95["open tray panel"] / s_p95["empty popup"]);
    s_app.reset();
    return code;
}
