#include "TestRegistry.h"

#include "TestWait.h"
#include "db/DatabaseFiles.h"
#include "db/DatabaseMap.h"
#include "db/LocalDB.h"
#include "db/LogProof.h"
#include "doubles/TempDatabase.h"
#include "platform/ChildProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <sqlite3.h>

#include <algorithm>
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
    sqlite3_busy_timeout(db, 5000);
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

void runCommand(const QString& command)
{
    QCOMPARE(QProcess::execute(QStringLiteral("sh"), { QStringLiteral("-c"), command }), 0);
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

// The log and index files set aside beside the database.
QStringList setAsideFiles(const QString& path)
{
    const QFileInfo file(path);
    return file.dir().entryList(
        { file.fileName() + QStringLiteral("-wal.*.orphaned"), file.fileName() + QStringLiteral("-shm.*.orphaned") },
        QDir::Files, QDir::Name);
}

// Everything kept beside the database under one tag: the file a kept log was written for, the log, its index and map.
QStringList keptSet(const QString& path, const QString& tag)
{
    QStringList kept;
    for (const QString& suffix :
         { QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-map") }) {
        const QString name = DatabaseFiles::keptName(path, suffix, tag);
        if (QFileInfo::exists(name))
            kept << name;
    }
    return kept;
}

// The tag of a kept file's name ("<file><suffix>.<tag>.orphaned").
QString tagOf(const QString& kept)
{
    const QStringList parts = QFileInfo(kept).fileName().split(QLatin1Char('.'));
    return parts.size() >= 3 ? parts.at(parts.size() - 2) : QString();
}

// What a kept file with its kept log holds, read from copies of them side by side (reading creates files).
QString readKept(const QString& path, const QString& tag, const QString& sql)
{
    const QString scratch = path + QStringLiteral(".scratch");
    for (const char* side : { "", "-wal", "-shm" })
        QFile::remove(scratch + QLatin1String(side));
    if (!QFile::copy(DatabaseFiles::keptName(path, QString(), tag), scratch))
        return QStringLiteral("no kept file");
    QFile::copy(DatabaseFiles::keptName(path, QStringLiteral("-wal"), tag), scratch + QStringLiteral("-wal"));
    const QString read = rawRun(scratch, sql);
    for (const char* side : { "", "-wal", "-shm" })
        QFile::remove(scratch + QLatin1String(side));
    return read;
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes into the file, in place, the last copy in `log` (a log file's bytes) of a table's leaf page: part of what a
// checkpoint copies.
bool writeLastTablePage(const QByteArray& log, const QString& path)
{
    constexpr int logHeader = 32;
    constexpr int frameHeader = 24;
    const auto bigEndian = [&log](qsizetype at) { return qFromBigEndian<quint32>(log.constData() + at); };
    if (log.size() < logHeader)
        return false;
    const qsizetype pageSize = bigEndian(8);
    std::optional<quint32> page;
    QByteArray bytes;
    for (qsizetype at = logHeader; at + frameHeader + pageSize <= log.size(); at += frameHeader + pageSize) {
        // 13 begins a table's leaf page.
        if (log.at(at + frameHeader) == 13) {
            page = bigEndian(at);
            bytes = log.mid(at + frameHeader, pageSize);
        }
    }
    QFile file(path);
    return page && *page > 1 && file.open(QIODevice::ReadWrite) && file.seek((*page - 1) * pageSize)
        && file.write(bytes) == pageSize;
}

// The file at the path reads as the other database, whole.
void verifyReadsAsOther(const QString& path, int rows)
{
    QCOMPARE(rawRun(path, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    QCOMPARE(rawRun(path, QStringLiteral("SELECT count(*) FROM n;")), QString::number(rows));
}

// Looks until what changed of the file was told: whether it is gone; none when it was never told.
std::optional<bool> settle(LocalDB& db)
{
    const QDeadlineTimer deadline(TestWait::timeoutMs);
    while (!(db.fileGone(), db.fileSettled())) {
        if (deadline.hasExpired())
            return std::nullopt;
        QTest::qWait(5);
    }
    return db.fileGone();
}

const std::optional<bool> gone(true);
const std::optional<bool> ours(false);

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

    // Runs a transaction and answers "ok" or "failed: ..."; "look", "settle" and "checkpoint" as db_host says.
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
    bool quit()
    {
        m_process.closeWriteChannel();
        return m_process.waitForFinished(TestWait::timeoutMs) && m_process.exitStatus() == QProcess::NormalExit;
    }

private:
    QProcess m_process;
};

// A run that commits `first`, copies its log in, commits `last` and crashes: what it committed, empty when it did not.
QString crashAfterACheckpoint(const QString& path, const QString& first, const QString& last);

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

QString tableOfRows(int rows)
{
    return QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, v INTEGER, pad TEXT); CREATE INDEX tv ON t(v); "
                          "WITH RECURSIVE i(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM i WHERE n < %1) "
                          "INSERT INTO t SELECT n, n, hex(randomblob(20)) FROM i;")
        .arg(rows);
}

// The rows of the table of tableOfRows, as the tests below compare them.
const QString rowsOfT = QStringLiteral("SELECT group_concat(id || ':' || v || ':' || pad, ',') FROM t;");

QString crashAfterACheckpoint(const QString& path, const QString& first, const QString& last)
{
    AppProcess app(path);
    if (app.run(first) != u"ok" || app.run(QStringLiteral("checkpoint")) != u"ok" || app.run(last) != u"ok")
        return {};
    const QString committed = rawRun(path, rowsOfT);
    return app.crash() ? committed : QString();
}

// Indexed values rewritten, then another column of the same rows, and a crash, the map gone. With `partlyCopied`,
// another program's reader held a snapshot between the two and the checkpoint copied the index's pages but not the
// table's, written again after the snapshot: the file alone is not whole, its log is part of it. `committed` is what
// the file holds with its log.
void crashWithTheMapGone(const QString& path, bool partlyCopied, QString& committed)
{
    QProcess reader;
    {
        AppProcess app(path);
        QCOMPARE(app.run(tableOfRows(300)), QStringLiteral("ok"));
        QCOMPARE(app.run(QStringLiteral("checkpoint")), QStringLiteral("ok"));
        QCOMPARE(app.run(QStringLiteral("UPDATE t SET v = v + 1000;")), QStringLiteral("ok"));
        if (partlyCopied)
            holdUntilKilled(reader, path, QStringLiteral("BEGIN; SELECT count(*) FROM t;"));
        QCOMPARE(app.run(QStringLiteral("UPDATE t SET pad = 'again';")), QStringLiteral("ok"));
        if (partlyCopied)
            QCOMPARE(app.run(QStringLiteral("checkpoint")), QStringLiteral("ok"));
        committed = rawRun(path, rowsOfT);
        QVERIFY(app.crash());
    }
    reader.kill();
    reader.waitForFinished(TestWait::timeoutMs);
    QVERIFY(QFile::remove(DatabaseMap::fileFor(path)));
}
} // namespace

class TestLocalDBReplaced final : public QObject
{
    Q_OBJECT

private slots:
    // Another file moved onto the path, or copied over the file in place, while the connection holds it: writes stop,
    // the log is set aside (with the file's map), no connection of this process opens the file now at the path, and
    // that file reads whole, beside the connection and after it closed, when it can be written again. A copy of this
    // very file written on elsewhere, copied over it, is another file too.
    void aReplacedFileNeverReadsTheOldLog_data()
    {
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<bool>("copyOfThisFile");
        QTest::newRow("moved onto the path") << false << false;
        QTest::newRow("copied over the file") << true << false;
        QTest::newRow("copy of the file with more writes, copied over it") << true << true;
        QTest::newRow("copy of the file with more writes, moved onto the path") << false << true;
    }
    void aReplacedFileNeverReadsTheOldLog()
    {
        QFETCH(bool, inPlace);
        QFETCH(bool, copyOfThisFile);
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
            QCOMPARE(rawRun(other, sql + QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);")), QStringLiteral("0"));
        } else {
            makeOtherDatabase(other, rows);
        }
        QVERIFY(db->run(QStringLiteral("CREATE TABLE f(x BLOB);")));
        for (int i = 0; i < 20; ++i)
            QVERIFY(db->run(QStringLiteral("INSERT INTO a VALUES(randomblob(3000));")));
        QVERIFY(!db->fileGone());

        if (inPlace)
            copyOver(other, path);
        else
            QCOMPARE(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
        const QByteArray putInPlace = bytesOf(path);

        QCOMPARE(settle(*db), gone);
        QCOMPARE(db->fileGoneHow(), std::optional<LocalDB::Gone>(LocalDB::Gone::Replaced));
        const QStringList setAside = setAsideFiles(path);
        QCOMPARE(setAside.size(), 2);
        QVERIFY(setAside[0].startsWith(QStringLiteral("qorvlocal.db-shm.")));
        QVERIFY(setAside[1].startsWith(QStringLiteral("qorvlocal.db-wal.")));
        // Kept together under one tag: the log, its index, the map, and the file they were written for where it was
        // not written over (moved away by the file renamed onto the path, it still holds what it held).
        const QString tag = tagOf(setAside[1]);
        QStringList kept = db->setAsideLogFiles();
        kept.sort();
        QStringList expected = keptSet(path, tag);
        expected.sort();
        QCOMPARE(kept, expected);
        QCOMPARE(kept.size(), inPlace ? 3 : 4);
        QVERIFY(QFileInfo(dir.filePath(setAside[1])).size() > 20 * 3000);
        if (!inPlace)
            QCOMPARE(readKept(path, tag, QStringLiteral("SELECT count(*) FROM a;")), QStringLiteral("20"));
        QVERIFY(!db->run(QStringLiteral("INSERT INTO a VALUES(1);")));

        // Another connection of this process would share the index of the file it holds, set aside now: it is not
        // opened.
        {
            LocalDB worker(path, LocalDB::Schema::Skip, LocalDB::Threads::One, LocalDB::Missing::Fail);
            QVERIFY(worker.openError());
            QVERIFY2(worker.openError()->contains(u"replaced"), qPrintable(*worker.openError()));
        }
        // Another program reads the file at the path whole beside the running connection. (Bytes copied in place keep
        // the inode, whose index SQLite shares within a process: a raw connection of this one would meet the index
        // set aside.)
        if (!inPlace)
            verifyReadsAsOther(path, rows);

        db.reset();
        QCOMPARE(bytesOf(path), putInPlace);
        verifyReadsAsOther(path, rows);
        QCOMPARE(setAsideFiles(path), setAside);
        LocalDB reopened(path, LocalDB::Schema::Skip);
        QVERIFY(!reopened.openNotice());
        QVERIFY(!reopened.fileGone());
        QVERIFY(reopened.run(QStringLiteral("INSERT INTO n VALUES('after');")));
        QCOMPARE(reopened.scalar(QStringLiteral("SELECT count(*) FROM n;")), QString::number(rows + 1));
    }

    // Bytes copied in while a transaction was open: the commit goes into the log, and no checkpoint, asked for or run
    // past the log's threshold, copies it into them; the file is found replaced once it stood still.
    void aCheckpointNeverCopiesTheLogIntoBytesPutInItsPlace()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        const QString other = dir.filePath(QStringLiteral("other.db"));
        auto db = std::make_unique<LocalDB>(path, LocalDB::Schema::Skip);
        QVERIFY(db->run(QStringLiteral("CREATE TABLE a(x BLOB);")));
        constexpr int rows = 30;
        makeOtherDatabase(other, rows);
        const QByteArray putInPlace = bytesOf(other);
        {
            LocalDB::Transaction transaction(*db);
            QVERIFY(transaction.isActive());
            copyOver(other, path);
            // Over a thousand pages.
            QVERIFY(db->run(QStringLiteral("WITH RECURSIVE i(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM i WHERE n < "
                                           "1100) INSERT INTO a SELECT randomblob(3000) FROM i;")));
            transaction.commit();
        }
        (void)db->checkpoint();
        QCOMPARE(bytesOf(path), putInPlace);
        QCOMPARE(settle(*db), gone);
        QVERIFY(!db->checkpoint());
        QCOMPARE(setAsideFiles(path).size(), 2);
        db.reset();
        QCOMPARE(bytesOf(path), putInPlace);
        verifyReadsAsOther(path, rows);
    }

    // Another program's or connection's commits change the log under the connection, and its checkpoints wait for
    // the application, which copies the log into the file itself after it looked: the file is never taken for
    // another, whatever the others do (growing it, changing its schema, vacuuming it, asking for checkpoints of every
    // kind).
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
            grow + QStringLiteral("PRAGMA wal_checkpoint(FULL);") + grow
                + QStringLiteral("CREATE TABLE e2(x); PRAGMA wal_checkpoint(RESTART);") + grow,
            QStringLiteral("DELETE FROM t; VACUUM;"),
            grow + QStringLiteral("PRAGMA wal_checkpoint(RESTART);"),
        };
        for (const QString& step : steps) {
            QVERIFY(db.run(grow));
            other(step);
            QVERIFY2(settle(db) == ours, qPrintable(step));
            QVERIFY(db.checkpoint());
        }
        QVERIFY(db.run(grow));
        QVERIFY(db.checkpoint());
        QCOMPARE(settle(db), ours);
        QVERIFY(setAsideFiles(t.path()).isEmpty());
        QCOMPARE(rawRun(t.path(), QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
        QCOMPARE(rawRun(t.path(), QStringLiteral("SELECT count(*) FROM e1, e2;")), QStringLiteral("0"));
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

    // A log left beside a file by a crash is read in when the file is shown to be the one it was written for: after
    // the application's own crash, whose map noted the log's round before its first commit. A log another program
    // began cannot be shown, after the application closed the file cleanly (its map vouches for no log then) or on a
    // file it never mapped: the file opens as it is, the log is kept with a copy of that file, and the notice says so.
    void aStartReadsInTheFilesOwnLog_data()
    {
        QTest::addColumn<QString>("crashed");
        QTest::newRow("the application") << QStringLiteral("application");
        QTest::newRow("another program, after the application closed") << QStringLiteral("after");
        QTest::newRow("another program, on a file never mapped") << QStringLiteral("unmapped");
    }
    void aStartReadsInTheFilesOwnLog()
    {
        QFETCH(QString, crashed);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        if (crashed == u"application") {
            AppProcess app(path);
            QCOMPARE(app.run(QStringLiteral("CREATE TABLE t(x);")), QStringLiteral("ok"));
            QCOMPARE(app.run(QStringLiteral("checkpoint")), QStringLiteral("ok"));
            QCOMPARE(app.run(QStringLiteral("INSERT INTO t VALUES('kept');")), QStringLiteral("ok"));
            QVERIFY(app.crash());
        } else {
            if (crashed == u"after") {
                AppProcess app(path);
                QCOMPARE(app.run(QStringLiteral("CREATE TABLE t(x);")), QStringLiteral("ok"));
                QVERIFY(app.quit());
            }
            QProcess holder;
            holdUntilKilled(holder, path,
                            QStringLiteral("CREATE TABLE IF NOT EXISTS t(x); PRAGMA wal_checkpoint; "
                                           "INSERT INTO t VALUES('kept');"));
            holder.kill();
            QVERIFY(holder.waitForFinished(TestWait::timeoutMs));
        }
        QVERIFY(QFileInfo(path + QStringLiteral("-wal")).size() > 0);
        const bool shown = crashed == u"application";
        QCOMPARE(LogProof::examine(path).outcome, shown ? LogProof::Outcome::Shown : LogProof::Outcome::NotShown);
        LocalDB db(path);
        QCOMPARE(db.openNotice().has_value(), !shown);
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM t;")),
                 shown || crashed == u"unmapped" ? QString::number(shown ? 1 : 0) : QStringLiteral("0"));
        QCOMPARE(setAsideFiles(path).size(), shown ? 0 : 2);
        if (shown)
            return;
        QVERIFY2(db.openNotice()->contains(crashed == u"unmapped" ? u"nothing beside it tells what the file held"
                                                                  : u"the file's map noted no such changes"),
                 qPrintable(*db.openNotice()));
        // Kept with the file as it was: together they hold the other program's commit.
        const QString tag = tagOf(setAsideFiles(path).constFirst());
        for (const QString& kept : keptSet(path, tag))
            QVERIFY2(db.openNotice()->contains(kept), qPrintable(*db.openNotice()));
        QCOMPARE(readKept(path, tag, QStringLiteral("SELECT group_concat(x) FROM t;")), QStringLiteral("kept"));
    }

    // A program killed while it held the log of a file that was then replaced leaves that log beside the new file:
    // the next start opens the file without it, keeps it, and says so.
    void aStartSetsAsideALogLeftByAnotherFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        const QString other = dir.filePath(QStringLiteral("other.db"));
        {
            // The application mapped the file, then closed it.
            LocalDB first(path);
            QVERIFY(first.run(QStringLiteral("CREATE TABLE t(x);")));
        }
        QProcess holder;
        holdUntilKilled(holder, path, QStringLiteral("INSERT INTO t VALUES(randomblob(20000));"));
        constexpr int rows = 30;
        makeOtherDatabase(other, rows);
        QCOMPARE(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
        holder.kill();
        QVERIFY(holder.waitForFinished(TestWait::timeoutMs));
        QVERIFY(QFileInfo(path + QStringLiteral("-wal")).size() > 0);

        LocalDB db(path);
        QVERIFY2(!db.openError(), qPrintable(db.openError().value_or(QString())));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM n;")), QString::number(rows));
        const QStringList setAside = setAsideFiles(path);
        QCOMPARE(setAside.size(), 2);
        QVERIFY(db.openNotice());
        // Nothing tells which file the log was written for: it is kept with the file at the path as it was. The map,
        // which noted no round, cannot tell either and is not kept.
        const QStringList kept = keptSet(path, tagOf(setAside[0]));
        QCOMPARE(kept.size(), 3);
        QCOMPARE(*db.openNotice(),
                 QStringLiteral("Pavonet opened the database %1 without the changes saved beside it when it last "
                                "stopped without closing: the file's map noted no such changes (a backup of it was "
                                "put back, or another program made them), as when a backup is put back. They were "
                                "kept as %2, with the database file as it was as %3 (and %4).")
                     .arg(path, dir.filePath(setAside[1]), DatabaseFiles::keptName(path, QString(), tagOf(setAside[0])),
                          dir.filePath(setAside[0])));
        QVERIFY(db.run(QStringLiteral("INSERT INTO n VALUES('after');")));
        QCOMPARE(rawRun(path, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    }

    // A backup put back after a crash, or copied over the running file just before it, whose first page or whose
    // every noted page may equal the file's: read into it, the log the crash left would mix the two (an index that
    // misses a row, a change made after the backup beside one made before). Whatever the log and the checkpoints did,
    // the start opens exactly the backup (and keeps the log) or exactly the state before the crash, with the map as
    // written, deleted or changed by hand; the file the crash left opens with every commit and no question.
    void aStartNeverMixesABackupWithTheLogOfTheCrash_data()
    {
        QTest::addColumn<QString>("recipe");
        QTest::addColumn<QString>("restore");
        QTest::addColumn<QString>("map");
        for (const QString& recipe : { QStringLiteral("indexed value, rows rewritten, checkpoint, one more update"),
                                       QStringLiteral("update, checkpoint, update of another page") }) {
            for (const QString& restore :
                 { QStringLiteral("after the crash"), QStringLiteral("before the crash"), QStringLiteral("none") }) {
                for (const QString& map :
                     { QStringLiteral("kept"), QStringLiteral("deleted"), QStringLiteral("changed by hand") })
                    QTest::addRow("%s; backup put back %s; map %s", qPrintable(recipe), qPrintable(restore),
                                  qPrintable(map))
                        << recipe << restore << map;
            }
        }
    }
    void aStartNeverMixesABackupWithTheLogOfTheCrash()
    {
        QFETCH(QString, recipe);
        QFETCH(QString, restore);
        QFETCH(QString, map);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        const QString backup = dir.filePath(QStringLiteral("db.bak"));
        const QString state = QStringLiteral("SELECT group_concat(id || ':' || v || ':' || pad, ',') FROM t;");
        QString beforeCrash;
        {
            AppProcess app(path);
            QCOMPARE(app.run(tableOfRows(2000)), QStringLiteral("ok"));
            QCOMPARE(app.run(QStringLiteral("checkpoint")), QStringLiteral("ok"));
            copyOver(path, backup);
            if (recipe.startsWith(u"indexed")) {
                QCOMPARE(app.run(QStringLiteral("UPDATE t SET v = -5 WHERE id = 5;")), QStringLiteral("ok"));
                // Read marks set and cleared: rows on other pages written back to what they were.
                for (const int id : { 300, 900, 1500 }) {
                    QCOMPARE(app.run(QStringLiteral("UPDATE t SET pad = 'x' WHERE id = %1;").arg(id)),
                             QStringLiteral("ok"));
                    QCOMPARE(app.run(QStringLiteral("UPDATE t SET pad = (SELECT pad FROM t WHERE id = %1 + 1) "
                                                    "WHERE id = %1;")
                                         .arg(id)),
                             QStringLiteral("ok"));
                }
                QCOMPARE(app.run(QStringLiteral("checkpoint")), QStringLiteral("ok"));
                QCOMPARE(app.run(QStringLiteral("UPDATE t SET pad = 'later' WHERE id = 6;")), QStringLiteral("ok"));
            } else {
                QCOMPARE(app.run(QStringLiteral("UPDATE t SET v = -5 WHERE id = 5;")), QStringLiteral("ok"));
                QCOMPARE(app.run(QStringLiteral("checkpoint")), QStringLiteral("ok"));
                QCOMPARE(app.run(QStringLiteral("UPDATE t SET pad = 'later' WHERE id = 1900;")), QStringLiteral("ok"));
            }
            // The state the application committed last; read after the backup was copied in, the file would show a
            // mixture of the two through the running log.
            beforeCrash = rawRun(path, state);
            if (restore == u"before the crash")
                copyOver(backup, path);
            QVERIFY(app.crash());
        }
        QVERIFY(QFileInfo(path + QStringLiteral("-wal")).size() > 0);
        if (restore == u"after the crash")
            copyOver(backup, path);
        const QString mapFile = DatabaseMap::fileFor(path);
        if (map == u"deleted")
            QVERIFY(QFile::remove(mapFile));
        if (map == u"changed by hand") {
            QFile file(mapFile);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QByteArray bytes = file.readAll();
            // One bit of each page's hash.
            for (qsizetype at = 128; at < bytes.size(); at += 8)
                bytes[at] = char(bytes[at] ^ 1);
            QVERIFY(file.seek(0) && file.write(bytes) == bytes.size());
        }
        const bool restored = restore != u"none";
        const QString backupState = rawRun(backup, state);

        const LogProof proof = LogProof::examine(path);
        LocalDB db(path);
        QVERIFY2(!db.openError(), qPrintable(db.openError().value_or(QString())));
        QCOMPARE(rawRun(path, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
        const QString opened = db.scalar(state).value_or(QString());
        if (restored) {
            // A backup taken within the round the map noted, whose pages the log rewrites all, is read forward to
            // exactly the state before the crash; any other opens exactly as it was put back, its log kept.
            if (proof.outcome == LogProof::Outcome::Shown) {
                QCOMPARE(opened, beforeCrash);
                QVERIFY(!db.openNotice());
            } else {
                QCOMPARE(proof.outcome, LogProof::Outcome::NotShown);
                QVERIFY(opened == backupState);
                QVERIFY(db.openNotice());
                QCOMPARE(setAsideFiles(path).size(), 2);
                // Every kept file the notice names is there under that name, also once the start looked beside the
                // file again (the application's start looks before the open and at it).
                (void)LogProof::examine(path);
                static const QRegularExpression keptFile(QStringLiteral("(/\\S+\\.orphaned)"));
                for (auto it = keptFile.globalMatch(*db.openNotice()); it.hasNext();) {
                    const QString named = it.next().captured(1);
                    QVERIFY2(QFileInfo::exists(named), qPrintable(named));
                }
            }
        } else if (map == u"kept") {
            QCOMPARE(proof.outcome, LogProof::Outcome::Shown);
            // The file was not read whole to tell: its time and size were as the map noted them.
            QVERIFY(!proof.readWhole);
            QCOMPARE(opened, beforeCrash);
            QVERIFY(!db.openNotice());
        } else {
            // Without its map the file cannot be shown to be the log's: it opens as it is, never mixed.
            QVERIFY(opened == beforeCrash || opened == backupState || db.openNotice());
            QVERIFY(opened != beforeCrash || proof.outcome == LogProof::Outcome::Shown);
        }
        QVERIFY(db.run(QStringLiteral("UPDATE t SET v = 7000 WHERE id = 7;")));
    }

    // The file the crash left, touched or copied out and back with the same bytes before the start: its time says it
    // changed, its pages that it did not; the log is read in. (Shown by reading the file whole.)
    void aStartReadsTheLogIntoTheSameBytesPutBack_data()
    {
        QTest::addColumn<QString>("act");
        QTest::newRow("touch") << QStringLiteral("touch %1");
        QTest::newRow("same bytes copied back") << QStringLiteral("cp -p %1 %1.copy && cp %1.copy %1");
        QTest::newRow("same bytes moved back") << QStringLiteral("cp -p %1 %1.copy && mv %1.copy %1");
    }
    void aStartReadsTheLogIntoTheSameBytesPutBack()
    {
        QFETCH(QString, act);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        {
            AppProcess app(path);
            QCOMPARE(app.run(tableOfRows(500)), QStringLiteral("ok"));
            QCOMPARE(app.run(QStringLiteral("checkpoint")), QStringLiteral("ok"));
            QCOMPARE(app.run(QStringLiteral("UPDATE t SET pad = 'last' WHERE id = 250;")), QStringLiteral("ok"));
            QVERIFY(app.crash());
        }
        runCommand(act.arg(path));
        const LogProof proof = LogProof::examine(path);
        QCOMPARE(proof.outcome, LogProof::Outcome::Shown);
        QVERIFY(proof.readWhole);
        LocalDB db(path);
        QVERIFY(!db.openNotice());
        QCOMPARE(db.scalar(QStringLiteral("SELECT pad FROM t WHERE id = 250;")), QStringLiteral("last"));
    }

    // A check that could not run (stopped, the file unreadable) is no verdict on the file: it says so, in other words
    // than those for another file; run, the same check shows the log to be the file's.
    void aCheckThatCouldNotRunIsToldApartFromAnotherFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        {
            AppProcess app(path);
            QCOMPARE(app.run(tableOfRows(300)), QStringLiteral("ok"));
            QCOMPARE(app.run(QStringLiteral("checkpoint")), QStringLiteral("ok"));
            QCOMPARE(app.run(QStringLiteral("UPDATE t SET pad = 'last' WHERE id = 3;")), QStringLiteral("ok"));
            QVERIFY(app.crash());
        }
        runCommand(QStringLiteral("touch %1").arg(path));
        const LogProof stopped = LogProof::examine(path, [](qint64, qint64) { return false; });
        QCOMPARE(stopped.outcome, LogProof::Outcome::NotChecked);
        QCOMPARE(stopped.reason, QStringLiteral("the check was stopped"));
        QCOMPARE(LogProof::examine(path).outcome, LogProof::Outcome::Shown);
    }

    // After a start that read a log in (the index it rebuilt says a checkpoint was under way), another database copied
    // over the file is still seen: one write, the end of the run, and the copied-in file reads whole.
    void aStartAfterACrashStillSeesAFileCopiedIn()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        const QString other = dir.filePath(QStringLiteral("other.db"));
        {
            AppProcess app(path);
            QCOMPARE(app.run(tableOfRows(300)), QStringLiteral("ok"));
            QVERIFY(app.crash());
        }
        constexpr int rows = 30;
        makeOtherDatabase(other, rows);
        const QByteArray putInPlace = bytesOf(other);
        {
            AppProcess app(path);
            QCOMPARE(app.run(QStringLiteral("look")), QStringLiteral("ok"));
            copyOver(other, path);
            app.run(QStringLiteral("UPDATE t SET pad = 'after' WHERE id = 1;"));
            QVERIFY(app.quit());
        }
        QCOMPARE(bytesOf(path), putInPlace);
        verifyReadsAsOther(path, rows);
    }

    // What users and their tools do to a file without replacing it: set its time, back it up, copy the same bytes
    // back in place or put them by a rename (as sync tools do). None stops saving or sets work aside, on a fresh file
    // whose schema is still in the log too; writes wait only while the change is told, and everything written before
    // and after is in the file at the next start.
    void ordinaryActsOnTheFileAreNoReplacement_data()
    {
        QTest::addColumn<QString>("act");
        QTest::newRow("touch") << QStringLiteral("touch %1");
        QTest::newRow("touch to a past time") << QStringLiteral("touch -d 2001-01-01 %1");
        QTest::newRow("touch to a future time") << QStringLiteral("touch -d '+1 hour' %1");
        QTest::newRow("copied out") << QStringLiteral("cp %1 %1.bak");
        QTest::newRow("same bytes copied back with their time")
            << QStringLiteral("cp -p %1 %1.bak && touch -d 2001-01-01 %1.bak && cp -p %1.bak %1");
        QTest::newRow("same bytes put in place by a rename") << QStringLiteral("cp -p %1 %1.tmp && mv %1.tmp %1");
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
        runCommand(act.arg(path));
        QCOMPARE(settle(*db), ours);
        QVERIFY(db->run(QStringLiteral("INSERT INTO captures VALUES('second');")));
        // After a checkpoint the file's own bytes moved; the act again, then more writes.
        QVERIFY(db->checkpoint());
        runCommand(act.arg(path));
        QCOMPARE(settle(*db), ours);
        QVERIFY(db->run(QStringLiteral("INSERT INTO captures VALUES('third');")));
        QVERIFY(setAsideFiles(path).isEmpty());
        // A worker of this process reads what was written, from the file the connections hold.
        {
            LocalDB worker(path, LocalDB::Schema::Skip, LocalDB::Threads::One, LocalDB::Missing::Fail);
            QCOMPARE(worker.scalar(QStringLiteral("SELECT count(*) FROM captures;")), QStringLiteral("3"));
        }
        db.reset();
        LocalDB reopened(path);
        QVERIFY(!reopened.openNotice());
        QCOMPARE(reopened.scalar(QStringLiteral("SELECT group_concat(x) FROM captures;")),
                 QStringLiteral("first,second,third"));
    }

    // A copy of the file's own bytes that emptied it and was then held up a good while (a busy disk) before it wrote:
    // the looks meanwhile tell nothing, and it is the same database once it is whole.
    void aCopyHeldUpAfterEmptyingTheFileIsNoReplacement()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        AppProcess app(path);
        QCOMPARE(app.run(tableOfRows(500)), QStringLiteral("ok"));
        QCOMPARE(app.run(QStringLiteral("checkpoint")), QStringLiteral("ok"));
        // Every row as committed, with the write after the copy.
        const QString expected = rawRun(
            path,
            QStringLiteral("SELECT group_concat(id || ':' || CASE id WHEN 1 THEN -v ELSE v END || ':' || pad, ',') "
                           "FROM t;"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        file.close();
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QElapsedTimer heldUp;
        heldUp.start();
        while (heldUp.elapsed() < 1000)
            QCOMPARE(app.run(QStringLiteral("look")), QStringLiteral("ok"));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();
        QCOMPARE(app.run(QStringLiteral("settle")), QStringLiteral("ok"));
        QCOMPARE(app.run(QStringLiteral("UPDATE t SET v = -v WHERE id = 1;")), QStringLiteral("ok"));
        QVERIFY(app.quit());
        QVERIFY(setAsideFiles(path).isEmpty());
        QCOMPARE(rawRun(path, rowsOfT), expected);
    }

    // A write while a change of the file is being told fails as busy, in words that say why, and goes through once
    // it was told.
    void aWriteWaitsWhileAChangeIsTold()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        LocalDB db(path, LocalDB::Schema::Skip);
        QVERIFY(db.run(QStringLiteral("CREATE TABLE t(x);")));
        runCommand(QStringLiteral("touch -d '+1 hour' %1").arg(path));
        QVERIFY(!db.fileGone());
        const Result<void> pressed = db.press(QStringLiteral("Saving the note"), [&db]() -> Result<void> {
            if (!db.run(QStringLiteral("INSERT INTO t VALUES(1);")))
                return db.failure(QStringLiteral("Saving the note"));
            return {};
        });
        QVERIFY(!pressed.ok());
        QVERIFY2(pressed.error().contains(u"was changed by another program"), qPrintable(pressed.error()));
        QCOMPARE(settle(db), ours);
        QVERIFY(db.run(QStringLiteral("INSERT INTO t VALUES(1);")));
    }

    // Another program commits as fast as it can (no syncs, pages allocated and freed) and asks for checkpoints of
    // every kind while this process looks at the file and writes between: the file is never taken for another, and
    // this process copies the others' frames into it.
    void looksBesideAnotherProgramsWritesNeverTakeTheFileForAnother_data()
    {
        QTest::addColumn<QString>("checkpoint");
        QTest::newRow("checkpoints") << QStringLiteral("PASSIVE");
        QTest::newRow("checkpoints that start the log again") << QStringLiteral("TRUNCATE");
    }
    void looksBesideAnotherProgramsWritesNeverTakeTheFileForAnother()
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
        const QString action = QStringLiteral("Saving the row");
        const auto press = [&db, &action] {
            return db.press(action, [&]() -> Result<void> {
                if (!db.run(QStringLiteral("INSERT INTO mine VALUES(randomblob(100));")))
                    return db.failure(action);
                return {};
            });
        };
        constexpr long rounds = 3000;
        while (other.rounds() < rounds && other.running()) {
            for (int look = 0; look < 200; ++look)
                QVERIFY(!db.fileGone());
            // A press that meets the file being mapped afresh (on a busy machine the other program may begin the log
            // again where this process's map cannot follow it), or the other program's lock past its short wait,
            // fails at once and is not tried again by itself: its screen keeps what was entered and says why. As its
            // user does, the test presses again once the check is done.
            Result<void> pressed = press();
            const QDeadlineTimer deadline(TestWait::timeoutMs);
            while (!pressed.ok() && !deadline.hasExpired()) {
                QVERIFY2(pressed.error() == action + QStringLiteral(" failed: ") + TempDatabase::checkingReason
                             || pressed.error()
                                 == action
                                     + QStringLiteral(" failed: the database is busy (another program is writing)"),
                         qPrintable(pressed.error()));
                QCOMPARE(settle(db), ours);
                pressed = press();
            }
            QVERIFY2(pressed.ok(), qPrintable(pressed.error()));
            // The other program's progress lines arrive through this process's event loop.
            other.process().waitForReadyRead(0);
        }
        QVERIFY(other.running());
        QCOMPARE(settle(db), ours);
        QVERIFY(db.checkpoint());
        QVERIFY(setAsideFiles(path).isEmpty());
        QCOMPARE(rawRun(path, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    }

    // Another copy of the file, one write apart, copied over it with the size and time the file had: the stat tells
    // nothing but its change time, the pages tell the rest.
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
        QCOMPARE(QFileInfo(other).size(), QFileInfo(path).size());
        runCommand(QStringLiteral("touch -r %2 %1.time && cp %1 %2 && touch -r %1.time %2").arg(other, path));
        QCOMPARE(settle(*db), gone);
        db.reset();
        QCOMPARE(rawRun(path, QStringLiteral("SELECT pad FROM t WHERE id = 250;")), QStringLiteral("theirs"));
        QCOMPARE(rawRun(path, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    }

    // A file moved away while the application runs is the same file: every commit goes into it before the log is set
    // aside, also while another program holds a snapshot of it (then once that program lets go), and put back it
    // holds them all.
    void aFileMovedAwayHoldsEveryCommitWhenPutBack_data()
    {
        QTest::addColumn<bool>("reader");
        QTest::newRow("nothing else reads it") << false;
        QTest::newRow("another program holds a snapshot") << true;
    }
    void aFileMovedAwayHoldsEveryCommitWhenPutBack()
    {
        QFETCH(bool, reader);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("elsewhere")));
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        const QString moved = dir.filePath(QStringLiteral("elsewhere/qorvlocal.db"));
        auto db = std::make_unique<LocalDB>(path);
        QVERIFY(db->run(QStringLiteral("CREATE TABLE captures(x TEXT);")));
        QVERIFY(db->checkpoint());
        QVERIFY(db->run(QStringLiteral("INSERT INTO captures VALUES('before the reader');")));
        QProcess holder;
        if (reader)
            holdUntilKilled(holder, path, QStringLiteral("BEGIN; SELECT count(*) FROM captures;"));
        for (int i = 0; i < 20; ++i)
            QVERIFY(db->run(QStringLiteral("INSERT INTO captures VALUES('capture %1');").arg(i)));
        QVERIFY(!db->fileGone());
        runCommand(QStringLiteral("mv %1 %2").arg(path, moved));

        QTRY_VERIFY(db->fileGone());
        QCOMPARE(db->fileGoneHow(), std::optional<LocalDB::Gone>(LocalDB::Gone::Moved));
        QCOMPARE(db->fileGoneMessage(),
                 QStringLiteral("the database file %1 was moved to %2 while Pavonet was running").arg(path, moved));
        if (reader) {
            // Not all of the log can go in while the snapshot is held: it stays beside the old place meanwhile, and
            // goes in at a look once the snapshot lets go.
            QTRY_VERIFY(db->fileSettled());
            QVERIFY(!db->movedTo());
            QVERIFY(setAsideFiles(path).isEmpty());
            holder.kill();
            QVERIFY(holder.waitForFinished(TestWait::timeoutMs));
        }
        // Looking as the application's timer does.
        QTRY_COMPARE((db->fileGone(), db->movedTo()), std::optional<QString>(moved));
        QCOMPARE(rawRun(moved, QStringLiteral("SELECT count(*) FROM captures;")), QStringLiteral("21"));
        db.reset();
        runCommand(QStringLiteral("mv %1 %2").arg(moved, path));
        LocalDB reopened(path);
        QVERIFY(!reopened.openNotice());
        QCOMPARE(reopened.scalar(QStringLiteral("SELECT count(*) FROM captures;")), QStringLiteral("21"));
        QCOMPARE(rawRun(path, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    }

    // The application ends before the moved file got its log (a snapshot held it back): put back, the file opens with
    // every commit, another program's made after the application's last look among them. A move changes no byte.
    void aMoveThatEndedBeforeTheLogWentInLosesNothing()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("elsewhere")));
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        const QString moved = dir.filePath(QStringLiteral("elsewhere/qorvlocal.db"));
        {
            LocalDB made(path);
            QVERIFY(made.run(QStringLiteral("CREATE TABLE captures(x TEXT);")));
        }
        AppProcess app(path);
        QCOMPARE(app.run(QStringLiteral("INSERT INTO captures VALUES('ours');")), QStringLiteral("ok"));
        QProcess holder;
        holdUntilKilled(holder, path, QStringLiteral("BEGIN; SELECT count(*) FROM captures;"));
        runElsewhere(path, QStringLiteral("INSERT INTO captures VALUES('theirs');"));
        runCommand(QStringLiteral("mv %1 %2").arg(path, moved));
        QCOMPARE(app.run(QStringLiteral("settle")), QStringLiteral("gone"));
        QVERIFY(app.crash());
        holder.kill();
        QVERIFY(holder.waitForFinished(TestWait::timeoutMs));
        runCommand(QStringLiteral("mv %1 %2").arg(moved, path));

        LocalDB reopened(path);
        QVERIFY2(!reopened.openNotice(), qPrintable(reopened.openNotice().value_or(QString())));
        QCOMPARE(reopened.scalar(QStringLiteral("SELECT group_concat(x) FROM captures;")),
                 QStringLiteral("ours,theirs"));
    }

    // A log set aside when the file was found replaced is looked at again at the next start: the file it was written
    // for put back, it is read in with every commit made before the change.
    // The log set aside with a file found replaced is read in when that file comes back; a copy of the file that holds
    // them already (taken with the log and opened elsewhere) gets nothing, and is not read again at every start. The
    // very file holding part of them (a checkpoint wrote it as the same bytes were copied over it in place), not whole
    // without them, gets them back. An older copy copied over the very file as the checkpoint wrote, with part of them
    // and not whole, is opened neither with them nor without them, until the user copies it over the file again.
    void aLogSetAsideIsReadInWhenItsFileComesBack_data()
    {
        QTest::addColumn<QString>("putBack");
        QTest::addRow("the file as it was") << QStringLiteral("as it was");
        QTest::addRow("a copy that holds the changes") << QStringLiteral("holds them");
        QTest::addRow("the very file with part of the changes, not whole") << QStringLiteral("torn");
        QTest::addRow("an older copy with part of the changes, not whole") << QStringLiteral("mixed");
    }
    void aLogSetAsideIsReadInWhenItsFileComesBack()
    {
        QFETCH(QString, putBack);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        const QString saved = dir.filePath(QStringLiteral("saved.db"));
        const QString other = dir.filePath(QStringLiteral("other.db"));
        auto db = std::make_unique<LocalDB>(path, LocalDB::Schema::Skip);
        QVERIFY(db->exec(tableOfRows(400)));
        QVERIFY(db->checkpoint());
        db->setAutoCheckpoint(false);
        // A copy that went its own way elsewhere: a page that neither the map nor the log holds.
        const QString older = dir.filePath(QStringLiteral("older.db"));
        if (putBack == u"mixed") {
            copyOver(path, older);
            QCOMPARE(rawRun(older, QStringLiteral("UPDATE t SET pad = 'elsewhere' WHERE id = 1;")), QString());
        }
        // An indexed value: the table's page alone, without the index's, is a file that is not whole.
        QVERIFY(db->run(QStringLiteral("UPDATE t SET pad = 'committed', v = 5000 WHERE id = 200;")));
        // The user's copy of the file as it is, and another database put in its place.
        copyOver(path, saved);
        const QByteArray log = bytesOf(path + QStringLiteral("-wal"));
        if (putBack == u"holds them") {
            copyOver(path + QStringLiteral("-wal"), saved + QStringLiteral("-wal"));
            QCOMPARE(rawRun(saved, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);")), QStringLiteral("0"));
            QFile::remove(saved + QStringLiteral("-wal"));
        }
        makeOtherDatabase(other, 10);
        copyOver(other, path);
        QCOMPARE(settle(*db), gone);
        db.reset();
        copyOver(putBack == u"mixed" ? older : saved, path);
        if (putBack == u"torn" || putBack == u"mixed") {
            QVERIFY(writeLastTablePage(log, path));
            const QString alone = dir.filePath(QStringLiteral("alone.db"));
            QVERIFY(QFile::copy(path, alone));
            QVERIFY(rawRun(alone, QStringLiteral("PRAGMA integrity_check;")) != u"ok");
        }

        if (putBack == u"mixed") {
            const QByteArray mixed = bytesOf(path);
            for (int start = 0; start < 2; ++start) {
                LocalDB refused(path, LocalDB::Schema::Skip);
                QVERIFY(refused.openError());
                QVERIFY2(refused.openError()->contains(u"Copy the file you meant to put there over it again"),
                         qPrintable(*refused.openError()));
                QCOMPARE(bytesOf(path), mixed);
            }
            // The user copies it again; the changes stay kept.
            copyOver(older, path);
            LocalDB reopened(path, LocalDB::Schema::Skip);
            QVERIFY(!reopened.openError());
            QCOMPARE(reopened.scalar(QStringLiteral("SELECT pad FROM t WHERE id = 1;")), QStringLiteral("elsewhere"));
            QCOMPARE(reopened.scalar(QStringLiteral("SELECT pad FROM t WHERE id = 200;")),
                     rawRun(older, QStringLiteral("SELECT pad FROM t WHERE id = 200;")));
            QCOMPARE(rawRun(path, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
            QVERIFY(!setAsideFiles(path).filter(QStringLiteral("-wal.")).isEmpty());
            return;
        }
        LocalDB reopened(path, LocalDB::Schema::Skip);
        if (putBack == u"holds them") {
            QVERIFY2(!reopened.openNotice(), qPrintable(reopened.openNotice().value_or(QString())));
            QVERIFY(QDir(dir.path()).entryList({ QStringLiteral("*-map.*.orphaned") }).isEmpty());
        } else {
            QVERIFY(reopened.openNotice());
            QVERIFY2(reopened.openNotice()->contains(u"the changes it had kept"), qPrintable(*reopened.openNotice()));
        }
        QCOMPARE(reopened.scalar(QStringLiteral("SELECT pad FROM t WHERE id = 200;")), QStringLiteral("committed"));
        QCOMPARE(rawRun(path, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    }

    // The newest log set aside is the one looked at again: several set aside within one second are told apart by the
    // number after their second, not by their names' order.
    void theNewestLogSetAsideComesFirst()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        for (const char* tag : { "20261216-160157-2", "20261216-160156", "20261216-160157-10", "20261216-160157" }) {
            QFile file(path + QStringLiteral("-wal.%1.orphaned").arg(QLatin1String(tag)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QStringList tags;
        for (const auto& [log, tag] : DatabaseFiles::setAsideLogs(path))
            tags << tag;
        QCOMPARE(tags,
                 QStringList({ QStringLiteral("20261216-160157-10"), QStringLiteral("20261216-160157-2"),
                               QStringLiteral("20261216-160157"), QStringLiteral("20261216-160156") }));
    }

    // Transactions committed after the file changed under the application, before it could tell whether another
    // file had come in, may have been made from that file's pages. Read in up to the change only, the log would give a
    // state that never was the last: a later start opens the file as it is and keeps the log whole, with the file.
    void aStartKeepsWholeALogCommittedOnAfterTheFileChanged()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        const QString saved = dir.filePath(QStringLiteral("saved.db"));
        const QString other = dir.filePath(QStringLiteral("other.db"));
        makeOtherDatabase(other, 10);
        {
            AppProcess app(path);
            QCOMPARE(app.run(tableOfRows(400)), QStringLiteral("ok"));
            QCOMPARE(app.run(QStringLiteral("checkpoint")), QStringLiteral("ok"));
            QCOMPARE(app.run(QStringLiteral("UPDATE t SET pad = 'before' WHERE id = 100;")), QStringLiteral("ok"));
            copyOver(path, saved);
            copyOver(other, path);
            // The application sees the change; another program commits on what it reads now.
            QCOMPARE(app.run(QStringLiteral("look")), QStringLiteral("ok"));
            rawRun(path, QStringLiteral("CREATE TABLE IF NOT EXISTS later(x); INSERT INTO later VALUES(1);"));
            QVERIFY(app.crash());
        }
        copyOver(saved, path);
        const QByteArray putBack = bytesOf(path);
        LocalDB db(path, LocalDB::Schema::Skip);
        // Kept at this start, or already by the application before the crash, which set the log aside then: either way
        // the file opens exactly as it was put back.
        QCOMPARE(bytesOf(path), putBack);
        QVERIFY(!db.tableExists(QStringLiteral("later")));
        QVERIFY(db.scalar(QStringLiteral("SELECT pad FROM t WHERE id = 100;")) != QStringLiteral("before"));
        QCOMPARE(rawRun(path, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
        QStringList logs = setAsideFiles(path).filter(QStringLiteral("-wal."));
        QVERIFY(!logs.isEmpty());
        // The whole log is kept, the update made before the change in it.
        const QString tag = tagOf(logs.constLast());
        QVERIFY(QFileInfo(DatabaseFiles::keptName(path, QStringLiteral("-wal"), tag)).size()
                > DatabaseFiles::logHeaderSize);
    }

    // A backup of the profile folder (the file with its map) taken after a quit, put back after the next run crashed:
    // the map noted no round then, so it vouches for no log, whatever the file holds. The backup opens exactly as it
    // was, and the crashed run's log is kept with a copy of the file it belongs to, which together hold every commit.
    void aFolderBackupPutBackAfterACrashOpensAsItWas_data()
    {
        QTest::addColumn<QString>("save");
        QTest::addColumn<QString>("restore");
        QTest::newRow("tar") << QStringLiteral("tar cf bak.tar qorvlocal.db qorvlocal.db-map")
                             << QStringLiteral("tar xf bak.tar");
        QTest::newRow("cp -a") << QStringLiteral("mkdir bak && cp -a qorvlocal.db qorvlocal.db-map bak/")
                               << QStringLiteral("cp -a bak/qorvlocal.db bak/qorvlocal.db-map .");
        QTest::newRow("a sync tool's rename")
            << QStringLiteral("mkdir bak && cp -p qorvlocal.db qorvlocal.db-map bak/")
            << QStringLiteral(
                   "cp -p bak/qorvlocal.db .tmp1 && cp -p bak/qorvlocal.db-map .tmp2 && mv .tmp1 qorvlocal.db "
                   "&& mv .tmp2 qorvlocal.db-map");
    }
    void aFolderBackupPutBackAfterACrashOpensAsItWas()
    {
        QFETCH(QString, save);
        QFETCH(QString, restore);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        const QString state = QStringLiteral("SELECT group_concat(id || ':' || v || ':' || pad, ',') FROM t;");
        const auto inFolder
            = [&dir](const QString& command) { runCommand(QStringLiteral("cd '%1' && %2").arg(dir.path(), command)); };
        {
            AppProcess app(path);
            QCOMPARE(app.run(tableOfRows(2000)), QStringLiteral("ok"));
            QVERIFY(app.quit());
        }
        inFolder(save);
        const QString backupState = rawRun(path, state);
        const QString crashState = crashAfterACheckpoint(path, QStringLiteral("UPDATE t SET pad = 'run1';"),
                                                         QStringLiteral("UPDATE t SET pad = 'run2' WHERE id = 5;"));
        QVERIFY(!crashState.isEmpty());
        inFolder(restore);

        const LogProof proof = LogProof::examine(path);
        QCOMPARE(proof.outcome, LogProof::Outcome::NotShown);
        LocalDB db(path);
        QCOMPARE(db.scalar(state), backupState);
        QCOMPARE(rawRun(path, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
        QVERIFY(db.openNotice());
        const QString tag = tagOf(setAsideFiles(path).constFirst());
        QCOMPARE(keptSet(path, tag).size(), 3);
        QCOMPARE(readKept(path, tag, state), crashState);
        QVERIFY(db.run(QStringLiteral("UPDATE t SET v = 7000 WHERE id = 7;")));
    }

    // A backup of the folder taken after a crash, before the start that kept the crash's log aside (it found another
    // file in place), then put back after a later run: it holds the pages the kept log was written for, and its map
    // names that log's round, but it is what the user chose to open. The log stays kept, by every tool that puts it
    // back: a new file (under a number the file of the later run had), one written in place, one renamed over.
    void aFolderBackupPutBackAfterALaterRunNeverTakesTheKeptLog_data()
    {
        aFolderBackupPutBackAfterACrashOpensAsItWas_data();
    }
    void aFolderBackupPutBackAfterALaterRunNeverTakesTheKeptLog()
    {
        QFETCH(QString, save);
        QFETCH(QString, restore);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        const QString other = dir.filePath(QStringLiteral("other.db"));
        const auto inFolder
            = [&dir](const QString& command) { runCommand(QStringLiteral("cd '%1' && %2").arg(dir.path(), command)); };
        {
            AppProcess app(path);
            QCOMPARE(app.run(tableOfRows(500)), QStringLiteral("ok"));
            QVERIFY(app.quit());
        }
        const QString crashState = crashAfterACheckpoint(path, QStringLiteral("UPDATE t SET pad = 'run1';"),
                                                         QStringLiteral("UPDATE t SET pad = 'crash' WHERE id = 5;"));
        QVERIFY(!crashState.isEmpty());
        inFolder(save);
        makeOtherDatabase(other, 10);
        runCommand(QStringLiteral("mv '%1' '%2'").arg(other, path));
        {
            AppProcess later(path);
            QCOMPARE(later.run(QStringLiteral("INSERT INTO n VALUES('later');")), QStringLiteral("ok"));
            QVERIFY(later.quit());
        }
        const QString tag = tagOf(setAsideFiles(path).constFirst());
        inFolder(restore);

        LocalDB db(path, LocalDB::Schema::Skip);
        QVERIFY2(!db.openNotice().value_or(QString()).contains(u"read into"),
                 qPrintable(db.openNotice().value_or(QString())));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM t WHERE pad = 'run1';")), QStringLiteral("500"));
        QCOMPARE(rawRun(path, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
        QCOMPARE(readKept(path, tag, rowsOfT), crashState);
    }

    // The file a crashed run had open, with another one renamed over it before the next start (a file manager's copy
    // of a backup): found under the run's second name, it is kept with the run's log under one tag, never deleted,
    // and together they hold every commit of that run.
    // The crashed run's file written over in place by another database; the next start keeps the log (with a commit
    // the map had not seen) aside and goes on with that very file. A backup of the folder taken before the crash (the
    // file with its map), put back over it in place, then opens as it is, without the kept log: the runs between left
    // no trace beside it, and the log would take the backup past them to the crash.
    void aBackupPutBackOverTheFileALaterRunWroteNeverTakesTheKeptLog()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        const QString other = dir.filePath(QStringLiteral("other.db"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("backup")));
        const QString backup = dir.filePath(QStringLiteral("backup/qorvlocal.db"));
        {
            AppProcess app(path);
            QCOMPARE(app.run(tableOfRows(500)), QStringLiteral("ok"));
            QVERIFY(app.quit());
        }
        {
            AppProcess app(path);
            QCOMPARE(app.run(QStringLiteral("UPDATE t SET pad = 'run1';")), QStringLiteral("ok"));
            runCommand(QStringLiteral("cp '%1' '%2' && cp '%1-map' '%2-map'").arg(path, backup));
            // Another program's commit, which the map, failing to be written, never notes.
            QCOMPARE(app.run(QStringLiteral("fault map write 1+ eio")), QStringLiteral("ok"));
            runElsewhere(path, QStringLiteral("UPDATE t SET pad = 'crash' WHERE id = 5;"));
            QCOMPARE(app.run(QStringLiteral("look")), QStringLiteral("ok"));
            QVERIFY(app.crash());
        }
        makeOtherDatabase(other, 10);
        copyOver(other, path);
        {
            AppProcess later(path);
            QCOMPARE(later.run(QStringLiteral("INSERT INTO n VALUES('later');")), QStringLiteral("ok"));
            QVERIFY(later.quit());
        }
        const QStringList kept = setAsideFiles(path);
        QVERIFY(!kept.isEmpty());
        runCommand(QStringLiteral("cp -a '%1' '%1-map' '%2'").arg(backup, dir.path()));

        LocalDB db(path, LocalDB::Schema::Skip);
        QVERIFY2(!db.openNotice().value_or(QString()).contains(u"read into"),
                 qPrintable(db.openNotice().value_or(QString())));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM t WHERE pad IN ('run1', 'crash');")),
                 QStringLiteral("0"));
        QCOMPARE(rawRun(path, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
        QCOMPARE(setAsideFiles(path), kept);
    }

    // A backup of the folder taken while Pavonet ran holds an older part of the log's round; the run went on with it,
    // and a checkpoint that met a full disk copied part of the later frames into the file (the map holds the pages it
    // wrote). Put back over the folder after a crash, that log is the backup's: never read into the file the crashed
    // run had open, which holds pages past it, and kept whole with the backup's file, or read into it.
    void aFolderBackupTakenWhileRunningKeepsItsLogWithItsOwnFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("bak")));
        {
            AppProcess app(path);
            QCOMPARE(app.run(tableOfRows(2000)), QStringLiteral("ok"));
            QVERIFY(app.quit());
        }
        QString backupState;
        {
            AppProcess app(path);
            QCOMPARE(app.run(QStringLiteral("UPDATE t SET pad = 'backup';")), QStringLiteral("ok"));
            backupState = rawRun(path, rowsOfT);
            runCommand(
                QStringLiteral("cd '%1' && cp -a qorvlocal.db qorvlocal.db-wal qorvlocal.db-shm bak/").arg(dir.path()));
            QCOMPARE(app.run(QStringLiteral("UPDATE t SET v = -v, pad = 'later';")), QStringLiteral("ok"));
            QCOMPARE(app.run(QStringLiteral("fault db write 10 enospc")), QStringLiteral("ok"));
            QVERIFY(app.run(QStringLiteral("checkpoint")).startsWith(u"failed"));
            QVERIFY(app.crash());
        }
        runCommand(QStringLiteral("cd '%1' && cp -a bak/qorvlocal.db bak/qorvlocal.db-wal bak/qorvlocal.db-shm .")
                       .arg(dir.path()));

        LocalDB db(path);
        QCOMPARE(rawRun(path, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
        if (db.scalar(rowsOfT) == backupState)
            return;
        const QStringList kept = setAsideFiles(path);
        const auto backups = std::count_if(kept.cbegin(), kept.cend(), [&](const QString& file) {
            return readKept(path, tagOf(file), rowsOfT) == backupState
                && readKept(path, tagOf(file), QStringLiteral("PRAGMA integrity_check;")) == u"ok";
        });
        QVERIFY2(backups > 0, qPrintable(db.openNotice().value_or(QStringLiteral("no notice"))));
    }

    void theFileACrashedRunHadOpenIsKeptWithItsLog()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        const QString backup = dir.filePath(QStringLiteral("db.bak"));
        const QString state = QStringLiteral("SELECT group_concat(id || ':' || v || ':' || pad, ',') FROM t;");
        {
            AppProcess app(path);
            QCOMPARE(app.run(tableOfRows(500)), QStringLiteral("ok"));
            QVERIFY(app.quit());
        }
        copyOver(path, backup);
        {
            AppProcess app(path);
            QCOMPARE(app.run(QStringLiteral("UPDATE t SET pad = 'second run';")), QStringLiteral("ok"));
            QVERIFY(app.quit());
        }
        const QString crashState = crashAfterACheckpoint(path, QStringLiteral("UPDATE t SET v = -v WHERE id < 50;"),
                                                         QStringLiteral("UPDATE t SET pad = 'last' WHERE id = 9;"));
        QVERIFY(!crashState.isEmpty());
        const QString held = DatabaseFiles::heldPathOf(path);
        QVERIFY(QFileInfo::exists(held));
        runCommand(QStringLiteral("cp '%1' '%2.new' && mv '%2.new' '%2'").arg(backup, path));
        const QString backupState = rawRun(backup, state);

        LocalDB db(path);
        QCOMPARE(db.scalar(state), backupState);
        QVERIFY(db.openNotice());
        const QString tag = tagOf(setAsideFiles(path).constFirst());
        const QString keptFile = DatabaseFiles::keptName(path, QString(), tag);
        QVERIFY2(db.openNotice()->contains(keptFile), qPrintable(*db.openNotice()));
        QCOMPARE(readKept(path, tag, state), crashState);
        // The second name is this run's own now.
        QVERIFY(DatabaseFiles::statOf(held).has_value());
        QCOMPARE(DatabaseFiles::statOf(held)->inode, DatabaseFiles::statOf(path)->inode);
    }

    // "Apply Them" keeps the file as it was and the log in a kept set, reads the log in, and checks the result: a
    // backup of another round with the last run's log read into it is not whole (rows missing from an index), and is
    // put back exactly as it was, which the notice says. Applied to the file it was written for, the log gives every
    // commit, and the file as it was stays kept all the same.
    void applyKeepsTheFileAndPutsItBackWhenTheResultIsNotWhole_data()
    {
        QTest::addColumn<bool>("backupPutBack");
        QTest::newRow("a backup of an earlier round put back") << true;
        QTest::newRow("the file the log was written for, its map lost") << false;
    }
    void applyKeepsTheFileAndPutsItBackWhenTheResultIsNotWhole()
    {
        QFETCH(bool, backupPutBack);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        const QString backup = dir.filePath(QStringLiteral("db.bak"));
        const QString state = QStringLiteral("SELECT group_concat(id || ':' || v, ',') FROM t;");
        QString crashState;
        {
            AppProcess app(path);
            QCOMPARE(app.run(tableOfRows(3000)), QStringLiteral("ok"));
            QCOMPARE(app.run(QStringLiteral("checkpoint")), QStringLiteral("ok"));
            copyOver(path, backup);
            // Every page of the table and its index written again, over a thousand of them: the log begins again
            // once they are copied in.
            QCOMPARE(app.run(QStringLiteral("UPDATE t SET v = v + 100000, pad = hex(randomblob(800));")),
                     QStringLiteral("ok"));
            QCOMPARE(app.run(QStringLiteral("checkpoint")), QStringLiteral("ok"));
            QCOMPARE(app.run(QStringLiteral("checkpoint")), QStringLiteral("ok"));
            QCOMPARE(app.run(QStringLiteral("UPDATE t SET v = -1 WHERE id IN (5, 1500, 2900);")), QStringLiteral("ok"));
            crashState = rawRun(path, state);
            QVERIFY(app.crash());
        }
        if (backupPutBack)
            copyOver(backup, path);
        else
            QVERIFY(QFile::remove(DatabaseMap::fileFor(path)));
        const QByteArray before = bytesOf(path);
        const LogProof proof = LogProof::examine(path);
        QVERIFY(proof.outcome == LogProof::Outcome::NotShown);

        const LogProof::Applied applied = LogProof::apply(path);
        QCOMPARE(applied.applied, !backupPutBack);
        QCOMPARE(rawRun(path, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
        const QString tag = tagOf(setAsideFiles(path).constFirst());
        QCOMPARE(bytesOf(DatabaseFiles::keptName(path, QString(), tag)), before);
        QVERIFY2(applied.notice.contains(DatabaseFiles::keptName(path, QStringLiteral("-wal"), tag)),
                 qPrintable(applied.notice));
        if (backupPutBack) {
            QVERIFY2(applied.notice.contains(u"was put back as it was"), qPrintable(applied.notice));
            QCOMPARE(bytesOf(path), before);
            QVERIFY(!QFileInfo::exists(DatabaseFiles::logPathOf(path)));
        } else {
            QCOMPARE(rawRun(path, state), crashState);
        }
        LocalDB db(path);
        QVERIFY(!db.openError());
        QVERIFY(db.run(QStringLiteral("UPDATE t SET v = 7 WHERE id = 7;")));
    }

    // Another program compacts the file (a database browser's "Compact": DELETE then VACUUM, or VACUUM alone) or
    // restores a smaller database into it through SQLite while the application runs: the checkpoint that copies it
    // leaves the pages past the new end alone and cuts the file, which is this database still. Saving goes on, and
    // the file is whole.
    void anotherProgramsVacuumOrRestoreIsNoReplacement_data()
    {
        QTest::addColumn<QString>("act");
        QTest::newRow("DELETE then VACUUM") << QStringLiteral("DELETE FROM t WHERE id > 1000; VACUUM;");
        QTest::newRow("VACUUM") << QStringLiteral("VACUUM;");
        QTest::newRow("a restore of a smaller database") << QStringLiteral("restore");
    }
    void anotherProgramsVacuumOrRestoreIsNoReplacement()
    {
        QFETCH(QString, act);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        LocalDB db(path, LocalDB::Schema::Skip);
        QVERIFY(db.exec(tableOfRows(3000)));
        QVERIFY(db.checkpoint());
        QVERIFY(db.run(QStringLiteral("UPDATE t SET v = v + 1 WHERE id > 2500;")));
        QString expected;
        if (act == u"restore") {
            const QString smaller = dir.filePath(QStringLiteral("smaller.db"));
            QCOMPARE(rawRun(smaller, tableOfRows(200) + QStringLiteral(" SELECT count(*) FROM t;")),
                     QStringLiteral("200"));
            sqlite3* from = nullptr;
            sqlite3* to = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(smaller).constData(), &from), SQLITE_OK);
            QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &to), SQLITE_OK);
            sqlite3_busy_timeout(to, 5000);
            sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
            QVERIFY(backup);
            QCOMPARE(sqlite3_backup_step(backup, -1), SQLITE_DONE);
            QCOMPARE(sqlite3_backup_finish(backup), SQLITE_OK);
            sqlite3_close(to);
            sqlite3_close(from);
            expected = QStringLiteral("200");
        } else {
            runElsewhere(path, act);
            expected = act.startsWith(u"DELETE") ? QStringLiteral("1000") : QStringLiteral("3000");
        }
        QVERIFY(db.checkpoint());
        QCOMPARE(settle(db), ours);
        QVERIFY(db.run(QStringLiteral("INSERT INTO t(v, pad) VALUES(1, 'after');")));
        QVERIFY(db.checkpoint());
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM t;")), QString::number(expected.toInt() + 1));
        QCOMPARE(rawRun(path, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
        QVERIFY(setAsideFiles(path).isEmpty());
    }

    // Indexed values rewritten, then another column of the same rows while another program's reader held a snapshot
    // between: the checkpoint copied the index's pages but not the table's, written again after the snapshot. After a
    // crash, with the map gone, the file alone is not whole: the log is part of it, and the start reads it in (the
    // file kept as it was), saying so, rather than opening a broken file.
    void aFileNotWholeWithoutItsLogOpensWithIt()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        const QString& state = rowsOfT;
        QString crashState;
        crashWithTheMapGone(path, true, crashState);
        if (QTest::currentTestFailed())
            return;

        const LogProof proof = LogProof::examine(path);
        QCOMPARE(proof.outcome, LogProof::Outcome::NotShown);
        QVERIFY2(!proof.aloneBroken.isEmpty(), "the file alone was found whole");
        LocalDB db(path);
        QVERIFY(db.openNotice());
        QVERIFY2(db.openNotice()->contains(u"is not whole without the changes saved beside it"),
                 qPrintable(*db.openNotice()));
        QCOMPARE(db.scalar(state), crashState);
        QCOMPARE(rawRun(path, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
        const QString tag = tagOf(setAsideFiles(path).constFirst());
        QVERIFY(QFileInfo::exists(DatabaseFiles::keptName(path, QString(), tag)));
    }

    // "Apply Them" on a disk that fills, or fails once, at any call of the database file's (its writes only, or its
    // renames too), on a file whole alone and on one that is not (a checkpoint held back by a reader copied part of the
    // log): every commit in the log stays at the path or in a kept set with its file. Where applying fails for the
    // disk, the file is put back as it was with its log beside it (the kept file itself renamed back when there is no
    // room for a copy, or, when nothing can be put back, left with its log) and is not opened; the next start, with
    // room, reads every commit in.
    void applyOnAFaultyDiskLeavesEveryCommit_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("aloneBroken");
        for (const bool broken : { false, true }) {
            const char* const file = broken ? "a file not whole alone" : "a file whole alone";
            QTest::addRow("%s, a full disk for the database's writes", file)
                << QStringLiteral("db write %1+ enospc") << broken;
            QTest::addRow("%s, a full disk for every call on the database", file)
                << QStringLiteral("db any %1+ enospc") << broken;
            QTest::addRow("%s, an I/O error on one write of the database", file)
                << QStringLiteral("db write %1 eio") << broken;
        }
    }
    void applyOnAFaultyDiskLeavesEveryCommit()
    {
        QFETCH(QString, fault);
        QFETCH(bool, aloneBroken);
        QTemporaryDir dir;
        const QString made = dir.filePath(QStringLiteral("made.db"));
        const QString& state = rowsOfT;
        QString committed;
        // Nothing beside the file tells that the log is its: the start asks.
        crashWithTheMapGone(made, aloneBroken, committed);
        if (QTest::currentTestFailed())
            return;
        QFile::remove(DatabaseFiles::heldPathOf(made));
        QFile::remove(DatabaseFiles::indexPathOf(made));
        QCOMPARE(LogProof::examine(made).aloneBroken.isEmpty(), !aloneBroken);

        const auto start = [](const QString& path, const QString& armed) {
            QProcess host;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.remove(QStringLiteral("PAVONET_FAULT"));
            if (!armed.isEmpty())
                environment.insert(QStringLiteral("PAVONET_FAULT"), armed);
            host.setProcessEnvironment(environment);
            host.start(QStringLiteral(PAVONET_DB_HOST), { path, QStringLiteral("--apply") });
            host.waitForStarted();
            host.closeWriteChannel();
            host.waitForFinished(TestWait::timeoutMs);
            return host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1;
        };
        // What the file at the path holds, read without writing it.
        const auto atPath = [&state](const QString& path) {
            const QString copy = path + QStringLiteral(".check");
            QFile::remove(copy);
            return QFile::copy(path, copy) ? rawRun(copy, state) : QString();
        };
        // A kept set whose file read with its log holds every commit.
        const auto keptWhole = [&](const QString& path) {
            const QStringList kept = setAsideFiles(path);
            return std::any_of(kept.cbegin(), kept.cend(),
                               [&](const QString& file) { return readKept(path, tagOf(file), state) == committed; });
        };
        bool applied = false;
        for (int n = 1; n <= 500 && !applied; ++n) {
            QTemporaryDir run;
            const QString path = run.filePath(QStringLiteral("qorvlocal.db"));
            QVERIFY(QFile::copy(made, path)
                    && QFile::copy(DatabaseFiles::logPathOf(made), DatabaseFiles::logPathOf(path)));
            const int faulted = start(path, fault.arg(n));
            QVERIFY2(faulted == 0 || faulted == 3, qPrintable(QStringLiteral("call %1: exit %2").arg(n).arg(faulted)));
            // Past every call of applying, the fault is met no more before the file opens.
            applied = faulted == 0 && atPath(path) == committed;
            QCOMPARE(start(path, QString()), 0);
            QVERIFY2(atPath(path) == committed || keptWhole(path), qPrintable(QStringLiteral("call %1").arg(n)));
        }
        QVERIFY(applied);
    }

    // A profile archive taken while the application ran (the file, its second name, map, index and log) unpacked
    // over it while it runs: the file is found replaced, and what the log held, which the unpacking took the name of,
    // is kept from the log the application holds open, with the file it was written for.
    void anArchiveUnpackedWhileRunningKeepsTheLogItHeld()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        const QString state = QStringLiteral("SELECT count(*) FROM t;");
        const auto inFolder
            = [&dir](const QString& command) { runCommand(QStringLiteral("cd '%1' && %2").arg(dir.path(), command)); };
        AppProcess app(path);
        QCOMPARE(app.run(tableOfRows(500)), QStringLiteral("ok"));
        QCOMPARE(app.run(QStringLiteral("checkpoint")), QStringLiteral("ok"));
        inFolder(QStringLiteral("tar cf profile.tar qorvlocal.db qorvlocal.db-held qorvlocal.db-map qorvlocal.db-shm "
                                "qorvlocal.db-wal"));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(app.run(QStringLiteral("INSERT INTO t(v, pad) VALUES(%1, 'only in the log');").arg(-i)),
                     QStringLiteral("ok"));
        const QString lastState = rawRun(path, state);
        QCOMPARE(lastState, QStringLiteral("505"));
        inFolder(QStringLiteral("tar xf profile.tar"));
        QCOMPARE(app.run(QStringLiteral("settle")), QStringLiteral("gone"));
        QVERIFY(app.quit());
        const QStringList logs = setAsideFiles(path).filter(QStringLiteral("-wal."));
        QCOMPARE(logs.size(), 1);
        QCOMPARE(readKept(path, tagOf(logs.constFirst()), state), lastState);
    }

    // While the application idles, another program writes a hundred times what SQLite keeps its log at: its own
    // checkpoints report busy (the application holds the lock), and the application copies what it commits in and
    // begins the log again, so the log stays near its usual size.
    void theLogStaysShortWhileAnotherProgramWrites()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        const QString log = DatabaseFiles::logPathOf(path);
        LocalDB db(path, LocalDB::Schema::Skip);
        QVERIFY(db.exec(QStringLiteral("CREATE TABLE big(x BLOB);")));
        const auto salts = [&log] {
            QFile file(log);
            return file.open(QIODevice::ReadOnly) ? file.read(32).mid(16, 8) : QByteArray();
        };
        qint64 largest = 0;
        // 40 steps of 5 MB, each over a thousand pages: the log begins again after each.
        for (int step = 0; step < 40; ++step) {
            const QByteArray before = salts();
            runElsewhere(path,
                         QStringLiteral("WITH RECURSIVE i(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM i WHERE n < 50) "
                                        "INSERT INTO big SELECT randomblob(100000) FROM i; PRAGMA wal_checkpoint;"));
            QTRY_VERIFY_WITH_TIMEOUT(salts() != before, TestWait::timeoutMs);
            largest = std::max(largest, QFileInfo(log).size());
        }
        QVERIFY2(largest < 16 * 1024 * 1024, qPrintable(QString::number(largest)));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM big;")), QStringLiteral("2000"));
        QCOMPARE(rawRun(path, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    }

    // A large file whose map is missing (the first start after a backup was put back) is mapped before it opens:
    // another database copied over it right after is told from it, never taken for it.
    void aLargeFileWithoutAMapIsMappedBeforeItOpens()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        const QString other = dir.filePath(QStringLiteral("other.db"));
        QCOMPARE(rawRun(path,
                        QStringLiteral("PRAGMA journal_mode=WAL; CREATE TABLE big(x BLOB); WITH RECURSIVE i(n) AS "
                                       "(SELECT 1 UNION ALL SELECT n + 1 FROM i WHERE n < 200) INSERT INTO big SELECT "
                                       "randomblob(100000) FROM i; PRAGMA wal_checkpoint(TRUNCATE); SELECT 1;")),
                 QStringLiteral("1"));
        QVERIFY(QFileInfo(path).size() > 16 * 1024 * 1024);
        QVERIFY(!QFileInfo::exists(DatabaseMap::fileFor(path)));
        LocalDB db(path, LocalDB::Schema::Skip);
        // Known at once: writes do not wait for the map.
        QVERIFY2(db.run(QStringLiteral("INSERT INTO big VALUES(1);")), qPrintable(db.lastError()));
        constexpr int rows = 30;
        makeOtherDatabase(other, rows);
        const QByteArray putInPlace = bytesOf(other);
        copyOver(other, path);
        QCOMPARE(settle(db), gone);
        QVERIFY(!db.checkpoint());
        QCOMPARE(bytesOf(path), putInPlace);
    }

    // The programs this process started to use the database (the engines, the MCP worker) write and checkpoint on
    // their own, and closing would copy their log into the file: found replaced, it is left alone by them too, stopped
    // before the log is set aside. A program the user runs (a copy run in a terminal of the application's) holds the
    // file too and keeps running, as does a program of ours that uses another database.
    void aReplacedFileIsLeftAloneByTheProgramsThisProcessStarted()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qorvlocal.db"));
        const QString other = dir.filePath(QStringLiteral("other.db"));
        auto db = std::make_unique<LocalDB>(path, LocalDB::Schema::Skip);
        QVERIFY(db->run(QStringLiteral("CREATE TABLE worker(x BLOB);")));
        QProcess worker;
        holdUntilKilled(worker, path, QStringLiteral("INSERT INTO worker VALUES(randomblob(50000));"));
        ChildProcess::registerDatabaseClient(worker, path);
        QProcess users;
        holdUntilKilled(users, path, QStringLiteral("SELECT count(*) FROM worker;"));
        QProcess bystander;
        holdUntilKilled(bystander, dir.filePath(QStringLiteral("notes.db")), QStringLiteral("CREATE TABLE n(x);"));
        ChildProcess::registerDatabaseClient(bystander, dir.filePath(QStringLiteral("notes.db")));
        constexpr int rows = 30;
        makeOtherDatabase(other, rows);
        copyOver(other, path);

        QCOMPARE(settle(*db), gone);
        // Killed: it holds the file open and would otherwise wait for its end for ever. (Reaped already, maybe, while
        // this process waited for the decision.)
        QTRY_COMPARE(worker.state(), QProcess::NotRunning);
        QCOMPARE(worker.exitStatus(), QProcess::CrashExit);
        // Their end would show at once: the processes killed were waited for.
        for (QProcess* alive : { &users, &bystander }) {
            QVERIFY(!alive->waitForFinished(0));
            QCOMPARE(alive->state(), QProcess::Running);
            alive->kill();
            QVERIFY(alive->waitForFinished(TestWait::timeoutMs));
        }
        QCOMPARE(setAsideFiles(path).size(), 2);
        db.reset();
        verifyReadsAsOther(path, rows);
    }
};

PAVONET_TEST_CLASS(TestLocalDBReplaced)
#include "TestLocalDBReplaced.moc"
