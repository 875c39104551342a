#include "BenchHome.h"
#include "BenchPaint.h"
#include "BenchProfile.h"
#include "BenchRatio.h"
#include "BenchSmoke.h"

#include "app/PavonetApp.h"

#include <QAbstractItemView>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>

namespace {
using Paint = BenchPaintApplication;

// Start-up to the first window: the composition root, the main window with its root view and the tray.
void startupToFirstWindow(benchmark::State& state)
{
    for (auto _ : state) {
        PavonetApp app(std::make_unique<BenchSecrets>());
        app.start();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(startupToFirstWindow)->Unit(benchmark::kMillisecond);

// Baseline: an empty top-level window of the same size shown the same way.
void emptyWindow(benchmark::State& state)
{
    for (auto _ : state) {
        QWidget window;
        window.resize(1320, 820);
        window.show();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(emptyWindow)->Unit(benchmark::kMillisecond);

// A paint of the inbox's contact list that shows contacts.
bool paintsContacts(QObject* painted)
{
    auto* list = qobject_cast<QAbstractItemView*>(painted->parent());
    return list && list->objectName() == QLatin1String("contactList") && painted == list->viewport() && list->model()
        && list->model()->rowCount() > 0;
}

// A signed-in start on a long-used install, up to the first frame that paints the inbox's list with its contacts.
// Runs last: it fills the data folder the benchmarks above start empty.
void startupToPaintedInbox(benchmark::State& state)
{
    if (!benchLongUsedProfile()) {
        state.SkipWithError("cannot prepare the data folder");
        return;
    }
    std::unique_ptr<PavonetApp> app;
    const QList<double> samples = Paint::samplePaints(
        state, "the inbox was not painted within 20 s",
        [&app] {
            return Paint::instance()->timeToPaint(paintsContacts, [&app] {
                app = std::make_unique<PavonetApp>(std::make_unique<BenchSecrets>(true));
                app->start();
            });
        },
        [&app] {
            app.reset();
            Paint::idle(200);
        });
    std::printf("start to painted inbox on 200,000 messages: median %.0f ms, worst %.0f ms over %lld starts "
                "(target < 1000 ms)\n",
                Paint::percentile(samples, 0.5), Paint::percentile(samples, 1.0),
                static_cast<long long>(samples.size()));
}
BENCHMARK(startupToPaintedInbox)->UseManualTime()->Iterations(BenchSmoke::iterations(5))->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    BenchHome home;
    BenchPaintApplication app(argc, argv);
    return BenchRatio::runAndPrint(argc, argv,
                                   { { "startupToFirstWindow", "emptyWindow" },
                                     { "startupToPaintedInbox/iterations:5/manual_time", "emptyWindow" } });
}
