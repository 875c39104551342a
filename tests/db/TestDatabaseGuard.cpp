#include "TestRegistry.h"

#include "GuardRows.h"
#include "TestWait.h"
#include "doubles/GuardActs.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <csignal>
#include <cstdio>

// The guard of the database file against seeded sequences of what users, their tools and other programs do to it,
// of what replaces it and of faults of the disk (GuardActs), each checked after every step; and against the fixed
// recipes of what once broke it. A short run; bench_database_guard runs the sequences by the thousand. A seed that once
// broke a check stays as a row of its own (GuardRows); those on larger files play in TestDatabaseGuardLarge.
class TestDatabaseGuard final : public QObject
{
    Q_OBJECT

private:
    // The number the last statement of `sql` gives, run on the file; -1 when it fails.
    static int rows(const QString& file, const QString& sql)
    {
        sqlite3* db = nullptr;
        int found = -1;
        if (sqlite3_open(QFile::encodeName(file).constData(), &db) == SQLITE_OK) {
            const QByteArray text = sql.toUtf8();
            const char* next = text.constData();
            while (next && *next) {
                sqlite3_stmt* statement = nullptr;
                if (sqlite3_prepare_v2(db, next, -1, &statement, &next) != SQLITE_OK)
                    break;
                if (statement && sqlite3_step(statement) == SQLITE_ROW)
                    found = sqlite3_column_int(statement, 0);
                sqlite3_finalize(statement);
            }
        }
        sqlite3_close(db);
        return found;
    }

