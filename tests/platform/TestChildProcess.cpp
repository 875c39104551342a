#include "platform/ChildProcess.h"

#include "TestRegistry.h"
#include "doubles/ProcessEnded.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace TestChildProcessFile {
namespace {
using namespace Qt::StringLiterals;

const QString walHolder = QStringLiteral(PAVONET_WAL_HOLDER);
const QString statements = u"CREATE TABLE IF NOT EXISTS t(x); INSERT INTO t VALUES (1);"_s;

// Pid descriptors this process holds of processes that ended and were reaped: the kernel shows their pid as -1.
int pidFdsOfReapedProcesses()
{
    int count = 0;
    const QDir descriptors(u"/proc/self/fd"_s);
    for (const QString& name : descriptors.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (!QFileInfo(descriptors.filePath(name)).symLinkTarget().endsWith(u"[pidfd]"_s))
            continue;
        QFile info(u"/proc/self/fdinfo/"_s + name);
        if (info.open(QIODevice::ReadOnly) && info.readAll().contains("\nPid:\t-1\n"))
            ++count;
    }
    return count;
}

// Starts `program` in a process group of its own, as the application starts the programs that use its database.
std::unique_ptr<QProcess> startOwnGroup(const QString& program, const QStringList& arguments)
{
    auto process = std::make_unique<QProcess>();
    ChildProcess::tieToApplication(*process, ChildProcess::Group::Own);
    process->start(program, arguments);
    return process;
}

bool printedReady(QProcess& process, QByteArray& output)
{
    output += process.readAllStandardOutput();
    return output.contains("ready\n");
}
} // namespace

class TestChildProcess final : public QObject
{
    Q_OBJECT

private slots:
    // A user's own copy of the file, run in a terminal of ours, is one of our descendants holding the file as well; it
    // must be left to finish.
    void stoppingADatabaseEndsItsClientsWithTheirGroupsAndNothingElse()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString database = dir.filePath(u"qorvlocal.db"_s);
        const QString otherDatabase = dir.filePath(u"other.db"_s);

        // A client that runs a helper on the file in its group; the shell prints the helper's pid.
        const auto client = startOwnGroup(
            u"/bin/sh"_s, { u"-c"_s, u"\"$0\" \"$1\" \"$2\" & echo $!; wait"_s, walHolder, database, statements });
        ChildProcess::registerDatabaseClient(*client, database);
        QByteArray clientOutput;
        QTRY_VERIFY(printedReady(*client, clientOutput));
        qint64 helper = 0;
        for (const QByteArray& line : clientOutput.split('\n'))
            helper = std::max(helper, line.toLongLong());
        QVERIFY(helper > 0);

        QProcess unregistered;
        ChildProcess::tieToApplication(unregistered);
        unregistered.start(walHolder, { database, statements });
        QByteArray unregisteredOutput;
        QTRY_VERIFY(printedReady(unregistered, unregisteredOutput));

        const auto otherClient = startOwnGroup(walHolder, { otherDatabase, statements });
        ChildProcess::registerDatabaseClient(*otherClient, otherDatabase);
        QByteArray otherOutput;
        QTRY_VERIFY(printedReady(*otherClient, otherOutput));

        QVERIFY(ChildProcess::mayStartDatabaseClient(database));
        QCOMPARE(ChildProcess::stopDatabaseClients(database), QList<qint64> { client->processId() });

        // Ended by the time the stop returns, helper included.
        QVERIFY(processEnded(client->processId()));
        QVERIFY(processEnded(helper));
        QVERIFY(!processEnded(unregistered.processId()));
        QVERIFY(!processEnded(otherClient->processId()));
        QTRY_COMPARE(client->state(), QProcess::NotRunning);
        QCOMPARE(client->exitStatus(), QProcess::CrashExit);

        QVERIFY(!ChildProcess::mayStartDatabaseClient(database));
        QVERIFY(ChildProcess::mayStartDatabaseClient(otherDatabase));
        // Another spelling of the same path is the same database.
        QVERIFY(!ChildProcess::mayStartDatabaseClient(dir.path() + u"/./qorvlocal.db"_s));
        QCOMPARE(ChildProcess::stopDatabaseClients(database), QList<qint64>());

        // A client started after the stop would open whatever is at the path now.
        const auto newcomer = startOwnGroup(walHolder, { database, statements });
        ChildProcess::registerDatabaseClient(*newcomer, database);
        QTRY_COMPARE(newcomer->state(), QProcess::NotRunning);
        QVERIFY(!newcomer->readAllStandardOutput().contains("ready"));

        for (QProcess* survivor : { &unregistered, otherClient.get() }) {
            survivor->kill();
            QVERIFY(survivor->waitForFinished(TestWait::timeoutMs));
        }
    }

    // An engine that keeps crashing is registered again on every restart.
    void clientsThatEndedDoNotKeepTheirDescriptors()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString database = dir.filePath(u"qorvlocal.db"_s);
        for (int i = 0; i < 3; ++i) {
            const auto quick = startOwnGroup(u"/bin/true"_s, {});
            ChildProcess::registerDatabaseClient(*quick, database);
            QVERIFY(quick->waitForFinished(TestWait::timeoutMs));
        }
        const auto running = startOwnGroup(u"/bin/sleep"_s, { u"600"_s });
        ChildProcess::registerDatabaseClient(*running, database);
        QCOMPARE(pidFdsOfReapedProcesses(), 0);

        QCOMPARE(ChildProcess::stopDatabaseClients(database), QList<qint64> { running->processId() });
        QVERIFY(running->waitForFinished(TestWait::timeoutMs));
        QCOMPARE(pidFdsOfReapedProcesses(), 0);
    }
};

PAVONET_TEST_CLASS(TestChildProcess)
} // namespace TestChildProcessFile
#include "TestChildProcess.moc"
