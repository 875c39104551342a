#include "TestRegistry.h"

#include "TestWait.h"
#include "db/LocalDB.h"
#include "doubles/LogCapture.h"
#include "doubles/TempDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <cstdio>

namespace {
// What another program reads or does to a file, over a connection of its own: the last row's first column, or
// "error: <message>".
QString rawRun(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    QString last;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return QStringLiteral("error: cannot open");
    }
    char* error = nullptr;
    const auto keepFirst = [](void* out, int, char** values, char**) {
        *static_cast<QString*>(out) = QString::fromUtf8(values[0] ? values[0] : "");
        return 0;
    };
    if (sqlite3_exec(db, sql.toUtf8().constData(), keepFirst, &last, &error) != SQLITE_OK)
        last = QStringLiteral("error: ") + QString::fromUtf8(error);
    sqlite3_free(error);
    sqlite3_close(db);
    return last;
}

// Another database, written in many small transactions before it took a log, as one used for a while elsewhere is:
// its header is further on than that of a file just made. Table n holds `rows` rows.
void makeOtherDatabase(const QString& path, int rows)
{
    QString sql = QStringLiteral("CREATE TABLE n(y TEXT);");
    for (int i = 0; i < rows; ++i)
        sql += QStringLiteral("INSERT INTO n VALUES('new %1');").arg(i);
    QCOMPARE(rawRun(path, sql + QStringLiteral("PRAGMA journal_mode=WAL;")), QStringLiteral("wal"));
    QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
}

// Copies the file as the user does, `cp` over the existing name: the bytes change, the inode stays. (A descriptor of
// this process opened and closed on the file would drop the locks its connections hold.)
void copyOver(const QString& from, const QString& to)
{
    QCOMPARE(QProcess::execute(QStringLiteral("cp"), { from, to }), 0);
}

// Runs statements in another program, which then closes its connection.
void runElsewhere(const QString& path, const QString& statements)
{
    QProcess other;
    other.start(QStringLiteral(PAVONET_WAL_HOLDER), { path, statements, QStringLiteral("close") });
    QVERIFY(other.waitForFinished(TestWait::timeoutMs));
    QVERIFY2(other.exitCode() == 0, other.readAllStandardError().constData());
}

// Runs statements in another program that then holds the file and its log until it is killed.
void holdUntilKilled(QProcess& holder, const QString& path, const QString& statements)
{
    holder.start(QStringLiteral(PAVONET_WAL_HOLDER), { path, statements });
    QVERIFY(holder.waitForStarted(TestWait::timeoutMs));
    QTRY_VERIFY_WITH_TIMEOUT(holder.canReadLine() || holder.state() != QProcess::Running, TestWait::timeoutMs);
    QVERIFY2(holder.readLine() == "ready\n", holder.readAllStandardError().constData());
}

// A backup as `sqlite3 <file> ".backup <to>"` makes it.
void backUp(const QString& path, const QString& to)
{
    sqlite3* from = nullptr;
    sqlite3* into = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &from), SQLITE_OK);
    QCOMPARE(sqlite3_open(QFile::encodeName(to).constData(), &into), SQLITE_OK);
    sqlite3_backup* backup = sqlite3_backup_init(into, "main", from, "main");
    QVERIFY(backup);
    QCOMPARE(sqlite3_backup_step(backup, -1), SQLITE_DONE);
    QCOMPARE(sqlite3_backup_finish(backup), SQLITE_OK);
    sqlite3_close(into);
    sqlite3_close(from);
}

// The log and index files set aside beside the database.
QStringList setAsideFiles(const QString& path)
{
    const QFileInfo file(path);
    return file.dir().entryList({ file.fileName() + QStringLiteral("-*.orphaned") }, QDir::Files, QDir::Name);
}