    // The host's next line, waited for while it runs; empty when it ended first.
    static QString nextLine(QProcess& host)
    {
        QDeadlineTimer deadline(60'000);
        while (!host.canReadLine() && host.state() == QProcess::Running && !deadline.hasExpired())
            host.waitForReadyRead(100);
        return QString::fromUtf8(host.readLine()).trimmed();
    }

    // The host's answer to a line.
    static QString answerOf(QProcess& host, const QString& line)
    {
        host.write(line.toUtf8() + '\n');
        return nextLine(host);
    }

private slots:
    // The file layer of the test program reaches SQLite's own calls on each of the database's files and the
    // application's on its map, and fails or kills where it was told; the answers on standard output, written after a
    // fault is armed, never meet it. "killed" is the process ending by the kill at that line or before it (SQLite
    // syncs the log at a commit or at the checkpoint, as the application sets it); other answers are the beginning of
    // what the line is answered.
    void fileFaultsReachEachFileAndCall_data()
    {
        QTest::addColumn<QString>("fromStart");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("answers");
        const QString table = QStringLiteral("CREATE TABLE t(a); INSERT INTO t VALUES(1);");
        const QString insert = QStringLiteral("INSERT INTO t VALUES(2);");
        const QString checkpoint = QStringLiteral("checkpoint");
        const auto killed = [&](const QString& fault) {
            return QStringList { table, QStringLiteral("fault ") + fault, insert, checkpoint };
        };
        const QStringList killedLast { "ok", "ok", "ok", "killed" };
        QTest::newRow("the database's writes") << QString() << killed("db write 1 kill") << killedLast;
        QTest::newRow("the database's syncs") << QString() << killed("db sync 1 kill") << killedLast;
        QTest::newRow("the database's truncations") << QString() << killed("db truncate 1 kill") << killedLast;
        QTest::newRow("the log's writes") << QString() << killed("wal write 1 kill") << killedLast;
        QTest::newRow("the log's syncs") << QString() << killed("wal sync 1 kill") << killedLast;
        // SQLite sizes the index with writes and cuts it with a truncation as it opens it, and writes it through a
        // mapping afterwards.
        QTest::newRow("the index's writes")
            << QStringLiteral("shm write 1 kill") << QStringList { "notice" } << QStringList { "killed" };
        QTest::newRow("the index's truncations")
            << QStringLiteral("shm truncate 1 kill") << QStringList { "notice" } << QStringList { "killed" };
        QTest::newRow("the map's writes") << QString() << killed("map write 1 kill") << killedLast;
        QTest::newRow("the map's syncs") << QString() << killed("map sync 1 kill") << killedLast;
        // Counted among the database's calls only: the commit writes the log alone.
        QTest::newRow("an I/O error, once")
            << QString() << QStringList { table, "fault db write 1 eio", insert, checkpoint, checkpoint }
            << QStringList { "ok", "ok", "ok", "failed", "ok" };
        QTest::newRow("a full disk until it is freed")
            << QString() << QStringList { table, "fault wal any 1+ enospc", insert, insert, "fault off", insert }
            << QStringList { "ok", "ok", "failed: database or disk is full", "failed: database or disk is full",
                             "ok", "ok" };
        QTest::newRow("words that are no fault")
            << QString() << QStringList { "fault log write 1 kill", "fault db write 0 kill", "fault db write 1 boom" }
            << QStringList { "failed", "failed", "failed" };
    }
    void fileFaultsReachEachFileAndCall()
    {
        QFETCH(QString, fromStart);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, answers);
        QTemporaryDir dir;
        QProcess host;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!fromStart.isEmpty())
            environment.insert(QStringLiteral("PAVONET_FAULT"), fromStart);
        host.setProcessEnvironment(environment);
        host.start(QStringLiteral(PAVONET_DB_HOST), { dir.filePath(QStringLiteral("qorvlocal.db")) });
        QVERIFY(host.waitForStarted());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            host.write(lines.at(i).toUtf8() + '\n');
            QDeadlineTimer deadline(60'000);
            while (!host.canReadLine() && host.state() == QProcess::Running && !deadline.hasExpired())
                host.waitForReadyRead(100);
            if (!host.canReadLine() && host.state() != QProcess::Running) {
                QVERIFY2(answers.last() == u"killed", qPrintable(lines.at(i) + QStringLiteral(": ended")));
                QCOMPARE(host.exitStatus(), QProcess::CrashExit);
                QCOMPARE(host.exitCode(), SIGKILL);
                return;
            }
            QVERIFY2(host.canReadLine(), qPrintable(lines.at(i) + QStringLiteral(": no answer")));
            const QString answer = QString::fromUtf8(host.readLine()).trimmed();
            QVERIFY2(answer.startsWith(answers.at(i)), qPrintable(lines.at(i) + QStringLiteral(": ") + answer));
        }
        QVERIFY2(answers.last() != u"killed", "the fault was never met");
        host.closeWriteChannel();
        QVERIFY(host.waitForFinished(60'000));
        QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    }

    // A file replaced while the disk is full for the database's writes: no copy of the file the log was written for
    // can be made as it goes, and it is made as the application lets the file go, once there is room.
    void aFileReplacedOnAFullDiskIsKeptOnceThereIsRoom()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        QProcess host;
        host.start(QStringLiteral(PAVONET_DB_HOST), { path });
        QVERIFY(host.waitForStarted());
        QCOMPARE(answerOf(host, QStringLiteral("CREATE TABLE t(a); INSERT INTO t VALUES(1);")), QStringLiteral("ok"));
        QCOMPARE(answerOf(host, QStringLiteral("checkpoint")), QStringLiteral("ok"));
        // Only in the log.
        QCOMPARE(answerOf(host, QStringLiteral("INSERT INTO t VALUES(2);")), QStringLiteral("ok"));
        QCOMPARE(answerOf(host, QStringLiteral("fault db write 1+ enospc")), QStringLiteral("ok"));
        const QString other = dir.filePath(QStringLiteral("other.db"));
        QCOMPARE(rows(other, QStringLiteral("CREATE TABLE o(b); SELECT 0;")), 0);
        // As a backup of the folder put back does: the file's second name goes too, so it lives on only as held open.
        QVERIFY(QFile::remove(path + QStringLiteral("-held")));
        QCOMPARE(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
        QCOMPARE(answerOf(host, QStringLiteral("settle")), QStringLiteral("gone"));
        const QStringList keptFiles { QStringLiteral("qorvlocal.db.*.orphaned") };
        QCOMPARE(QDir(dir.path()).entryList(keptFiles), QStringList());
        QCOMPARE(answerOf(host, QStringLiteral("fault off")), QStringLiteral("ok"));
        host.closeWriteChannel();
        QVERIFY(host.waitForFinished(60'000));
        QCOMPARE(host.exitStatus(), QProcess::NormalExit);
        // One kept set: the file with its log opens as the run left it.
        const QStringList kept = QDir(dir.path()).entryList(keptFiles);
        QCOMPARE(kept.size(), 1);
        const QString tag = kept.first().mid(13, kept.first().size() - 13 - 9);
        const QString scratch = dir.filePath(QStringLiteral("scratch.db"));
        QVERIFY(QFile::copy(dir.filePath(kept.first()), scratch));
        QVERIFY(QFile::copy(dir.filePath(QStringLiteral("qorvlocal.db-wal.%1.orphaned").arg(tag)),
                            scratch + QStringLiteral("-wal")));
        QCOMPARE(rows(scratch, QStringLiteral("SELECT count(*) FROM t;")), 2);
    }

    // An older copy written over the file in place (cp) just after the look a checkpoint begins with, before its
    // writes: the checkpoint writes the log's pages into that copy, and only the pages it did not write tell it.
    void aFileWrittenOverAsACheckpointBeginsIsToldReplaced()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        QProcess host;
        host.start(QStringLiteral(PAVONET_DB_HOST), { path });
        QVERIFY(host.waitForStarted());
        QCOMPARE(answerOf(host,
                          QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, v, pad); WITH RECURSIVE i(n) AS "
                                         "(SELECT 1 UNION ALL SELECT n + 1 FROM i WHERE n < 200) INSERT INTO t "
                                         "SELECT n, 0, zeroblob(1000) FROM i;")),
                 QStringLiteral("ok"));
        QCOMPARE(answerOf(host, QStringLiteral("checkpoint")), QStringLiteral("ok"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray older = file.readAll();
        file.close();
        QCOMPARE(answerOf(host, QStringLiteral("UPDATE t SET v = 1;")), QStringLiteral("ok"));
        QCOMPARE(answerOf(host, QStringLiteral("checkpoint")), QStringLiteral("ok"));
        // Only in the log: the next checkpoint writes the page of row 7 alone.
        QCOMPARE(answerOf(host, QStringLiteral("UPDATE t SET v = 2 WHERE id = 7;")), QStringLiteral("ok"));
        QCOMPARE(answerOf(host, QStringLiteral("fault db write 1 stop")), QStringLiteral("ok"));
        host.write("checkpoint\n");
        // Stopped at the checkpoint's first write of the file, after its look.
        const QString stat = QStringLiteral("/proc/%1/stat").arg(host.processId());
        const auto stopped = [&stat] {
            QFile proc(stat);
            const QByteArray line = proc.open(QIODevice::ReadOnly) ? proc.readAll() : QByteArray();
            const qsizetype close = line.lastIndexOf(')');
            return close > 0 && line.mid(close + 2, 1) == "T";
        };
        QTRY_VERIFY(stopped());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(older), older.size());
        file.close();
        QCOMPARE(::kill(pid_t(host.processId()), SIGCONT), 0);
        QVERIFY(nextLine(host).startsWith(u"failed"));
        QCOMPARE(answerOf(host, QStringLiteral("settle")), QStringLiteral("gone"));
        host.closeWriteChannel();
        QVERIFY(host.waitForFinished(60'000));
        // The file the log was written for is written over, and the log that holds the last commit is kept aside
        // with its map, not left to be read into the copy.
        QCOMPARE(QDir(dir.path()).entryList({ QStringLiteral("qorvlocal.db-wal.*.orphaned") }).size(), 1);
        QCOMPARE(QDir(dir.path()).entryList({ QStringLiteral("qorvlocal.db-map.*.orphaned") }).size(), 1);
    }

    void generatedSequencesHoldWhatTheGuardMustHold_data() { GuardRows::addSeeds(false); }
    void generatedSequencesHoldWhatTheGuardMustHold() { GuardRows::playSeed(); }

    void recipesHoldWhatTheGuardMustHold_data()
    {
        QTest::addColumn<QString>("recipe");
        QTest::addColumn<int>("megabytes");
        for (const QString& recipe : GuardActs::recipes())
            QTest::addRow("%s, a small file", qPrintable(recipe)) << recipe << 1;
        // Long enough to make the map that a file copied in meets.
        QTest::addRow("another database copied in while the map is made, a file of 64 MB")
            << QStringLiteral("another database copied in while the map is made") << 64;
    }
    void recipesHoldWhatTheGuardMustHold()
    {
        QFETCH(QString, recipe);
        QFETCH(int, megabytes);
        QTemporaryDir dir;
        GuardRows::verifyHeld(GuardActs::recipe(recipe, GuardRows::options(dir, megabytes)));
    }
};

PAVONET_TEST_CLASS(TestDatabaseGuard)
#include "TestDatabaseGuard.moc"
