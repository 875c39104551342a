// Plays the generated sequences of the database guard's checks (tests/doubles/GuardActs) by the thousand: most on a
// file of 1 MB, one in every `every` on a file of `megabytes` MB. Prints how many ran, how long they took, and every
// seed that broke a check (that seed then becomes a row of tests/db/TestDatabaseGuard). With --seeds, plays the seeds
// listed, each on a file of 1 MB and of `megabytes` MB; with --recipes, every fixed recipe on a file of `megabytes` MB.
//
//   bench_database_guard [sequences] [first seed] [megabytes of a large file] [one large file in every]
//   bench_database_guard --seeds <seed>,<seed>,... [megabytes]
//   bench_database_guard --recipes [megabytes]
//
// Several can run side by side on seeds of their own.

#include "BenchSmoke.h"
#include "doubles/GuardActs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {
struct Tally
{
    qint64 small = 0;
    qint64 large = 0;
    qint64 broken = 0;
    QElapsedTimer clock;
};

// Plays one sequence or recipe in a folder of its own and reports a broken check.
void play(Tally& tally, const QString& what, int megabytes,
          const std::function<GuardActs::Result(const GuardActs::Options&)>& run)
{
    QTemporaryDir dir;
    // PAVONET_GUARD_KEEP=1 keeps the folder of a sequence that broke a check, to look at its files.
    dir.setAutoRemove(!qEnvironmentVariableIsSet("PAVONET_GUARD_KEEP"));
    GuardActs::Options options;
    options.dbHost = QStringLiteral(PAVONET_DB_HOST);
    options.walHolder = QStringLiteral(PAVONET_WAL_HOLDER);
    options.folder = dir.path();
    options.megabytes = megabytes;
    const GuardActs::Result result = run(options);
    if (result.broken.isEmpty())
        dir.setAutoRemove(true);
    (megabytes > 1 ? tally.large : tally.small) += 1;
    if (!result.broken.isEmpty()) {
        ++tally.broken;
        std::printf("%s (%d MB) broke: %s\n  acts: %s\n", qPrintable(what), megabytes, qPrintable(result.broken),
                    qPrintable(result.acts.join(QStringLiteral(", "))));
        if (!dir.autoRemove())
            std::printf("  folder: %s\n", qPrintable(dir.path()));
        std::fflush(stdout);
    }
}

void progress(const Tally& tally)
{
    std::printf("... %lld sequences, %lld broken, %.0f s\n", static_cast<long long>(tally.small + tally.large),
                static_cast<long long>(tally.broken), double(tally.clock.elapsed()) / 1000);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const auto number = [&arguments](int at, qint64 fallback) {
        bool ok = false;
        const qint64 value = arguments.value(at).toLongLong(&ok);
        return ok ? value : fallback;
    };
    Tally tally;
    tally.clock.start();
    const QString mode = arguments.value(1);
    if (mode == u"--recipes" || mode == u"--seeds") {
        const int megabytes = BenchSmoke::on() ? 4 : int(number(mode == u"--seeds" ? 3 : 2, 300));
        if (mode == u"--recipes") {
            for (const QString& recipe : GuardActs::recipes()) {
                play(tally, QStringLiteral("recipe \"%1\"").arg(recipe), megabytes,
                     [&](const GuardActs::Options& options) { return GuardActs::recipe(recipe, options); });
            }
        } else {
            for (const QString& word : arguments.value(2).split(u',', Qt::SkipEmptyParts)) {
                const quint64 seed = word.toULongLong();
                for (const int size : { 1, megabytes }) {
                    play(tally, QStringLiteral("seed %1").arg(seed), size,
                         [&](const GuardActs::Options& options) { return GuardActs::run(seed, options); });
                }
            }
        }
    } else {
        const qint64 sequences = BenchSmoke::on() ? 2 : number(1, 1000);
        const quint64 firstSeed = quint64(number(2, 1));
        const int largeMegabytes = BenchSmoke::on() ? 4 : int(number(3, 300));
        const qint64 every = std::max<qint64>(1, number(4, 40));
        for (qint64 i = 0; i < sequences; ++i) {
            const quint64 seed = firstSeed + quint64(i);
            const bool isLarge = (i + 1) % every == 0 || (BenchSmoke::on() && i == 1);
            play(tally, QStringLiteral("seed %1").arg(seed), isLarge ? largeMegabytes : 1,
                 [&](const GuardActs::Options& options) { return GuardActs::run(seed, options); });
            if ((i + 1) % 50 == 0)
                progress(tally);
        }
        std::printf("seeds %llu to %llu\n", static_cast<unsigned long long>(firstSeed),
                    static_cast<unsigned long long>(firstSeed + quint64(sequences) - 1));
    }
    const double seconds = double(tally.clock.elapsed()) / 1000;
    const qint64 total = tally.small + tally.large;
    std::printf("sequences = %lld (%lld on 1 MB, %lld on larger files)\n", static_cast<long long>(total),
                static_cast<long long>(tally.small), static_cast<long long>(tally.large));
    std::printf("broken = %lld\n", static_cast<long long>(tally.broken));
    std::printf("time = %.1f s, %.2f s per sequence\n", seconds, total > 0 ? seconds / double(total) : 0.0);
    return tally.broken == 0 ? 0 : 1;
}