// The file at the path reads as the other database, whole.
void verifyReadsAsOther(const QString& path, int rows)
{
    QCOMPARE(rawRun(path, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    QCOMPARE(rawRun(path, QStringLiteral("SELECT count(*) FROM n;")), QString::number(rows));
}

// The application's use of the file in a process of its own, to be killed as a crash kills it (tests/doubles/db_host).
class AppProcess final
{
public:
    explicit AppProcess(const QString& path)
    {
        m_process.start(QStringLiteral(PAVONET_DB_HOST), { path });
        m_process.waitForStarted(TestWait::timeoutMs);
    }
    ~AppProcess()
    {
        m_process.kill();
        m_process.waitForFinished(TestWait::timeoutMs);
    }
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    // Runs statements and answers "ok" or "failed: ..."; "look" looks at the file and answers "ok" or "gone".
    QString run(const QString& line)
    {
        m_process.write(line.toUtf8() + '\n');
        while (!m_process.canReadLine() && m_process.waitForReadyRead(TestWait::timeoutMs)) { }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    bool crash()
    {
        m_process.kill();
        return m_process.waitForFinished(TestWait::timeoutMs) && m_process.exitStatus() == QProcess::CrashExit;
    }

private:
    QProcess m_process;
};

// A program that shares the file and writes it without pause, with SQLite's own checkpoints, until it is killed
// (tests/doubles/wal_holder): how many rounds of its statements it has run.
class BusyWriter final
{
public:
    BusyWriter(const QString& path, const QString& statements)
    {
        m_process.start(QStringLiteral(PAVONET_WAL_HOLDER), { path, statements, QStringLiteral("loop") });
        QVERIFY(m_process.waitForStarted(TestWait::timeoutMs));
        QTRY_VERIFY_WITH_TIMEOUT(m_process.canReadLine() || m_process.state() != QProcess::Running,
                                 TestWait::timeoutMs);
        m_ready = m_process.readLine() == "ready\n";
    }
    ~BusyWriter()
    {
        m_process.kill();
        m_process.waitForFinished(TestWait::timeoutMs);
    }
    BusyWriter(const BusyWriter&) = delete;
    BusyWriter& operator=(const BusyWriter&) = delete;

    bool ready() const { return m_ready; }
    bool running() const { return m_process.state() == QProcess::Running; }
    long rounds()
    {
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith("rounds "))
                m_rounds = line.mid(7).toLong();
        }
        return m_rounds;
    }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
    bool m_ready = false;
    long m_rounds = 0;
};

void runCommand(const QString& program, const QStringList& arguments)
{
    QCOMPARE(QProcess::execute(program, arguments), 0);
}

QString tableOfRows(int rows)
{
    return QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, v INTEGER, pad TEXT); CREATE INDEX tv ON t(v); "
                          "WITH RECURSIVE i(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM i WHERE n < %1) "
                          "INSERT INTO t SELECT n, n, hex(randomblob(20)) FROM i;")
        .arg(rows);
}
} // namespace

