#include "TestRegistry.h"

#include "TestWait.h"
#include "db/PreparedStatements.h"
#include "doubles/TempDatabase.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <thread>

class TestLocalDB final : public QObject
{
    Q_OBJECT

private slots:
    void openSetsWalAndForeignKeys()
    {
        TempDatabase t(LocalDB::Schema::Skip);
        QCOMPARE(t.db().scalar(QStringLiteral("PRAGMA journal_mode;")), QStringLiteral("wal"));
        QCOMPARE(t.db().scalar(QStringLiteral("PRAGMA foreign_keys;")), QStringLiteral("1"));
        QCOMPARE(t.db().busyTimeout(), 5000);
    }

    // Another process's write lock is waited for while it is held within the time-out, and a write fails as busy
    // once the time-out has passed.
    void writeWaitsForTheLockWithinItsTimeOut()
    {
        TempDatabase t(LocalDB::Schema::Skip);
        QVERIFY(t.db().run(QStringLiteral("CREATE TABLE t(x INTEGER);")));
        QVERIFY(t.engineExec(QStringLiteral("BEGIN IMMEDIATE;")));
        std::thread release([&t] {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            sqlite3_exec(t.engine(), "COMMIT;", nullptr, nullptr, nullptr);
        });
        const bool written = t.db().run(QStringLiteral("INSERT INTO t VALUES(1);"));
        release.join();
        QVERIFY(written);

        QVERIFY(t.engineExec(QStringLiteral("BEGIN IMMEDIATE;")));
        t.db().setBusyTimeout(100);
        QVERIFY(!t.db().run(QStringLiteral("INSERT INTO t VALUES(2);")));
        QVERIFY(t.engineExec(QStringLiteral("COMMIT;")));
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM t;")), QStringLiteral("1"));
    }

