#include "TestRegistry.h"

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
// broke a check stays here as a row of its own.
class TestDatabaseGuard final : public QObject
{
    Q_OBJECT

private:
    static GuardActs::Options options(const QTemporaryDir& dir, int megabytes)
    {
        GuardActs::Options options;
        options.dbHost = QStringLiteral(PAVONET_DB_HOST);
        options.walHolder = QStringLiteral(PAVONET_WAL_HOLDER);
        options.folder = dir.path();
        options.megabytes = megabytes;
        return options;
    }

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

    static void verifyHeld(const GuardActs::Result& result)
    {
        QVERIFY2(result.broken.isEmpty(),
                 qPrintable(result.broken + QStringLiteral("\nacts: ") + result.acts.join(QStringLiteral(", "))));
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

    void generatedSequencesHoldWhatTheGuardMustHold_data()
    {
        QTest::addColumn<quint64>("seed");
        QTest::addColumn<int>("megabytes");
        for (quint64 seed = 1; seed <= 24; ++seed)
            QTest::addRow("seed %llu, a small file", static_cast<unsigned long long>(seed)) << seed << 1;
        // Seeds that broke a check with the acts of their day, which they play among the others now.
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
        // With backups of the whole folder, other programs' compacting and crashes, faults of the disk and kills, and
        // "Apply Them" among the acts, seeds above and these broke: a backup put back after a crash had the crashed
        // run's log read into it (41: malformed; 107: an index short of entries); a start answered "Apply Them" kept
        // neither the file nor the log it applied (18); a log was kept without the file it was written for, which
        // was then deleted or written on: the file replaced while it ran (26), deleted while it ran (5), a backup's
        // own log (32), another program's crash while the application was stopped (119); a kill inside a checkpoint
        // (4), another program's schema change before a move (30) or its VACUUM (6, 60) were taken for another file
        // put in place; a log kept earlier was read back into a file, making a state never committed (80); a quit
        // whose last checkpoint failed never ended (12).
        for (const quint64 seed : { quint64(26), quint64(30), quint64(32), quint64(41), quint64(60), quint64(80),
                                    quint64(107), quint64(119) })
            QTest::addRow("seed %llu, a small file", static_cast<unsigned long long>(seed)) << seed << 1;
        // And these: the file the run had open was kept after a crash though the same database had been put back
        // under it and taken its log in since (66), or kept apart from the log it may be the file of (191); a
        // backup's own log was kept without the file it came with (90); a round noted but never begun, then a full
        // disk, kept every write failing for good (193); and the oracle's own picture: a log read in by a start that
        // a fault ended taken for "Apply Them" (94), a file put in place taking its own log in (133), a deleted map
        // outliving the backup put back after it (78).
        for (const quint64 seed :
             { quint64(66), quint64(78), quint64(90), quint64(94), quint64(133), quint64(191), quint64(193) })
            QTest::addRow("seed %llu, a small file", static_cast<unsigned long long>(seed)) << seed << 1;
        // A round noted at a quit whose first commit never came, and a log begun afresh at the next start, stopped
        // every write (24319); a file put in place took in its own log through another program's backup (27213).
        for (const quint64 seed : { quint64(24319), quint64(27213) })
            QTest::addRow("seed %llu, a small file", static_cast<unsigned long long>(seed)) << seed << 1;
        // A start whose fault failed the rename that sets the log aside opened another database with the crashed
        // run's log still beside it, and read it in (71633).
        QTest::addRow("seed 71633, a small file") << quint64(71633) << 1;
        // The oracle's own picture: a copy over the file after a checkpoint of the application's had written it since
        // the copy was made, taken for the same bytes (42548, 42694, 45328, 45434); a log begun afresh by a
        // checkpoint while an older copy went over the file, taken for the log of the commits that copy destroyed
        // (20192).
        for (const quint64 seed : { quint64(20192), quint64(42548), quint64(42694), quint64(45328), quint64(45434) })
            QTest::addRow("seed %llu, a small file", static_cast<unsigned long long>(seed)) << seed << 1;
        // The oracle's own picture: a backup's own log that another program read into its file while the application
        // was stopped was still looked for in a kept set (40128, 40212, 40230).
        for (const quint64 seed : { quint64(40128), quint64(40212), quint64(40230) })
            QTest::addRow("seed %llu, a small file", static_cast<unsigned long long>(seed)) << seed << 1;
        // "Apply Them" after a backup with its map was put back over a crashed run kept that run's file without the
        // log it was written for (21785, 24472, 47851).
        for (const quint64 seed : { quint64(21785), quint64(24472), quint64(47851) })
            QTest::addRow("seed %llu, a small file", static_cast<unsigned long long>(seed)) << seed << 1;
        // The oracle's own picture: a run's last write that met a fault, kept aside with its file, was not taken for
        // one of the run's (28906).
        QTest::addRow("seed 28906, a small file") << quint64(28906) << 1;
        // A backup of the folder unpacked while the application ran took the log's name, and the copy of the held log
        // met a full disk for a moment: the log was lost as the application quit (47677).
        QTest::addRow("seed 47677, a small file") << quint64(47677) << 1;
        // A start whose first write of its own round the disk refused let another program begin a round the map
        // never noted, which the start after a plain crash asked about (24402, 40176).
        for (const quint64 seed : { quint64(24402), quint64(40176) })
            QTest::addRow("seed %llu, a small file", static_cast<unsigned long long>(seed)) << seed << 1;
        // A change of the file told to be none whose map could not be written (an I/O error, a full disk) left the
        // map on the disk cutting the log at the change while commits went on, and a plain crash then asked (45428,
        // 28904).
        for (const quint64 seed : { quint64(45428), quint64(28904) })
            QTest::addRow("seed %llu, a small file", static_cast<unsigned long long>(seed)) << seed << 1;
        // A start whose fault failed the first commit of the round it had noted: the application's next writes
        // failed until the watch began a round, after a move away and back (27284) or another database put in place
        // (26192).
        for (const quint64 seed : { quint64(26192), quint64(27284) })
            QTest::addRow("seed %llu, a small file", static_cast<unsigned long long>(seed)) << seed << 1;
        // A start that a fault ended, then one that read in the run's own log without asking, taken for "Apply Them":
        // the log of a commit a crash cut short (28867), the log of a run whose file a page-identical backup replaced
        // (40318).
        for (const quint64 seed : { quint64(28867), quint64(40318) })
            QTest::addRow("seed %llu, a small file", static_cast<unsigned long long>(seed)) << seed << 1;
        // A full disk kept the log from being set aside when another file was put in place: the failed renames copied
        // it, dropping the locks on its index, and another program's checkpoint wrote it into that file (27157); the
        // log left beside that file after a stop was taken for part of it (20407).
        for (const quint64 seed : { quint64(20407), quint64(27157) })
            QTest::addRow("seed %llu, a small file", static_cast<unsigned long long>(seed)) << seed << 1;
        // A backup of the folder put back while the disk was full for the database's writes, and stayed so until a
        // crash: no copy of the file could be kept, and its log was (80356).
        QTest::addRow("seed 80356, a small file") << quint64(80356) << 1;
        // "Apply Them" whose check failed, with a fault failing the rename of the crashed run's file into its kept
        // set: the rename copied the file instead and left part of a copy under a tag no notice named (82466).
        QTest::addRow("seed 82466, a small file") << quint64(82466) << 1;
        // A fault failed the rename of the log as another file was put in place, and its index was set aside without
        // it: another program built an index of its own and copied the log into that file (90601).
        QTest::addRow("seed 90601, a small file") << quint64(90601) << 1;
        // The oracle's own picture: another program's write or crash that found the application already ended by its
        // fault, taken for one while it ran, so that the start after the round it left beside the file was held to
        // ask nothing (47702, 71025).
        for (const quint64 seed : { quint64(47702), quint64(71025) })
            QTest::addRow("seed %llu, a small file", static_cast<unsigned long long>(seed)) << seed << 1;
        // The oracle's own picture: a start after the fault ended the application while it told a change of its file
        // (the map on the disk still cutting the log there, another program's commits past the cut) was held to ask
        // nothing (40204, 42526).
        for (const quint64 seed : { quint64(40204), quint64(42526) })
            QTest::addRow("seed %llu, a small file", static_cast<unsigned long long>(seed)) << seed << 1;
        // The guard's write that begins a round of its own was added to another program's round, found beside the
        // file at the start, while a reader of the start kept the log from beginning again; a plain crash then asked
        // (60519).
        QTest::addRow("seed 60519, a file of 300 MB") << quint64(60519) << 300;
        // The oracle's own picture: the file a crashed run had open, its same bytes renamed over the path while the
        // map could not be written (a full disk), kept alone by the next start, was taken for changes a plain stop
        // kept aside (26013).
        QTest::addRow("seed 26013, a small file") << quint64(26013) << 1;
        // A log kept aside at a start, given back at a later one to a file that run had gone on with and that held
        // the kept map's pages again (a backup of the same file opened and written alike): after a crash (71521,
        // 63008), after a backup of the folder put back by cp -a (62051) or by tar with its map (27206), after a move
        // away and back (71069, 71528).
        for (const quint64 seed :
             { quint64(27206), quint64(62051), quint64(63008), quint64(71069), quint64(71521), quint64(71528) })
            QTest::addRow("seed %llu, a small file", static_cast<unsigned long long>(seed)) << seed << 1;
        // "Apply Them" failed its check and kept the log it tried under a newer tag, without a map; the start looked
        // past it to an older kept set whose map an older copy put in place matched, and read it in (24294).
        QTest::addRow("seed 24294, a small file") << quint64(24294) << 1;
        // A log kept aside at a start, given back after later runs to a backup of the folder taken before the crash
        // and put back by a sync tool, which held the kept map's pages but was a copy, not the file itself (90855).
        QTest::addRow("seed 90855, a small file") << quint64(90855) << 1;
        // "Apply Them" at a start on a full disk: the checkpoint failed part-way and no copy could put the file back;
        // the log was removed all the same and the file opened mixed, "database disk image is malformed" (100234).
        QTest::addRow("seed 100234, a small file") << quint64(100234) << 1;
        // The kept file itself renamed back after "Apply Them" found a broken result and an I/O error failed its copy:
        // the last run's file, kept apart with a copy of the log, went unnamed (280136).
        QTest::addRow("seed 280136, a small file") << quint64(280136) << 1;
        // "Apply Them" at a start, the file not whole without its log: an I/O error failed the checkpoint, the file
        // was put back as it was and the log removed, and the file opened alone, "database disk image is malformed"
        // (350179).
        QTest::addRow("seed 350179, a small file") << quint64(350179) << 1;
        // A backup put back by a rename after a crash, the log left beside it, and a start whose disk was full for
        // the log: the file the crashed run had open was kept without the copy of the log it may be for (450030).
        QTest::addRow("seed 450030, a small file") << quint64(450030) << 1;
        // The oracle's own picture: a large write that failed its sync (a full disk) may have committed, and the file
        // deleted after it was kept with that write's frames in its log (300016).
        QTest::addRow("seed 300016, a small file") << quint64(300016) << 1;
        // The oracle's own picture: a backup put back with its own log while the application ran, both then written
        // over in place by another backup of the folder after a crash, was still looked for in a kept set (83235).
        QTest::addRow("seed 83235, a small file") << quint64(83235) << 1;
        // A start whose disk stayed full for the log: the first write of its round failed at its sync with the frame
        // written, the map then noted rounds whose headers the disk refused, and the start after a quit asked about
        // the round that the log still held (90952).
        QTest::addRow("seed 90952, a small file") << quint64(90952) << 1;
        // A kill between keeping the crashed run's log and keeping its file in the same set, as the guard kept them
        // when the file went (a move away and back after the same bytes were put in place), left the log kept
        // without it, and the next start removed that file as a twin of the one at the path (27215).
        QTest::addRow("seed 27215, a small file") << quint64(27215) << 1;
        // The same cut short at a start that kept the log aside with that file after a backup was renamed over it: the
        // file went first, and the next start kept the log under another tag with the backup (90461).
        QTest::addRow("seed 90461, a small file") << quint64(90461) << 1;
        // The oracle's own picture: the sets kept whole after a backup of the folder was unpacked over a running
        // application read as unreadable, since the copies they were read from met a disk that other work had filled
        // for a moment (310239).
        QTest::addRow("seed 310239, a file of 300 MB") << quint64(310239) << 300;
        // The oracle's own picture: a write that met an I/O error may have committed, and an older copy then put over
        // the file while the application ran kept that write's frames in its log with the file; the replaced run was
        // looked for without it (520369).
        QTest::addRow("seed 520369, a small file") << quint64(520369) << 1;
        // A backup of the folder unpacked over a running application, and an I/O error on the sync of the copy of the
        // log it held: the copy was tried again only at the quit, and a crash before it lost the run's last commits
        // (550346).
        QTest::addRow("seed 550346, a small file") << quint64(550346) << 1;
        // A start killed as it made the log's index, after a run whose map was deleted: the index built again counted
        // none of the log's frames copied, though the file held them, so the guard never copied them and never began a
        // round of its own; another program's write then went into a round no map noted, and a plain crash asked
        // (510575).
        QTest::addRow("seed 510575, a small file") << quint64(510575) << 1;
        // A full disk failed the rename of the log as an older copy was put in place: its copy was kept, and the log
        // left at the path was read into that copy by another program once the application quit (360358).
        QTest::addRow("seed 360358, a small file") << quint64(360358) << 1;
        // A disk full for syncs failed the map's sync as it noted a round whose header was then refused: the map,
        // written in place, still named that round, and the start after a quit asked about the round the log held
        // (620036).
        QTest::addRow("seed 620036, a small file") << quint64(620036) << 1;
        // The file deleted while the disk was full for the log: the guard kept the file with its map and could neither
        // rename nor copy the log, which the next start kept under a new tag with the copy put back (740002).
        QTest::addRow("seed 740002, a small file") << quint64(740002) << 1;
        // A start whose map could not be written held another program's round, found beside the file, with its reader
        // and let other programs add to it: a plain crash then asked about the round no map noted (1050025).
        QTest::addRow("seed 1050025, a small file") << quint64(1050025) << 1;
        // The oracle's own picture: a touch (1230495) or an older copy of the same bytes put in place (1210624) told
        // to be none while the map's writes failed left the map on the disk cutting the log at the last look before
        // it, with other programs' commits past the cut, and the start after a crash was held to ask nothing.
        for (const quint64 seed : { quint64(1210624), quint64(1230495) })
            QTest::addRow("seed %llu, a small file", static_cast<unsigned long long>(seed)) << seed << 1;
        // A log kept aside was given back to a backup of the folder put back after later runs: one that tar made
        // under the number of the file it was written for, deleted since (1240045); ones written over that very file
        // in place, with the map of a later run beside it (1330221 by cp -a, 1350004 put back after a crash) or the
        // backup's own map (1340184); ones whose "-held", put back by a sync tool (1240098) or cp -a (1340184), was
        // taken for the file a crashed run had open, and kept with the log as its file.
        for (const quint64 seed :
             { quint64(1240045), quint64(1240098), quint64(1330221), quint64(1340184), quint64(1350004) })
            QTest::addRow("seed %llu, a small file", static_cast<unsigned long long>(seed)) << seed << 1;
        // The file's own bytes copied over it in place while another program's reader kept the log from being copied:
        // a checkpoint that copied nothing found the file emptied by the copy, not yet whole, and told it replaced
        // (1660759).
        QTest::addRow("seed 1660759, a file of 300 MB") << quint64(1660759) << 300;
        // The oracle's own picture: of two writes that failed on a full disk, the first, whose sync failed with its
        // frames in the log, read as committed at the start after the quit; only the last was held to be uncertain
        // (1651290).
        QTest::addRow("seed 1651290, a small file") << quint64(1651290) << 1;
        // The oracle's own picture: a backup put back by cp -a while the application ran was held to be written over
        // the file in place; but the file has a second name ("-held"), so cp -a made a new one, and the run's file,
        // kept with its commits, was not looked at (1621375).
        QTest::addRow("seed 1621375, a small file") << quint64(1621375) << 1;
        // A start killed as it kept the log beside the path (another file's, as far as the map could tell) apart from
        // the file the crashed run had open, which was to get a copy of it: the log went aside with a copy of the file
        // at the path, and the next start kept the crashed run's file without it (1950022).
        QTest::addRow("seed 1950022, a small file") << quint64(1950022) << 1;
        // A log kept aside by a start that then went on with the very file it was written for (written over in place
        // after the crash) was given back to a backup of that file put back with its map, past the runs between
        // (2020065).
        QTest::addRow("seed 2020065, a small file") << quint64(2020065) << 1;
        // A map that could not be written as a checkpoint cut the file still counted the pages past the cut; the log
        // then grew the database again, and a plain crash asked about its own log (2130066).
        QTest::addRow("seed 2130066, a small file") << quint64(2130066) << 1;
        // The oracle's own picture: cp -a of the file with its second name ("-held") made a new file at the path and
        // wrote the run's file over in place under that second name, which the oracle took for a file not written
        // over (2260315).
        QTest::addRow("seed 2260315, a small file") << quint64(2260315) << 1;
        // An older copy written over the file in place by cp while a checkpoint (retried after a full disk) wrote the
        // log into it: the pages it wrote after the copy passed them stayed, and the next start opened a file that was
        // neither, not whole (1600850, 2230242). The checkpoint may also write back every page the copy changed (one
        // retried from the log's first frame): the file is then the application's own, and nothing is replaced, which
        // the oracle held to be a failure to tell (2230242, in some runs).
        for (const quint64 seed : { quint64(1600850), quint64(2230242) })
            QTest::addRow("seed %llu, a small file", static_cast<unsigned long long>(seed)) << seed << 1;
        // The file deleted and a copy put back while a full disk failed the rename of the log: the file went into a
        // kept set with its map, the log stayed beside the path. The copy was not whole alone, so the next start read
        // that log into it ("Apply Them" by default), found the result broken, and kept the log with the copy, apart
        // from the file it was written for (2610300).
        QTest::addRow("seed 2610300, a small file") << quint64(2610300) << 1;
        // A backup of the folder taken while the application ran, put back by cp -a after a crash: its log, an older
        // part of the round the crashed run went on with, was kept with that run's file as its own, since the map
        // named the round; but the map's entries held pages of later frames, written in place while the header that
        // was to say so failed (an I/O error), and the set did not open whole (2610759).
        QTest::addRow("seed 2610759, a file of 300 MB") << quint64(2610759) << 300;
        // The oracle's own picture: another program's commit began a round beside an application whose every write of
        // the file failed on a full disk, so it never copied that round in nor began its own, and left it beside the
        // file at its quit, which the next start asked about (2950176); and of two writes that failed, the first
        // committed and the second not, which the file and log after the stop held (2960408).
        for (const quint64 seed : { quint64(2950176), quint64(2960408) })
            QTest::addRow("seed %llu, a small file", static_cast<unsigned long long>(seed)) << seed << 1;
        // The same bytes copied back over the file in place by cp, which emptied it first and, on a loaded machine,
        // was held up longer than the look waited before it wrote: the empty file was told replaced (2960239).
        QTest::addRow("seed 2960239, a file of 300 MB") << quint64(2960239) << 300;
        // The oracle's own picture: a sync tool renamed a backup's log over the one the application held while every
        // sync of the log failed on a full disk; the guard could not write the copy that keeps what the held log
        // holds (named as the log is), and the oracle held that run's commits to be kept all the same (3000585).
        QTest::addRow("seed 3000585, a small file") << quint64(3000585) << 1;
    }
    void generatedSequencesHoldWhatTheGuardMustHold()
    {
        QFETCH(quint64, seed);
        QFETCH(int, megabytes);
        QTemporaryDir dir;
        verifyHeld(GuardActs::run(seed, options(dir, megabytes)));
    }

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
        verifyHeld(GuardActs::recipe(recipe, options(dir, megabytes)));
    }
};

PAVONET_TEST_CLASS(TestDatabaseGuard)
#include "TestDatabaseGuard.moc"