class TestLocalDBReplaced final : public QObject
{
    Q_OBJECT

private slots:
    // Another file moved onto the path, or copied over the file in place, while the connection holds it: writes stop,
    // the connection's log is set aside, and the file now at the path reads whole, beside the connection and after
    // it closed, when it can be written again. A copy of this very file written on elsewhere has come further than
    // the file as this process last read it, and may come in after another program copied the log into the file.
    void aReplacedFileNeverReadsTheOldLog_data()
    {
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<bool>("copyOfThisFile");
        QTest::addColumn<QString>("checkpointBefore");
        QTest::newRow("moved onto the path") << false << false << QString();
        QTest::newRow("copied over the file") << true << false << QString();
        QTest::newRow("copy of the file with more writes, copied over it") << true << true << QString();
        QTest::newRow("the same after another program's checkpoint")
            << true << true << QStringLiteral("PRAGMA wal_checkpoint(PASSIVE);");
        QTest::newRow("the same after another program's checkpoint that empties the log")
            << true << true << QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);");
    }
    void aReplacedFileNeverReadsTheOldLog()
    {
        QFETCH(bool, inPlace);
        QFETCH(bool, copyOfThisFile);
        QFETCH(QString, checkpointBefore);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        const QString other = dir.filePath(QStringLiteral("other.db"));
        auto db = std::make_unique<LocalDB>(path, LocalDB::Schema::Skip);
        for (const char* table : { "a", "b", "c", "d", "e" })
            QVERIFY(db->run(QStringLiteral("CREATE TABLE %1(x BLOB);").arg(QLatin1String(table))));
        QVERIFY(db->checkpoint());
        db->setAutoCheckpoint(false);
        constexpr int rows = 30;
        if (copyOfThisFile) {
            // Copied while the application runs, without its log, then written on by another program.
            copyOver(path, other);
            QString sql = QStringLiteral("CREATE TABLE n(y TEXT);");
            for (int i = 0; i < rows; ++i)
                sql += QStringLiteral("INSERT INTO n VALUES('new %1');").arg(i);
            QCOMPARE(rawRun(other, sql + QStringLiteral("SELECT 'written';")), QStringLiteral("written"));
        } else {
            makeOtherDatabase(other, rows);
        }
        QVERIFY(db->run(QStringLiteral("CREATE TABLE f(x BLOB);")));
        for (int i = 0; i < 20; ++i)
            QVERIFY(db->run(QStringLiteral("INSERT INTO a VALUES(randomblob(3000));")));
        QVERIFY(!db->fileGone());

        if (!checkpointBefore.isEmpty())
            runElsewhere(path, checkpointBefore);
        if (inPlace)
            copyOver(other, path);
        else
            QCOMPARE(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);

        QVERIFY(db->fileGone());
        const QStringList setAside = setAsideFiles(path);
        QCOMPARE(setAside.size(), 2);
        QVERIFY(setAside[0].startsWith(QStringLiteral("qorvlocal.db-shm.")));
        QVERIFY(setAside[1].startsWith(QStringLiteral("qorvlocal.db-wal.")));
        QCOMPARE(db->setAsideLogFiles().size(), 2);
        QVERIFY(QFileInfo(dir.filePath(setAside[1])).size() > 20 * 3000 || checkpointBefore.contains(u"TRUNCATE"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("LocalDB.commit: .*"));
        QVERIFY(!db->run(QStringLiteral("INSERT INTO a VALUES(1);")));

        if (!inPlace) {
            // A connection of this process opened now holds the file at the path: it reads it and writes nothing;
            // another program reads it whole beside the running connection. (Bytes copied in place keep the inode,
            // whose index SQLite shares within the process: a connection opened here then fails to read.)
            LocalDB worker(path, LocalDB::Schema::Skip);
            QCOMPARE(worker.scalar(QStringLiteral("SELECT count(*) FROM n;")), QString::number(rows));
            QVERIFY(worker.fileGone());
            verifyReadsAsOther(path, rows);
        }

        db.reset();
        verifyReadsAsOther(path, rows);
        QCOMPARE(setAsideFiles(path), setAside);
        LocalDB reopened(path, LocalDB::Schema::Skip);
        QVERIFY(!reopened.openNotice());
        QVERIFY(!reopened.fileGone());
        QVERIFY(reopened.run(QStringLiteral("INSERT INTO n VALUES('after');")));
        QCOMPARE(reopened.scalar(QStringLiteral("SELECT count(*) FROM n;")), QString::number(rows + 1));
    }

    // A checkpoint, asked for or run after a commit past the log's threshold, never copies the log into bytes copied
    // over the file, even when they came in while a transaction was open.
    void aCheckpointLooksAtTheFileFirst()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        const QString other = dir.filePath(QStringLiteral("other.db"));
        auto db = std::make_unique<LocalDB>(path, LocalDB::Schema::Skip);
        QVERIFY(db->run(QStringLiteral("CREATE TABLE a(x BLOB);")));
        constexpr int rows = 30;
        makeOtherDatabase(other, rows);
        {
            LocalDB::Transaction transaction(*db);
            QVERIFY(transaction.isActive());
            copyOver(other, path);
            // Over a thousand pages.
            QVERIFY(db->run(QStringLiteral("WITH RECURSIVE i(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM i WHERE n < "
                                           "1100) INSERT INTO a SELECT randomblob(3000) FROM i;")));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("LocalDB.commit: .*"));
            QVERIFY(!transaction.commit());
        }
        QVERIFY(!db->checkpoint());
        QCOMPARE(setAsideFiles(path).size(), 2);
        db.reset();
        verifyReadsAsOther(path, rows);
    }

    // Another program's or connection's commits and checkpoints change the file under the connection without
    // replacing it: in part or whole, growing it, changing its schema, vacuuming it, starting the log again, and
    // in rounds of the log that begin and end between two looks of this process.
    void othersCommitsAndCheckpointsAreNoReplacement_data()
    {
        QTest::addColumn<bool>("elsewhere");
        QTest::newRow("another connection of this process") << false;
        QTest::newRow("another program") << true;
    }
    void othersCommitsAndCheckpointsAreNoReplacement()
    {
        QFETCH(bool, elsewhere);
        TempDatabase t(LocalDB::Schema::Skip);
        LocalDB& db = t.db();
        const auto other = [&](const QString& sql) {
            if (elsewhere)
                runElsewhere(t.path(), sql);
            else
                QVERIFY(t.engineExec(sql));
        };
        const QString grow = QStringLiteral("INSERT INTO t VALUES(randomblob(5000));");
        QVERIFY(db.run(QStringLiteral("CREATE TABLE t(x BLOB);")));
        const QStringList steps {
            QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"),
            grow + QStringLiteral("PRAGMA wal_checkpoint(PASSIVE);"),
            grow + grow + QStringLiteral("CREATE TABLE e1(x); PRAGMA wal_checkpoint(TRUNCATE);"),
            grow + QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);") + grow
                + QStringLiteral("CREATE TABLE e2(x); PRAGMA wal_checkpoint(RESTART);") + grow
                + QStringLiteral("PRAGMA wal_checkpoint(PASSIVE);"),
            QStringLiteral("DELETE FROM t; VACUUM; PRAGMA wal_checkpoint(TRUNCATE);"),
            grow + QStringLiteral("PRAGMA wal_checkpoint(RESTART);"),
        };
        for (const QString& step : steps) {
            QVERIFY(db.run(grow));
            other(step);
            QVERIFY2(!db.fileGone(), qPrintable(step));
        }
        QVERIFY(db.run(grow));
        QVERIFY(db.checkpoint());
        QVERIFY(!db.fileGone());
        QVERIFY(setAsideFiles(t.path()).isEmpty());
        QCOMPARE(rawRun(t.path(), QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    }

    // Another program that reads the file and closes (an engine, the sqlite3 shell) must find this process's
    // connections still holding it: were their locks dropped by a descriptor opened and closed beside them, it would
    // take itself for the last connection and delete the log and index they use.
    void anotherProgramClosingLeavesTheLogInUse()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        LocalDB db(path);
        QVERIFY(db.run(QStringLiteral("CREATE TABLE t(x);")));
        QVERIFY(db.run(QStringLiteral("INSERT INTO t VALUES('mine');")));
        LocalDB worker(path, LocalDB::Schema::Skip);
        QVERIFY(!db.fileGone() && !worker.fileGone());

        QProcess reader;
        reader.start(QStringLiteral(PAVONET_WAL_HOLDER),
                     { path, QStringLiteral("SELECT count(*) FROM t;"), QStringLiteral("close") });
        QVERIFY(reader.waitForFinished(TestWait::timeoutMs));
        QCOMPARE(reader.exitCode(), 0);

        QVERIFY(QFileInfo::exists(path + QStringLiteral("-wal")));
        QVERIFY(QFileInfo::exists(path + QStringLiteral("-shm")));
        QVERIFY(db.run(QStringLiteral("INSERT INTO t VALUES('later');")));
        QCOMPARE(worker.scalar(QStringLiteral("SELECT group_concat(x) FROM t;")), QStringLiteral("mine,later"));
    }

    // A program killed while it held the log of a file that was then replaced leaves that log beside the new file:
    // the next start opens the file without it, keeps it, and says so. The log's header may give it away before
    // anything reads it, or only the schema it makes malformed does.
    void aStartSetsAsideALogLeftByAnotherFile_data()
    {
        QTest::addColumn<QString>("holderStatements");
        QTest::addColumn<bool>("otherInOneTransaction");
        QString bigSchema;
        for (int i = 0; i < 60; ++i)
            bigSchema
                += QStringLiteral("CREATE TABLE table_with_a_long_name_%1(one TEXT, two INTEGER, three BLOB);").arg(i);
        QTest::newRow("file newer than the log")
            << QStringLiteral("CREATE TABLE t(x); INSERT INTO t VALUES(randomblob(20000));") << false;
        QTest::newRow("log makes the file malformed")
            << bigSchema + QStringLiteral("PRAGMA wal_checkpoint; CREATE TABLE later(x); INSERT INTO later VALUES(1);")
            << true;
    }
    void aStartSetsAsideALogLeftByAnotherFile()
    {
        QFETCH(QString, holderStatements);
        QFETCH(bool, otherInOneTransaction);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        const QString other = dir.filePath(QStringLiteral("other.db"));
        QProcess holder;
        holdUntilKilled(holder, path, holderStatements);

        constexpr int rows = 30;
        if (otherInOneTransaction) {
            QString sql = QStringLiteral("BEGIN; CREATE TABLE n(y TEXT);");
            for (int i = 0; i < rows; ++i)
                sql += QStringLiteral("INSERT INTO n VALUES('new %1');").arg(i);
            QCOMPARE(rawRun(other, sql + QStringLiteral("COMMIT; PRAGMA journal_mode=WAL;")), QStringLiteral("wal"));
        } else {
            makeOtherDatabase(other, rows);
        }
        QCOMPARE(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
        holder.kill();
        QVERIFY(holder.waitForFinished(TestWait::timeoutMs));
        QVERIFY(QFileInfo(path + QStringLiteral("-wal")).size() > 0);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("LocalDB.open: Pavonet opened the database .*"));
        LocalDB db(path);
        QVERIFY2(!db.openError(), qPrintable(db.openError().value_or(QString())));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM n;")), QString::number(rows));
        const QStringList setAside = setAsideFiles(path);
        QCOMPARE(setAside.size(), 2);
        QVERIFY(db.openNotice());
        QCOMPARE(*db.openNotice(),
                 QStringLiteral("Pavonet opened the database %1 without the recent changes found beside it: they were "
                                "left by another database file that had been at this place, and would have damaged "
                                "this one. They were kept as %2 and %3.")
                     .arg(path, dir.filePath(setAside[1]), dir.filePath(setAside[0])));
        QVERIFY(db.run(QStringLiteral("INSERT INTO n VALUES('after');")));
        QCOMPARE(rawRun(path, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    }

    // A backup put back after a crash, or copied over the running file just before it: the log the crash left was
    // written over the file as it had become since, and read into the backup it would damage it. The start sets it
    // aside and says so; beside the file it was written for it is read as ever, whatever another program's
    // checkpoints did before the crash.
    void aStartReadsALogOnlyIntoTheFileItWasWrittenFor_data()
    {
        QTest::addColumn<bool>("restoreBeforeKill");
        QTest::addColumn<bool>("restoreAfterKill");
        QTest::newRow("backup restored after the crash") << false << true;
        QTest::newRow("backup copied over the running file, then the crash") << true << false;
        QTest::newRow("the file the crash left") << false << false;
    }
    void aStartReadsALogOnlyIntoTheFileItWasWrittenFor()
    {
        QFETCH(bool, restoreBeforeKill);
        QFETCH(bool, restoreAfterKill);
        const bool restored = restoreBeforeKill || restoreAfterKill;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        const QString backup = dir.filePath(QStringLiteral("backup.db"));
        QProcess app;
        app.start(QStringLiteral(PAVONET_DB_HOST), { path });
        QVERIFY(app.waitForStarted(TestWait::timeoutMs));
        const auto run = [&app](const QString& sql) {
            app.write(sql.toUtf8() + '\n');
            while (!app.canReadLine() && app.waitForReadyRead(TestWait::timeoutMs)) { }
            return QString::fromUtf8(app.readLine()).trimmed();
        };
        const QString insert
            = QStringLiteral("WITH RECURSIVE i(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM i WHERE n < "
                             "%1) INSERT INTO t(x) SELECT hex(randomblob(200)) FROM i;");
        QCOMPARE(run(QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, x TEXT); CREATE INDEX tx ON t(x);")
                     + insert.arg(200)),
                 QStringLiteral("ok"));
        backUp(path, backup);
        QCOMPARE(run(insert.arg(300)), QStringLiteral("ok"));
        QCOMPARE(rawRun(path, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);")), QStringLiteral("0"));
        QCOMPARE(run(insert.arg(300)), QStringLiteral("ok"));
        // Copied in while the application writes nothing, so that nothing of it looks before the kill.
        if (restoreBeforeKill)
            copyOver(backup, path);
        app.kill();
        QVERIFY(app.waitForFinished(TestWait::timeoutMs));
        QCOMPARE(app.exitStatus(), QProcess::CrashExit);
        QVERIFY(QFileInfo(path + QStringLiteral("-wal")).size() > 0);
        if (restoreAfterKill)
            copyOver(backup, path);
        if (restored)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("LocalDB.open: Pavonet opened the database .*"));

        auto db = std::make_unique<LocalDB>(path);
        QVERIFY2(!db->openError(), qPrintable(db->openError().value_or(QString())));
        QCOMPARE(db->openNotice().has_value(), restored);
        QCOMPARE(setAsideFiles(path).size(), restored ? 2 : 0);
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM t;")), QString::number(restored ? 200 : 800));
        QVERIFY(db->run(insert.arg(100)));
        db.reset();
        QCOMPARE(rawRun(path, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
        QCOMPARE(rawRun(path, QStringLiteral("SELECT count(*) FROM t;")), QString::number(restored ? 300 : 900));
    }

    // A log that belongs to the file (the program that wrote it was killed, nothing was replaced) is read at the next
    // start as ever.
    void aStartKeepsTheFilesOwnLog()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        QProcess holder;
        holdUntilKilled(holder, path,
                        QStringLiteral("CREATE TABLE t(x); PRAGMA wal_checkpoint; INSERT INTO t VALUES('kept');"));
        holder.kill();
        QVERIFY(holder.waitForFinished(TestWait::timeoutMs));

        LocalDB db(path);
        QVERIFY(!db.openNotice());
        QCOMPARE(db.scalar(QStringLiteral("SELECT x FROM t;")), QStringLiteral("kept"));
        QVERIFY(setAsideFiles(path).isEmpty());
    }

    // What users and their tools do to a file without replacing it: set its time, back it up, copy the same bytes
    // back with their time, read it. None stops saving or sets work aside, on a fresh file whose schema is still in the
    // log too; everything written before and after is in the file at the next start.
    void ordinaryActsOnTheFileAreNoReplacement_data()
    {
        QTest::addColumn<QString>("act");
        QTest::newRow("touch") << QStringLiteral("touch %1");
        QTest::newRow("touch to a past time") << QStringLiteral("touch -d 2001-01-01 %1");
        QTest::newRow("touch to a future time") << QStringLiteral("touch -d '+1 hour' %1");
        QTest::newRow("copied out") << QStringLiteral("cp %1 %1.bak");
        QTest::newRow("same bytes copied back with their time")
            << QStringLiteral("cp -p %1 %1.bak && touch -d 2001-01-01 %1.bak && cp -p %1.bak %1");
    }
    void ordinaryActsOnTheFileAreNoReplacement()
    {
        QFETCH(QString, act);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        auto db = std::make_unique<LocalDB>(path);
        QVERIFY(db->run(QStringLiteral("CREATE TABLE captures(x TEXT);")));
        QVERIFY(db->run(QStringLiteral("INSERT INTO captures VALUES('first');")));
        QVERIFY(!db->fileGone());
        runCommand(QStringLiteral("sh"), { QStringLiteral("-c"), act.arg(path) });
        QVERIFY(!db->fileGone());
        QVERIFY(db->run(QStringLiteral("INSERT INTO captures VALUES('second');")));
        // After a checkpoint the file's own bytes moved; the act again, then more writes.
        QVERIFY(db->checkpoint());
        runCommand(QStringLiteral("sh"), { QStringLiteral("-c"), act.arg(path) });
        QVERIFY(!db->fileGone());
        QVERIFY(db->run(QStringLiteral("INSERT INTO captures VALUES('third');")));
        QVERIFY(setAsideFiles(path).isEmpty());
        db.reset();
        LocalDB reopened(path);
        QVERIFY(!reopened.openNotice());
        QCOMPARE(reopened.scalar(QStringLiteral("SELECT group_concat(x) FROM captures;")),
                 QStringLiteral("first,second,third"));
    }

    // Another program commits and checkpoints as fast as it can (no syncs, pages allocated and freed, the log started
    // again) while this process looks at the file and writes between: a look that meets a checkpoint copying, or an
    // index that moves while it reads, decides nothing, and no look takes the file for another.
    void looksBesideAnotherProgramsCheckpointsNeverTakeTheFileForAnother_data()
    {
        QTest::addColumn<QString>("checkpoint");
        QTest::newRow("checkpoints") << QStringLiteral("PASSIVE");
        QTest::newRow("the log started again each time") << QStringLiteral("TRUNCATE");
    }
    void looksBesideAnotherProgramsCheckpointsNeverTakeTheFileForAnother()
    {
        QFETCH(QString, checkpoint);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        LocalDB db(path, LocalDB::Schema::Skip);
        QVERIFY(db.exec(QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, x BLOB); CREATE TABLE mine(x);")));
        BusyWriter other(path,
                         QStringLiteral("PRAGMA synchronous=OFF; INSERT OR REPLACE INTO t VALUES(abs(random()) % 300, "
                                        "randomblob(abs(random()) % 9000)); PRAGMA wal_checkpoint(%1);")
                             .arg(checkpoint));
        QVERIFY(other.ready());
        constexpr long checkpoints = 5000;
        while (other.rounds() < checkpoints && other.running()) {
            for (int look = 0; look < 500; ++look)
                QVERIFY(!db.fileGone());
            QVERIFY(db.run(QStringLiteral("INSERT INTO mine VALUES(randomblob(100));")));
            // The other program's progress lines arrive through this process's event loop.
            other.process().waitForReadyRead(0);
        }
        QVERIFY(other.running());
        QVERIFY(setAsideFiles(path).isEmpty());
        QCOMPARE(rawRun(path, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    }

    // Another copy of the file, one write apart, copied over it with the size and time the file had: the stat tells
    // nothing, the page the last checkpoint wrote does.
    void aCopyWithTheFilesTimeAndSizeIsSeen()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        const QString other = dir.filePath(QStringLiteral("other.db"));
        auto db = std::make_unique<LocalDB>(path, LocalDB::Schema::Skip);
        QVERIFY(db->exec(tableOfRows(500)));
        QVERIFY(db->checkpoint());
        copyOver(path, other);
        QCOMPARE(rawRun(other,
                        QStringLiteral("UPDATE t SET pad = 'theirs' WHERE id = 250; "
                                       "PRAGMA wal_checkpoint(TRUNCATE);")),
                 QStringLiteral("0"));
        QVERIFY(db->run(QStringLiteral("UPDATE t SET pad = 'mine!!' WHERE id = 250;")));
        QVERIFY(db->checkpoint());
        // A time ahead of the clock keeps the file's time within the tick of a look, whatever the machine's pace.
        runCommand(QStringLiteral("touch"), { QStringLiteral("-d"), QStringLiteral("+1 hour"), path });
        QVERIFY(!db->fileGone());
        QCOMPARE(QFileInfo(other).size(), QFileInfo(path).size());
        runCommand(QStringLiteral("sh"),
                   { QStringLiteral("-c"),
                     QStringLiteral("touch -r %2 %1.time && cp %1 %2 && touch -r %1.time %2").arg(other, path) });
        QVERIFY(db->fileGone());
        db.reset();
        QCOMPARE(rawRun(path, QStringLiteral("SELECT pad FROM t WHERE id = 250;")), QStringLiteral("theirs"));
        QCOMPARE(rawRun(path, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    }

    // A backup taken before in-place updates shares its first page with the file. Put back after a crash, beside the
    // log of a round that wrote a page of the same table, it would come back damaged (an index that misses a row) and
    // show a change made after it. With the round noted, without notes, or with notes changed by hand: the log is read
    // only into the file it was written for, and a file that cannot be shown to be that one is checked through it.
    void aBackupWithTheSameFirstPagePutBackAfterACrash_data()
    {
        QTest::addColumn<bool>("looks");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<bool>("restored");
        for (const bool restored : { true, false }) {
            const char* what = restored ? "backup put back" : "the file the crash left";
            QTest::addRow("%s, every round seen", what) << true << QStringLiteral("kept") << restored;
            QTest::addRow("%s, rounds unseen", what) << false << QStringLiteral("kept") << restored;
            QTest::addRow("%s, notes deleted", what) << true << QStringLiteral("deleted") << restored;
            QTest::addRow("%s, notes changed by hand", what) << true << QStringLiteral("changed") << restored;
        }
    }
    void aBackupWithTheSameFirstPagePutBackAfterACrash()
    {
        QFETCH(bool, looks);
        QFETCH(QString, notes);
        QFETCH(bool, restored);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        const QString backup = dir.filePath(QStringLiteral("db.bak"));
        const QString noted = path + QStringLiteral("-walbase");
        {
            AppProcess app(path);
            const auto look = [&] {
                if (looks)
                    QCOMPARE(app.run(QStringLiteral("look")), QStringLiteral("ok"));
            };
            QCOMPARE(app.run(QStringLiteral("look")), QStringLiteral("ok"));
            QCOMPARE(rawRun(path, tableOfRows(2000) + QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);")),
                     QStringLiteral("0"));
            look();
            copyOver(path, backup);
            QCOMPARE(rawRun(path, QStringLiteral("UPDATE t SET v = -5 WHERE id = 5; SELECT 'ok';")),
                     QStringLiteral("ok"));
            look();
            QCOMPARE(rawRun(path, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);")), QStringLiteral("0"));
            look();
            QCOMPARE(app.run(QStringLiteral("UPDATE t SET pad = 'later' WHERE id = 6;")), QStringLiteral("ok"));
            QVERIFY(app.crash());
        }
        QVERIFY(QFileInfo(path + QStringLiteral("-wal")).size() > 0);
        if (restored)
            copyOver(backup, path);
        if (notes == u"deleted")
            QVERIFY(QFile::remove(noted));
        if (notes == u"changed") {
            QFile file(noted);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QByteArray text = file.readAll();
            QVERIFY(text.contains(':'));
            // One digit of every page's hash.
            for (qsizetype at = 1; at < text.size(); ++at) {
                if (text[at - 1] == ':')
                    text[at] = text[at] == 'a' ? 'b' : 'a';
            }
            QVERIFY(file.seek(0) && file.write(text) == text.size());
        }

        const LogCapture log;
        auto db = std::make_unique<LocalDB>(path);
        QVERIFY2(!db->openError(), qPrintable(db->openError().value_or(QString())));
        QCOMPARE(db->openNotice().has_value(), restored);
        QCOMPARE(setAsideFiles(path).size(), restored ? 2 : 0);
        // The file the crash left, its round noted and seen to the end: shown by its pages, not checked whole.
        QCOMPARE(log.all().contains(QStringLiteral("LocalDB.open: checking")), restored || !looks || notes != u"kept");
        QCOMPARE(db->scalar(QStringLiteral("SELECT v || ',' || pad FROM t WHERE id IN (5, 6) ORDER BY id;")),
                 restored ? QStringLiteral("5,") + rawRun(backup, QStringLiteral("SELECT pad FROM t WHERE id = 5;"))
                          : QStringLiteral("-5,") + rawRun(backup, QStringLiteral("SELECT pad FROM t WHERE id = 5;")));
        QCOMPARE(db->scalar(QStringLiteral("SELECT pad FROM t WHERE id = 6;")),
                 restored ? rawRun(backup, QStringLiteral("SELECT pad FROM t WHERE id = 6;"))
                          : QStringLiteral("later"));
        QVERIFY(db->run(QStringLiteral("UPDATE t SET v = 7000 WHERE id = 7;")));
        db.reset();
        QCOMPARE(rawRun(path, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    }

    // A file moved away while the application runs is the same file: every commit goes into it before the log is set
    // aside, and put back it holds them all.
    void aFileMovedAwayHoldsEveryCommitWhenPutBack()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("elsewhere")));
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        const QString moved = dir.filePath(QStringLiteral("elsewhere/qorvlocal.db"));
        auto db = std::make_unique<LocalDB>(path);
        QVERIFY(db->run(QStringLiteral("CREATE TABLE captures(x TEXT);")));
        QVERIFY(db->checkpoint());
        for (int i = 0; i < 20; ++i)
            QVERIFY(db->run(QStringLiteral("INSERT INTO captures VALUES('capture %1');").arg(i)));
        QVERIFY(!db->fileGone());
        runCommand(QStringLiteral("mv"), { path, moved });

        QVERIFY(db->fileGone());
        QCOMPARE(db->movedTo(), std::optional<QString>(moved));
        QCOMPARE(db->fileGoneMessage(),
                 QStringLiteral("the database file %1 was moved to %2 while Pavonet was running").arg(path, moved));
        QCOMPARE(rawRun(moved, QStringLiteral("SELECT count(*) FROM captures;")), QStringLiteral("20"));
        db.reset();
        runCommand(QStringLiteral("mv"), { moved, path });
        LocalDB reopened(path);
        QVERIFY(!reopened.openNotice());
        QCOMPARE(reopened.scalar(QStringLiteral("SELECT count(*) FROM captures;")), QStringLiteral("20"));
        QCOMPARE(rawRun(path, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    }

    // A program this process started that shares the file (the MCP worker) writes and checkpoints on its own, and
    // closing would copy its log into the file: found replaced, the file is left alone by it too, stopped before the
    // log is set aside; the copied-in file reads whole.
    void aReplacedFileIsLeftAloneByTheProgramsThisProcessStarted()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        const QString other = dir.filePath(QStringLiteral("other.db"));
        auto db = std::make_unique<LocalDB>(path, LocalDB::Schema::Skip);
        QVERIFY(db->run(QStringLiteral("CREATE TABLE worker(x BLOB);")));
        QProcess worker;
        holdUntilKilled(worker, path, QStringLiteral("INSERT INTO worker VALUES(randomblob(50000));"));
        // Another program of this process's that holds another database in the same folder is none of it.
        QProcess bystander;
        holdUntilKilled(bystander, dir.filePath(QStringLiteral("notes.db")), QStringLiteral("CREATE TABLE n(x);"));
        constexpr int rows = 30;
        makeOtherDatabase(other, rows);
        copyOver(other, path);

        QVERIFY(db->fileGone());
        // Killed: it holds the file open and would otherwise wait for its end for ever.
        QVERIFY(worker.waitForFinished(TestWait::timeoutMs));
        QCOMPARE(worker.exitStatus(), QProcess::CrashExit);
        // Its end would show at once: the processes killed were waited for.
        QVERIFY(!bystander.waitForFinished(0));
        QCOMPARE(bystander.state(), QProcess::Running);
        bystander.kill();
        QVERIFY(bystander.waitForFinished(TestWait::timeoutMs));
        QCOMPARE(setAsideFiles(path).size(), 2);
        db.reset();
        verifyReadsAsOther(path, rows);
    }
};

PAVONET_TEST_CLASS(TestLocalDBReplaced)
#include "TestLocalDBReplaced.moc"
