#include "db/KeptWrites.h"

#include "TestRegistry.h"
#include "TestWait.h"
#include "base/WorkerRead.h"
#include "doubles/LogCapture.h"
#include "doubles/TempDatabase.h"

#include <QSignalSpy>
#include <QtTest>

namespace TestKeptWritesFile {
namespace {
using namespace Qt::StringLiterals;

// A file with one table of notes; the engine's connection stands in for another program holding the write lock.
struct Fixture
{
    TempDatabase t { LocalDB::Schema::Skip };
    QObject receiver;
    // What each delivery got: the stored body, or "failed: " and the message.
    QStringList delivered;

    Fixture()
    {
        QVERIFY(
            t.db().run(u"CREATE TABLE notes(id INTEGER PRIMARY KEY, body TEXT NOT NULL CHECK(body <> 'refused'));"_s));
        // The first try waits this long for the lock, not the whole press budget.
        t.db().setBusyTimeout(100);
    }

    bool keep(const QString& body, QObject* to = nullptr)
    {
        return t.db().kept().write(
            u"Saving the note"_s,
            [body](LocalDB& db) -> Result<QString> {
                if (!db.run(u"INSERT INTO notes(body) VALUES(?);"_s, { body }))
                    return db.failure(u"Saving the note"_s);
                return body;
            },
            to ? to : &receiver,
            [this](Result<QString> stored) { delivered << (stored.ok() ? *stored : u"failed: "_s + stored.error()); });
    }

    QString stored()
    {
        return t.engineScalar(u"SELECT group_concat(body) FROM (SELECT body FROM notes ORDER BY id);"_s)
            .value_or(QString());
    }
};
} // namespace

class TestKeptWrites final : public QObject
{
    Q_OBJECT

private slots:
    void aFreeLockStoresAtOnce()
    {
        Fixture f;
        QVERIFY(!f.keep(u"a"_s));
        QCOMPARE(f.delivered, QStringList { u"a"_s });
        QCOMPARE(f.t.db().kept().pendingCount(), 0);
        QCOMPARE(f.stored(), u"a"_s);
    }

    // The write returns while another program still holds the lock; the results are kept, in order, and each lands
    // once when the lock is free.
    void resultsUnderAHeldLockAreKeptAndLandOnce()
    {
        Fixture f;
        QSignalSpy pending(&f.t.db().kept(), &KeptWrites::pendingChanged);
        QVERIFY(f.t.engineExec(u"BEGIN IMMEDIATE;"_s));
        QVERIFY(f.keep(u"a"_s));
        QVERIFY(f.keep(u"b"_s));
        QCOMPARE(f.t.db().kept().pendingCount(), 2);
        QVERIFY(f.delivered.isEmpty());
        QVERIFY(f.t.engineExec(u"COMMIT;"_s));
        QTRY_COMPARE(f.delivered, (QStringList { u"a"_s, u"b"_s }));
        QCOMPARE(f.t.db().kept().pendingCount(), 0);
        QCOMPARE(f.stored(), u"a,b"_s);
        QCOMPARE(pending.size(), 4);
    }

    // A result that arrives after the lock was freed but before the kept ones landed is stored after them.
    void aLaterResultWaitsBehindTheKeptOnes()
    {
        Fixture f;
        QVERIFY(f.t.engineExec(u"BEGIN IMMEDIATE;"_s));
        QVERIFY(f.keep(u"a"_s));
        QVERIFY(f.t.engineExec(u"COMMIT;"_s));
        QVERIFY(f.keep(u"b"_s));
        QTRY_COMPARE(f.delivered.size(), 2);
        QCOMPARE(f.stored(), u"a,b"_s);
    }

    // A failure that waiting will not mend is delivered as it is, at once or once the lock is free, and what is kept
    // behind it still lands.
    void failuresThatWillNotPassAreDelivered()
    {
        Fixture f;
        QVERIFY(!f.keep(u"refused"_s));
        QVERIFY2(f.delivered.value(0).startsWith(u"failed: Saving the note failed: CHECK constraint failed"_s),
                 qPrintable(f.delivered.value(0)));

        QVERIFY(f.t.engineExec(u"BEGIN IMMEDIATE;"_s));
        QVERIFY(f.keep(u"refused"_s));
        QVERIFY(f.keep(u"b"_s));
        QVERIFY(f.t.engineExec(u"COMMIT;"_s));
        QTRY_COMPARE(f.delivered.size(), 3);
        QVERIFY(f.delivered.at(1).startsWith(u"failed: "_s));
        QCOMPARE(f.delivered.at(2), u"b"_s);
        QCOMPARE(f.stored(), u"b"_s);
    }

    // The screen that waited is gone: the result lands all the same, and nothing is delivered to it.
    void aResultOutlivesItsReceiver()
    {
        Fixture f;
        auto screen = std::make_unique<QObject>();
        QVERIFY(f.t.engineExec(u"BEGIN IMMEDIATE;"_s));
        QVERIFY(f.keep(u"a"_s, screen.get()));
        screen.reset();
        QVERIFY(f.t.engineExec(u"COMMIT;"_s));
        QTRY_COMPARE(f.t.db().kept().pendingCount(), 0);
        QCOMPARE(f.stored(), u"a"_s);
        QVERIFY(f.delivered.isEmpty());
    }

    // The connection closes (the application quits) with results kept: once the lock is free they are stored by the
    // last try, once each, also when a try on a worker was running at that moment.
    void theEndStoresWhatIsKeptOnce()
    {
        Fixture f;
        QVERIFY(f.t.engineExec(u"BEGIN IMMEDIATE;"_s));
        QVERIFY(f.keep(u"a"_s));
        QVERIFY(f.keep(u"b"_s));
        QVERIFY(f.t.engineExec(u"COMMIT;"_s));
        f.t.reopen(LocalDB::Schema::Skip);
        QCOMPARE(f.stored(), u"a,b"_s);
        // A try that was queued on a worker by then stores nothing again.
        waitForWorkers();
        QCOMPARE(f.stored(), u"a,b"_s);
    }

    // While the lock stays taken to the end, what could not be stored is logged by its action, not dropped silently.
    void theEndLogsWhatItCouldNotStore()
    {
        Fixture f;
        QVERIFY(f.t.engineExec(u"BEGIN IMMEDIATE;"_s));
        QVERIFY(f.keep(u"a"_s));
        {
            const LogCapture log;
            f.t.reopen(LocalDB::Schema::Skip);
            QVERIFY2(log.all().contains(u"KeptWrites.finish: Saving the note could not be stored before the end and is "
                                        "lost: "_s),
                     qPrintable(log.all()));
        }
        // Nor does a try queued on a worker store it after it was logged as lost.
        QVERIFY(f.t.engineExec(u"COMMIT;"_s));
        waitForWorkers();
        QCOMPARE(f.stored(), QString());
    }
};

PAVONET_TEST_CLASS(TestKeptWrites)
} // namespace TestKeptWritesFile
#include "TestKeptWrites.moc"
