// Plays the generated sequences of the database guard's checks (tests/doubles/GuardActs) by the thousand: most on a
// file of 1 MB, one in every `every` on a file of `megabytes` MB. Prints how many ran, how long they took, and every
// seed that broke a check (that seed then becomes a row of tests/db/TestDatabaseGuard).
//
//   bench_database_guard [sequences] [first seed] [megabytes of a large file] [one large file in every]
//
// Several can run side by side on seeds of their own.

#include "BenchSmoke.h"
#include "doubles/GuardActs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const auto number = [&arguments](int at, qint64 fallback) {
        bool ok = false;
        const qint64 value = arguments.value(at).toLongLong(&ok);
        return ok ? value : fallback;
    };
    const qint64 sequences = BenchSmoke::on() ? 2 : number(1, 1000);
    const quint64 firstSeed = quint64(number(2, 1));
    const int largeMegabytes = BenchSmoke::on() ? 4 : int(number(3, 300));
    const qint64 every = std::max<qint64>(1, number(4, 40));

    qint64 small = 0;
    qint64 large = 0;
    qint64 broken = 0;
    QElapsedTimer clock;
    clock.start();
    for (qint64 i = 0; i < sequences; ++i) {
        const quint64 seed = firstSeed + quint64(i);
        const bool isLarge = (i + 1) % every == 0 || (BenchSmoke::on() && i == 1);
        QTemporaryDir dir;
        GuardActs::Options options;
        options.dbHost = QStringLiteral(PAVONET_DB_HOST);
        options.walHolder = QStringLiteral(PAVONET_WAL_HOLDER);
        options.folder = dir.path();
        options.megabytes = isLarge ? largeMegabytes : 1;
        const GuardActs::Result result = GuardActs::run(seed, options);
        (isLarge ? large : small) += 1;
        if (!result.broken.isEmpty()) {
            ++broken;
            std::printf("seed %llu (%d MB) broke: %s\n  acts: %s\n", static_cast<unsigned long long>(seed),
                        options.megabytes, qPrintable(result.broken),
                        qPrintable(result.acts.join(QStringLiteral(", "))));
            std::fflush(stdout);
        }
        if ((i + 1) % 50 == 0) {
            std::printf("... %lld sequences, %lld broken, %.0f s\n", static_cast<long long>(i + 1),
                        static_cast<long long>(broken), double(clock.elapsed()) / 1000);
            std::fflush(stdout);
        }
    }
    const double seconds = double(clock.elapsed()) / 1000;
    std::printf("sequences = %lld (%lld on 1 MB, %lld on %d MB), seeds %llu to %llu\n",
                static_cast<long long>(small + large), static_cast<long long>(small), static_cast<long long>(large),
                largeMegabytes, static_cast<unsigned long long>(firstSeed),
                static_cast<unsigned long long>(firstSeed + quint64(sequences) - 1));
    std::printf("broken = %lld\n", static_cast<long long>(broken));
    std::printf("time = %.1f s, %.2f s per sequence\n", seconds, sequences > 0 ? seconds / double(sequences) : 0.0);
    return broken == 0 ? 0 : 1;
}
