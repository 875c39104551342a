#include "TestRegistry.h"

#include "TestWait.h"
#include "doubles/GuardActs.h"

#include <QTemporaryDir>
#include <QtTest>

// The guard of the database file against seeded sequences of what users, their tools and other programs do to it
// and of what replaces it (GuardActs), each checked after every step. A short run; bench_database_guard runs them by
// the thousand. A seed that once broke a check stays here as a row of its own.
class TestDatabaseGuard final : public QObject
{
    Q_OBJECT

private slots:
    void generatedSequencesHoldWhatTheGuardMustHold_data()
    {
        QTest::addColumn<quint64>("seed");
        QTest::addColumn<int>("megabytes");
        for (quint64 seed = 1; seed <= 24; ++seed)
            QTest::addRow("seed %llu, a small file", static_cast<unsigned long long>(seed)) << seed << 1;
        // A log set aside with its cut, given back when the same bytes come back (moved away and back after the same
        // bytes were put in place; a backup put back, then the crashed file copied in again).
        // Two logs set aside within one second; a log set aside that a backup put back already holds.
        for (const quint64 seed :
             { quint64(200009), quint64(202035), quint64(206027), quint64(302010), quint64(310150) })
            QTest::addRow("seed %llu, a small file", static_cast<unsigned long long>(seed)) << seed << 1;
        // The same bytes put in place after a backup was put back that the log continued.
        QTest::addRow("seed 5020152, a small file") << quint64(5020152) << 1;
        // A backup put back with its side files after a run that wrote nothing: its log went aside, and was read into
        // the file of that run when it came back.
        QTest::addRow("seed 7013196, a small file") << quint64(7013196) << 1;
        for (const quint64 seed : { quint64(101), quint64(102) })
            QTest::addRow("seed %llu, a file of 24 MB", static_cast<unsigned long long>(seed)) << seed << 24;
        // Moved away while a checkpoint of a large file ran.
        QTest::addRow("seed 5003099, a file of 200 MB") << quint64(5003099) << 200;
    }
    void generatedSequencesHoldWhatTheGuardMustHold()
    {
        QFETCH(quint64, seed);
        QFETCH(int, megabytes);
        QTemporaryDir dir;
        GuardActs::Options options;
        options.dbHost = QStringLiteral(PAVONET_DB_HOST);
        options.walHolder = QStringLiteral(PAVONET_WAL_HOLDER);
        options.folder = dir.path();
        options.megabytes = megabytes;
        const GuardActs::Result result = GuardActs::run(seed, options);
        QVERIFY2(result.broken.isEmpty(),
                 qPrintable(result.broken + QStringLiteral("\nacts: ") + result.acts.join(QStringLiteral(", "))));
    }
};

PAVONET_TEST_CLASS(TestDatabaseGuard)
#include "TestDatabaseGuard.moc"