    // A connection opened while another holds the file's lock waits for it like any statement: its first statement
    // came before the wait was set up, and the open failed at once as "database is locked".
    void openWaitsForAnotherConnectionsLock()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "CREATE TABLE t(x); BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
        std::thread release([other] {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
        });
        LocalDB db(path, LocalDB::Schema::Skip);
        release.join();
        sqlite3_close(other);
        QCOMPARE(db.openError(), std::nullopt);
        QCOMPARE(db.scalar(QStringLiteral("PRAGMA journal_mode;")), QStringLiteral("wal"));
    }

    // The file holds every message: a new one, its -wal and -shm, and one an older run left readable by everyone
    // are this user's alone once the application opens it.
    void databaseFilesAreOwnerOnly()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        const QFileDevice::Permissions ownerOnly
            = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
        {
            LocalDB db(path);
            QVERIFY(db.run(QStringLiteral("CREATE TABLE IF NOT EXISTS t(x);")));
            for (const QString& file : { path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm") })
                QCOMPARE(QFile::permissions(file), ownerOnly);
        }
        QVERIFY(QFile::setPermissions(path, ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        LocalDB again(path);
        QCOMPARE(QFile::permissions(path), ownerOnly);
    }

    void openFailureLeavesEveryQueryEmpty()
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("PrivateFiles.createFile: cannot create .*"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("LocalDB: failed to open .*"));
        LocalDB db(QStringLiteral("/proc/no-such-folder/qorvlocal.db"));
        QVERIFY(!db.isOpen());
        // The failed open was logged; the reads on the closed connection fail quietly, but a caller can tell.
        const LocalDB::ReadCheck check(db);
        QVERIFY(!db.scalar(QStringLiteral("SELECT 1;")));
        QVERIFY(check.failed());
        QVERIFY(!db.tableExists(QStringLiteral("contact")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("LocalDB.run prepare failed: .*"));
        QVERIFY(!db.run(QStringLiteral("CREATE TABLE t(x);")));
    }

    void runExecutesOnlyTheFirstStatement()
    {
        TempDatabase t(LocalDB::Schema::Skip);
        LocalDB& db = t.db();
        QVERIFY(db.run(QStringLiteral("CREATE TABLE t(x TEXT NOT NULL, y);")));
        QVERIFY(db.run(QStringLiteral("INSERT INTO t VALUES('a', 1); INSERT INTO t VALUES('b', 2);")));
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t;")), QStringLiteral("1"));
        // A SELECT succeeds whether or not it matches; surplus values are dropped.
        QVERIFY(db.run(QStringLiteral("SELECT x FROM t WHERE x=?;"), { QStringLiteral("zz"), 42 }));
        QVERIFY(db.run(QStringLiteral("INSERT INTO t VALUES(?, ?);"), { QStringLiteral("c"), 3, 4 }));
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t;")), QStringLiteral("2"));
    }

    void failuresAreReportedWithTheirCode()
    {
        TempDatabase t(LocalDB::Schema::Skip);
        LocalDB& db = t.db();
        QVERIFY(db.run(QStringLiteral("CREATE TABLE t(id TEXT PRIMARY KEY, x TEXT NOT NULL);")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("LocalDB.run prepare failed: .* \u2014 SELEC oops"));
        QVERIFY(!db.run(QStringLiteral("SELEC oops")));

        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("LocalDB.run step failed \\(rc=19\\): .* \u2014 INSERT INTO t.*"));
        const LocalDB::WriteResult missing = db.write(QStringLiteral("INSERT INTO t(id, x) VALUES('a', ?);"), {});
        QVERIFY(!missing.ok());
        QCOMPARE(missing.code & 0xff, SQLITE_CONSTRAINT);

        QVERIFY(db.run(QStringLiteral("INSERT INTO t VALUES('a', 'x');")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("LocalDB.run step failed .*"));
        QVERIFY(db.write(QStringLiteral("INSERT INTO t VALUES('a', 'y');")).primaryKeyConflict());

        const LocalDB::WriteResult update
            = db.write(QStringLiteral("UPDATE t SET x='z' WHERE id=?;"), { QStringLiteral("b") });
        QVERIFY(update.ok());
        QCOMPARE(update.changes, 0);
    }

    void valuesBindByTheirKind()
    {
        TempDatabase t(LocalDB::Schema::Skip);
        LocalDB& db = t.db();
        QVERIFY(db.run(QStringLiteral("CREATE TABLE v(a, b, c, d, e);")));
        const std::optional<QString> absent;
        const std::optional<QString> present = QStringLiteral("here");
        QVERIFY(db.run(QStringLiteral("INSERT INTO v VALUES(?,?,?,?,?);"),
                       { QStringLiteral("text"), qint64(1) << 40, 2.5, absent, present }));
        QCOMPARE(db.scalar(QStringLiteral("SELECT typeof(a)||typeof(b)||typeof(c)||typeof(d)||typeof(e) FROM v;")),
                 QStringLiteral("textintegerrealnulltext"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT b FROM v;")), QStringLiteral("1099511627776"));
        QVERIFY(!db.scalar(QStringLiteral("SELECT d FROM v;")));
        // Text is bound whole, a NUL inside included, and reads back whole through every reader.
        const QString withNul = QStringLiteral("before") + QChar(0) + QStringLiteral("after \u00e9");
        QVERIFY(db.run(QStringLiteral("UPDATE v SET a=?;"), { withNul }));
        QCOMPARE(db.scalar(QStringLiteral("SELECT length(CAST(a AS BLOB)) FROM v;")), QStringLiteral("15"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT a FROM v;")), withNul);
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM v WHERE a=?;"), { withNul }), QStringLiteral("1"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM v WHERE a=?;"), { QStringLiteral("before") }),
                 QStringLiteral("0"));
        const auto read = [](const Statement& row) { return row.text(0); };
        QCOMPARE(db.selectOne(QStringLiteral("SELECT a FROM v;"), {}, read), withNul);
        PreparedStatements kept(db);
        QCOMPARE(kept.scalar(QStringLiteral("SELECT a FROM v WHERE a=?;"), { withNul }), withNul);
        static_assert(!std::is_constructible_v<DbValue, bool>);
        static_assert(!std::is_constructible_v<DbValue, const char*>);
        static_assert(std::is_constructible_v<DbValue, int>);
    }

    void schemaProbes()
    {
        TempDatabase t(LocalDB::Schema::Skip);
        LocalDB& db = t.db();
        QVERIFY(db.run(QStringLiteral("CREATE TABLE p(Name TEXT, x INTEGER);")));
        QVERIFY(db.tableExists(QStringLiteral("p")));
        QVERIFY(!db.tableExists(QStringLiteral("q")));
        QVERIFY(db.columnExists(QStringLiteral("p"), QStringLiteral("Name")));
        QVERIFY(!db.columnExists(QStringLiteral("p"), QStringLiteral("name")));
        QVERIFY(!db.columnExists(QStringLiteral("q"), QStringLiteral("x")));
        QCOMPARE(db.tableSQL(QStringLiteral("p")), QStringLiteral("CREATE TABLE p(Name TEXT, x INTEGER)"));
        QVERIFY(!db.tableSQL(QStringLiteral("q")));
        QVERIFY(db.addColumnIfMissing(QStringLiteral("p"), QStringLiteral("y"), QStringLiteral("y TEXT")));
        QVERIFY(db.addColumnIfMissing(QStringLiteral("p"), QStringLiteral("y"), QStringLiteral("y TEXT")));
        QVERIFY(!db.addColumnIfMissing(QStringLiteral("q"), QStringLiteral("y"), QStringLiteral("y TEXT")));
        QVERIFY(db.columnExists(QStringLiteral("p"), QStringLiteral("y")));
    }

    void failedTransactionRollsBackAndLeavesNoneOpen()
    {
        TempDatabase t(LocalDB::Schema::Skip);
        LocalDB& db = t.db();
        QVERIFY(db.run(QStringLiteral("CREATE TABLE t(id TEXT PRIMARY KEY);")));
        {
            LocalDB::Transaction transaction(db);
            QVERIFY(transaction.isActive());
            QVERIFY(db.run(QStringLiteral("INSERT INTO t VALUES('a');")));
            // Left without commit: an early return.
        }
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t;")), QStringLiteral("0"));

        {
            LocalDB::Transaction outer(db);
            QVERIFY(db.run(QStringLiteral("INSERT INTO t VALUES('b');")));
            {
                LocalDB::Transaction inner(db);
                QVERIFY(db.run(QStringLiteral("INSERT INTO t VALUES('c');")));
                inner.rollback();
            }
            {
                LocalDB::Transaction inner(db);
                QVERIFY(db.run(QStringLiteral("INSERT INTO t VALUES('d');")));
                QVERIFY(inner.commit());
            }
            QVERIFY(outer.commit());
        }
        QCOMPARE(db.scalar(QStringLiteral("SELECT group_concat(id) FROM (SELECT id FROM t ORDER BY id);")),
                 QStringLiteral("b,d"));
        // Back in autocommit: the engine can write.
        QVERIFY(t.engineExec(QStringLiteral("INSERT INTO t VALUES('engine');")));
    }

    void transactionWaitsForTheEnginesLock()
    {
        TempDatabase t(LocalDB::Schema::Skip);
        LocalDB& db = t.db();
        QVERIFY(db.run(QStringLiteral("CREATE TABLE t(id TEXT PRIMARY KEY);")));
        QVERIFY(t.engineExec(QStringLiteral("BEGIN IMMEDIATE; INSERT INTO t VALUES('engine');")));
        // The engine holds the write lock; a reader still sees the committed state.
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t;")), QStringLiteral("0"));
        QVERIFY(t.engineExec(QStringLiteral("COMMIT;")));
        LocalDB::Transaction transaction(db);
        QVERIFY(transaction.isActive());
        QVERIFY(db.run(QStringLiteral("INSERT INTO t VALUES('app');")));
        QVERIFY(transaction.commit());
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT COUNT(*) FROM t;")), QStringLiteral("2"));
    }

    // A press under another program's write lock gives up after a short wait: none of its writes is made, it says
    // the database is busy, and the connection waits its own time-out again afterwards. Once the lock is free the
    // same press makes all of its writes.
    void pressUnderAnotherWritersLockChangesNothing()
    {
        TempDatabase t(LocalDB::Schema::Skip);
        LocalDB& db = t.db();
        QVERIFY(db.run(QStringLiteral("CREATE TABLE t(id TEXT PRIMARY KEY);")));
        const auto pressBoth = [&db] {
            return db.press(QStringLiteral("Saving the pair"), [&db]() -> Result<int> {
                if (!db.run(QStringLiteral("INSERT INTO t VALUES('a');")))
                    return db.failure(QStringLiteral("Saving a"));
                if (!db.run(QStringLiteral("INSERT INTO t VALUES('b');")))
                    return db.failure(QStringLiteral("Saving b"));
                return 2;
            });
        };
        QVERIFY(t.engineExec(QStringLiteral("BEGIN IMMEDIATE;")));
        const Result<int> refused = pressBoth();
        QCOMPARE(refused.error(),
                 QStringLiteral("Saving the pair failed: the database is busy (another program is writing)"));
        QCOMPARE(db.busyTimeout(), 5000);
        QVERIFY(!db.inTransaction());
        QVERIFY(t.engineExec(QStringLiteral("COMMIT;")));
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT COUNT(*) FROM t;")), QStringLiteral("0"));

        const Result<int> made = pressBoth();
        QVERIFY2(made.ok(), qPrintable(made.error()));
        QCOMPARE(*made, 2);
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT group_concat(id) FROM t;")), QStringLiteral("a,b"));
        QCOMPARE(db.busyTimeout(), 5000);
    }

    // Writes that fail take back the ones made before them; a press inside an open transaction is a savepoint of it,
    // and a transaction inside a press commits with the press.
    void pressIsAllOrNothing()
    {
        TempDatabase t(LocalDB::Schema::Skip);
        LocalDB& db = t.db();
        QVERIFY(db.run(QStringLiteral("CREATE TABLE t(id TEXT PRIMARY KEY);")));
        const auto insertThen = [&db](const QString& id, bool fail) {
            return [&db, id, fail]() -> Result<void> {
                if (!db.run(QStringLiteral("INSERT INTO t VALUES(?);"), { id }))
                    return db.failure(QStringLiteral("Saving"));
                if (fail)
                    return Failure { QStringLiteral("Saving failed: refused") };
                return {};
            };
        };
        QCOMPARE(db.press(QStringLiteral("Saving"), insertThen(QStringLiteral("a"), true)).error(),
                 QStringLiteral("Saving failed: refused"));
        QVERIFY(!db.inTransaction());
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t;")), QStringLiteral("0"));

        QVERIFY(db.press(QStringLiteral("Saving"), [&db, &insertThen]() -> Result<void> {
                      LocalDB::Transaction inner(db);
                      if (!insertThen(QStringLiteral("b"), false)().ok() || !inner.commit())
                          return db.failure(QStringLiteral("Saving"));
                      return {};
                  }).ok());
        {
            LocalDB::Transaction outer(db);
            QVERIFY(db.run(QStringLiteral("INSERT INTO t VALUES('c');")));
            QVERIFY(!db.press(QStringLiteral("Saving"), insertThen(QStringLiteral("d"), true)).ok());
            QVERIFY(db.inTransaction());
            QVERIFY(outer.commit());
        }
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT group_concat(id) FROM (SELECT id FROM t ORDER BY id);")),
                 QStringLiteral("b,c"));
    }

    // A write that does not wait for the disk leaves the connection's own sync level as it was, whether it succeeds,
    // fails or runs inside a transaction.
    void unsyncedWriteKeepsTheConnectionsSyncLevel()
    {
        TempDatabase t(LocalDB::Schema::Skip);
        LocalDB& db = t.db();
        const std::optional<QString> level = db.scalar(QStringLiteral("PRAGMA synchronous;"));
        QVERIFY(db.run(QStringLiteral("CREATE TABLE t(id TEXT PRIMARY KEY);")));

        QVERIFY(db.runUnsynced(QStringLiteral("INSERT INTO t VALUES(?);"), { QStringLiteral("a") }));
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT group_concat(id) FROM t;")), QStringLiteral("a"));
        QCOMPARE(db.scalar(QStringLiteral("PRAGMA synchronous;")), level);

        QVERIFY(!db.runUnsynced(QStringLiteral("INSERT INTO t VALUES(?);"), { QStringLiteral("a") }));
        QCOMPARE(db.scalar(QStringLiteral("PRAGMA synchronous;")), level);

        {
            LocalDB::Transaction transaction(db);
            QVERIFY(db.runUnsynced(QStringLiteral("INSERT INTO t VALUES(?);"), { QStringLiteral("b") }));
            QVERIFY(transaction.commit());
        }
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT COUNT(*) FROM t;")), QStringLiteral("2"));
        QCOMPARE(db.scalar(QStringLiteral("PRAGMA synchronous;")), level);
    }

    void freshIdsDrawAgainWhenTaken()
    {
        TempDatabase t(LocalDB::Schema::Skip);
        LocalDB& db = t.db();
        QVERIFY(db.run(QStringLiteral("CREATE TABLE t(id TEXT PRIMARY KEY, x TEXT NOT NULL);")));
        db.setClock([] { return qint64(1700000000123); });
        QList<int> draws = { 1234, 1234, 5678 };
        db.setRandomSuffix([&draws] { return draws.takeFirst(); });
        const auto insert = [&db](const QString& x) {
            return db.insertWithFreshId(QStringLiteral("od:"), [&](const QString& id) {
                return db.write(QStringLiteral("INSERT INTO t VALUES(?, ?);"), { id, x });
            });
        };
        QCOMPARE(insert(QStringLiteral("first")), QStringLiteral("od:1700000000123:1234"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("LocalDB.run step failed .*"));
        QCOMPARE(insert(QStringLiteral("second")), QStringLiteral("od:1700000000123:5678"));

        // Another failure is not retried.
        draws = { 1111, 2222 };
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("LocalDB.run step failed .*"));
        QVERIFY(!db.insertWithFreshId(QStringLiteral("od:"), [&](const QString& id) {
            return db.write(QStringLiteral("INSERT INTO t VALUES(?, NULL);"), { id });
        }));
        QCOMPARE(draws, QList<int> { 2222 });
    }

    // A read that fails gives no rows like one that finds none; a ReadCheck tells them apart, and a writer's
    // failure message names the action and the library's reason.
    void failedReadIsLoggedAndToldFromNoRows_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("logged");

        // The overflow is found while stepping, after the statement prepared.
        QTest::newRow("cannot prepare") << "SELECT x FROM nope WHERE x=?;"
                                        << "no such table: nope \u2014 SELECT x FROM nope WHERE x=?;";
        QTest::newRow("fails while stepping") << "SELECT abs(x) FROM t WHERE x=? OR x < 0 ORDER BY x;"
                                              << "integer overflow \u2014 SELECT abs(x) FROM t WHERE x=? OR x \u2026";
    }

    void failedReadIsLoggedAndToldFromNoRows()
    {
        QFETCH(QString, sql);
        QFETCH(QString, logged);
        TempDatabase t(LocalDB::Schema::Skip);
        LocalDB& db = t.db();
        QVERIFY(db.run(QStringLiteral("CREATE TABLE t(x INTEGER);")));
        QVERIFY(db.run(QStringLiteral("INSERT INTO t VALUES(1), (-9223372036854775807 - 1);")));

        const LocalDB::ReadCheck quiet(db);
        QVERIFY(db.select(QStringLiteral("SELECT x FROM t WHERE x=?;"), { 7 }, [](const Statement& row) {
                      return row.int64(0);
                  }).isEmpty());
        QVERIFY(!quiet.failed());

        const auto read = [&](const QList<DbValue>& values) {
            return db.select(sql, values, [](const Statement& row) { return row.int64(0); });
        };
        const LocalDB::ReadCheck check(db);
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("LocalDB.read failed: ") + logged));
        QVERIFY(read({ 1 }).isEmpty());
        QVERIFY(check.failed());
        QCOMPARE(db.failure(QStringLiteral("Loading the list")).message,
                 QStringLiteral("Loading the list failed: ") + logged.section(QStringLiteral(" \u2014"), 0, 0));

        const LocalDB::ReadCheck scalarCheck(db);
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("LocalDB.read failed: ") + logged));
        QVERIFY(!db.scalar(sql, { 1 }));
        QVERIFY(scalarCheck.failed());
    }

    // The ingestion keeps statements prepared: every run binds its own values, the missing ones NULL, and a text
    // that could not be prepared is tried again on its next use.
    void keptStatementsBindEachRunAfresh()
    {
        TempDatabase t(LocalDB::Schema::Skip);
        LocalDB& db = t.db();
        PreparedStatements statements(db);
        const QString insert = QStringLiteral("INSERT INTO t VALUES(?, ?);");

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("LocalDB.run prepare failed: no such table: t .*"));
        QVERIFY(!statements.write(insert, { QStringLiteral("a"), 1 }).ok());
        QVERIFY(db.run(QStringLiteral("CREATE TABLE t(x TEXT PRIMARY KEY, y);")));
        QVERIFY(statements.write(insert, { QStringLiteral("a"), 1 }).ok());
        QVERIFY(statements.write(insert, { QStringLiteral("b") }).ok());
        QCOMPARE(db.scalar(QStringLiteral("SELECT group_concat(x || ':' || COALESCE(y, 'null')) FROM t;")),
                 QStringLiteral("a:1,b:null"));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("LocalDB.run step failed \\(rc=19\\): .*"));
        const LocalDB::WriteResult taken = statements.write(insert, { QStringLiteral("a"), 2 });
        QVERIFY(taken.primaryKeyConflict());
        const QString find = QStringLiteral("SELECT y FROM t WHERE x=?;");
        QCOMPARE(statements.scalar(find, { QStringLiteral("a") }), QStringLiteral("1"));
        QVERIFY(!statements.scalar(find, { QStringLiteral("b") }));
        QVERIFY(!statements.scalar(find, { QStringLiteral("c") }));
    }

    // The file deleted, or another put in its place, under the running connection: a write would land in a file
    // nobody opens again, so none is reported as done, and a worker's connection makes no empty file in its place.
    void writesFailOnceTheFileIsGone_data()
    {
        QTest::addColumn<bool>("replaced");
        QTest::newRow("deleted") << false;
        QTest::newRow("replaced by an older copy") << true;
    }
    void writesFailOnceTheFileIsGone()
    {
        QFETCH(bool, replaced);
        TempDatabase t(LocalDB::Schema::Skip);
        LocalDB& db = t.db();
        QVERIFY(db.run(QStringLiteral("CREATE TABLE t(x TEXT);")));
        QVERIFY(db.run(QStringLiteral("INSERT INTO t VALUES('before');")));
        QVERIFY(!db.fileGone());
        const QString copy = t.path() + QStringLiteral(".copy");
        QVERIFY(db.exec(QStringLiteral("VACUUM INTO '%1';").arg(copy)));

        LocalDB::Transaction pending(db);
        QVERIFY(pending.isActive());
        QVERIFY(db.run(QStringLiteral("INSERT INTO t VALUES('pending');")));
        for (const QString& suffix : { QString(), QStringLiteral("-wal"), QStringLiteral("-shm") })
            QFile::remove(t.path() + suffix);
        if (replaced)
            QVERIFY(QFile::rename(copy, t.path()));
        // Told once the path stood still.
        QTRY_VERIFY(db.fileGone());
        const QString gone = QStringLiteral("the database file %1 was %2 while Pavonet was running")
                                 .arg(t.path(), replaced ? QStringLiteral("replaced") : QStringLiteral("deleted"));
        QCOMPARE(db.fileGoneMessage(), gone);

        QVERIFY(!pending.commit());
        QCOMPARE(db.lastError(), gone);
        QVERIFY(!db.inTransaction());

        const LocalDB::WriteResult alone = db.write(QStringLiteral("INSERT INTO t VALUES('alone');"));
        QVERIFY(!alone.ok());
        QCOMPARE(alone.code, SQLITE_READONLY_DBMOVED);
        QCOMPARE(db.failure(QStringLiteral("Saving")).message, QStringLiteral("Saving failed: ") + gone);
        QVERIFY(!LocalDB::Transaction(db).isActive());
        // Reads still answer, from the file the connection holds.
        QVERIFY(db.run(QStringLiteral("SELECT x FROM t;")));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM t WHERE x='before';")), QStringLiteral("1"));

        // A worker's connection opens neither what is at the path now nor an empty file in its place.
        LocalDB worker(t.path(), LocalDB::Schema::Skip, LocalDB::Threads::Any, LocalDB::Missing::Fail);
        QVERIFY(!worker.isOpen());
        QVERIFY(worker.openError());
        QCOMPARE(QFile::exists(t.path()), replaced);
    }

    // A worker of the shared pool opens the database, writes and closes it while every other shared thread is busy:
    // what watches the file runs on threads of its own, so the close that waits for it ends.
    void aConnectionClosesOnABusySharedThread()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        QThreadPool* shared = QThreadPool::globalInstance();
        const int threads = shared->maxThreadCount();
        shared->setMaxThreadCount(1);
        const auto restored = qScopeGuard([shared, threads] { shared->setMaxThreadCount(threads); });
        std::atomic<bool> wrote = false;
        std::atomic<bool> closed = false;
        shared->start([&] {
            {
                LocalDB db(path, LocalDB::Schema::Skip, LocalDB::Threads::Any);
                // Enough pages at once that the log is to be copied into the file on a worker.
                wrote = db.exec(QStringLiteral("CREATE TABLE t(x); WITH RECURSIVE i(n) AS (SELECT 1 UNION ALL SELECT "
                                               "n + 1 FROM i WHERE n < 1500) INSERT INTO t SELECT zeroblob(4000) "
                                               "FROM i;"));
            }
            closed = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(closed.load(), TestWait::timeoutMs);
        QVERIFY(wrote.load());
    }

    void smallHelpers()
    {
        QCOMPARE(LocalDB::jsonString({}), QStringLiteral("[]"));
        QCOMPARE(LocalDB::jsonString({ QStringLiteral("a"), QStringLiteral("b\"c") }),
                 QStringLiteral("[\"a\",\"b\\\"c\"]"));
        QCOMPARE(LocalDB::orderedUnique({ QStringLiteral("Ann"), QStringLiteral("bob"), QStringLiteral("ANN"),
                                          QStringLiteral("Bob"), QStringLiteral("cy") }),
                 (QStringList { "Ann", "bob", "cy" }));
        QVERIFY(LocalDB::orderedUnique({}).isEmpty());
        const QDateTime midnight = QDateTime::fromMSecsSinceEpoch(LocalDB::startOfTodayMs());
        QCOMPARE(midnight.date(), QDate::currentDate());
        QCOMPARE(midnight.time(), QTime(0, 0));
    }
};

PAVONET_TEST_CLASS(TestLocalDB)
#include "TestLocalDB.moc"
