#include "BenchHome.h"
#include "BenchRatio.h"

#include "app/PavonetApp.h"
#include "platform/SecretStore.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>

namespace {
// No secret service: the application starts signed out, as on a fresh machine.
class NoSecrets final : public SecretStore
{
public:
    std::optional<QString> lookup(const QString&, const QString&) override { return std::nullopt; }
    bool store(const QString&, const QString&, const QString&, const QString&) override { return false; }
    bool remove(const QString&, const QString&) override { return true; }
};

// Start-up to the first window: the composition root, the main window with its root view and the tray.
void startupToFirstWindow(benchmark::State& state)
{
    for (auto _ : state) {
        PavonetApp app(std::make_unique<NoSecrets>());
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
} // namespace

int main(int argc, char** argv)
{
    BenchHome home;
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Pavonet"));
    QApplication::setApplicationName(QStringLiteral("Pavonet"));
    return BenchRatio::runAndPrint(argc, argv, { { "startupToFirstWindow", "emptyWindow" } });
}
