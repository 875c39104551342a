#include "platform/ProcProcessTable.h"

#include "TestRegistry.h"
#include "doubles/ProcFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocalServer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {
using namespace Qt::StringLiterals;

ProcessInfo makeProcess(qint64 pid, uint uid, quint64 startTime, const QString& name, const QString& executable,
                        const QStringList& arguments, const QString& workingDirectory, qint64 residentBytes)
{
    ProcessInfo process;
    process.pid = pid;
    process.uid = uid;
    process.startTime = startTime;
    process.name = name;
    process.executable = executable;
    process.arguments = arguments;
    process.workingDirectory = workingDirectory;
    process.residentBytes = residentBytes;
    return process;
}

QList<qint64> pidsOf(const QList<ProcessInfo>& processes)
{
    QList<qint64> pids;
    for (const ProcessInfo& process : processes)
        pids << process.pid;
    return pids;
}

const ProcessInfo init = makeProcess(1, 0, 2, u"systemd"_s, u"/usr/lib/systemd/systemd"_s,
                                     { u"/sbin/init"_s, u"splash"_s }, u"/"_s, 12 << 20);
// A kernel thread: no command line, no memory, no program file to read.
const ProcessInfo kernelThread = makeProcess(2, 0, 2, u"kthreadd"_s, {}, {}, {}, 0);
// Spaces and brackets in the name, an empty argument and one with spaces inside the command line.
const ProcessInfo tmux = makeProcess(4242, 1000, 98765432, u"tmux: server (1)"_s, u"/usr/bin/tmux"_s,
                                     { u"tmux"_s, QString(), u"new -s a"_s }, u"/home/ana"_s, 3 << 20);
// Another user's process: its program and working folder cannot be read.
const ProcessInfo foreign = makeProcess(10, 33, 500, u"nginx"_s, {}, { u"nginx: worker process"_s }, {}, 8 << 20);
} // namespace

class TestProcProcessTable final : public QObject
{
    Q_OBJECT

private slots:
    void readsEveryProcessOfTheFolderByPid()
    {
        ProcFixture proc;
        for (const ProcessInfo& process : { tmux, kernelThread, foreign, init })
            proc.addProcess(process);
        // Folders that are no process.
        proc.writeFile(u"meminfo"_s, "MemTotal: 1 kB\n");
        QVERIFY(QDir(proc.root()).mkdir(u"sys"_s));
        const ProcProcessTable table(proc.root());

        QCOMPARE(table.processes(), (QList<ProcessInfo> { init, kernelThread, foreign, tmux }));
        QCOMPARE(table.process(4242), std::optional<ProcessInfo>(tmux));
        QCOMPARE(table.process(4243), std::nullopt);
    }

    void processWithUnreadableFilesIsLeftOut_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("stat gone") << u"stat"_s << QByteArray();
        QTest::newRow("status gone") << u"status"_s << QByteArray();
        QTest::newRow("name never closed") << u"stat"_s << QByteArray("12 (sleep S 1 12 12 0 -1 0");
        QTest::newRow("stat cut before the start time") << u"stat"_s << QByteArray("12 (sleep) S 1 12 12 0 -1 0\n");
        QTest::newRow("start time not a number")
            << u"stat"_s << QByteArray("12 (sleep) S 1 12 12 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 soon 0 0\n");
        QTest::newRow("status without a user") << u"status"_s << QByteArray("Name:\tsleep\nVmRSS:\t 4 kB\n");
    }

    void processWithUnreadableFilesIsLeftOut()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        ProcFixture proc;
        proc.addProcess(init);
        proc.addProcess(makeProcess(12, 1000, 7, u"sleep"_s, u"/usr/bin/sleep"_s, { u"sleep"_s }, u"/"_s, 4096));
        if (content.isEmpty())
            proc.removeFile(u"12/"_s + file);
        else
            proc.writeFile(u"12/"_s + file, content);
        const ProcProcessTable table(proc.root());

        QCOMPARE(pidsOf(table.processes()), QList<qint64> { 1 });
        QCOMPARE(table.process(12), std::nullopt);
    }

    void argumentsThatAreNoUtf8AreReadWithoutLosingTheOthers()
    {
        ProcFixture proc;
        proc.addProcess(makeProcess(12, 1000, 7, u"cat"_s, u"/usr/bin/cat"_s, { u"cat"_s }, u"/"_s, 4096));
        static const char cmdline[] = "cat\0caf\xe9.txt\0\xff\xfe\0end\0";
        proc.writeFile(u"12/cmdline"_s, QByteArray(cmdline, sizeof(cmdline) - 1));
        const ProcProcessTable table(proc.root());

        const std::optional<ProcessInfo> process = table.process(12);
        QVERIFY(process);
        QCOMPARE(process->arguments.size(), 4);
        QCOMPARE(process->arguments.at(0), u"cat"_s);
        QVERIFY(process->arguments.at(1).startsWith(u"caf"_s));
        QVERIFY(process->arguments.at(1).endsWith(u".txt"_s));
        QVERIFY(!process->arguments.at(2).isEmpty());
        QCOMPARE(process->arguments.at(3), u"end"_s);
        // Read twice, the same bytes give the same text: a process is recognised again by its command line.
        QCOMPARE(table.process(12)->arguments, process->arguments);
    }

    void memoryCountsSwapInUse_data()
    {
        QTest::addColumn<QByteArray>("meminfo");
        QTest::addColumn<quint64>("total");
        QTest::addColumn<quint64>("swapUsed");
        QTest::newRow("no swap") << QByteArray("MemTotal:       16314396 kB\nSwapTotal:             0 kB\n"
                                               "SwapFree:              0 kB\n")
                                 << quint64(16314396) * 1024 << quint64(0);
        QTest::newRow("swap in use") << QByteArray("MemTotal: 8000 kB\nMemFree: 10 kB\nSwapTotal: 4096 kB\n"
                                                   "SwapFree: 1024 kB\nZswapped: 512 kB\n")
                                     << quint64(8000) * 1024 << quint64(3072) * 1024;
        QTest::newRow("free above total")
            << QByteArray("MemTotal: 1 kB\nSwapTotal: 10 kB\nSwapFree: 20 kB\n") << quint64(1024) << quint64(0);
        QTest::newRow("unreadable") << QByteArray() << quint64(0) << quint64(0);
    }

    void memoryCountsSwapInUse()
    {
        QFETCH(QByteArray, meminfo);
        QFETCH(quint64, total);
        QFETCH(quint64, swapUsed);
        ProcFixture proc;
        if (!meminfo.isEmpty())
            proc.writeFile(u"meminfo"_s, meminfo);
        const MemoryInfo memory = ProcProcessTable(proc.root()).memory();
        QCOMPARE(memory.totalBytes, total);
        QCOMPARE(memory.swapUsedBytes, swapUsed);
    }

    void findsTheListenersOfAPortAndWhoHoldsThem()
    {
        ProcFixture proc;
        const int port = 8765;
        proc.addSocket(100, port);
        proc.addSocket(101, port, true);
        proc.addSocket(102, port, false, "01");
        proc.addSocket(103, port + 1);
        proc.addSocket(104, port, true);
        proc.addProcess(makeProcess(30, 1000, 1, u"node"_s, {}, {}, {}, 0), { 100, 101 });
        // A child that inherited the IPv6 socket.
        proc.addProcess(makeProcess(31, 1000, 2, u"node"_s, {}, {}, {}, 0), { 101 });
        proc.addProcess(makeProcess(32, 1000, 3, u"curl"_s, {}, {}, {}, 0), { 102 });
        proc.addProcess(makeProcess(33, 1000, 4, u"python3"_s, {}, {}, {}, 0), { 103 });
        // 104 is held by a process whose descriptors are hidden from us.
        const ProcProcessTable table(proc.root());

        const QSet<quint64> listening { 100, 101, 104 };
        QCOMPARE(table.listeningSockets(port), listening);
        PortListeners expected;
        expected.sockets = listening;
        expected.holders = { { 30, { 100, 101 } }, { 31, { 101 } } };
        QCOMPARE(table.listeners(port), expected);
        QCOMPARE(table.listeners(9999), PortListeners());
        QCOMPARE(table.listeners(port + 1).holders, (QMap<qint64, QSet<quint64>> { { 33, { 103 } } }));
    }

    // The display's socket: a listener under its path or its abstract name is the server; an accepted connection
    // shows the same path but makes no listener, and a longer path that starts alike is another display.
    void findsWhoListensOnAUnixSocket()
    {
        ProcFixture proc;
        const QString path = u"/tmp/.X11-unix/X1"_s;
        proc.addUnixSocket(200, path);
        proc.addUnixSocket(201, u"@"_s + path);
        proc.addUnixSocket(202, path, false);
        proc.addUnixSocket(203, u"/tmp/.X11-unix/X10"_s);
        proc.addProcess(makeProcess(40, 1000, 1, u"Xvfb"_s, {}, {}, {}, 0), { 200, 202 });
        proc.addProcess(makeProcess(41, 1000, 2, u"Xabstract"_s, {}, {}, {}, 0), { 201 });
        proc.addProcess(makeProcess(42, 1000, 3, u"handed"_s, {}, {}, {}, 0), { 202 });
        proc.addProcess(makeProcess(43, 1000, 4, u"Xother"_s, {}, {}, {}, 0), { 203 });
        const ProcProcessTable table(proc.root());
        QCOMPARE(table.unixListeners({ path }), (QSet<qint64> { 40, 41 }));
        QCOMPARE(table.unixListeners({ u"/tmp/.X11-unix/X2"_s }), QSet<qint64>());
    }

    void readsThisProcessFromTheRealProc()
    {
        const ProcProcessTable table;
        const std::optional<ProcessInfo> self = table.process(::getpid());
        QVERIFY(self);
        QCOMPARE(self->uid, uint(::getuid()));
        QCOMPARE(self->parentPid, qint64(::getppid()));
        QCOMPARE(self->arguments, QCoreApplication::arguments());
        QCOMPARE(self->executable, QCoreApplication::applicationFilePath());
        QCOMPARE(self->workingDirectory, QDir::currentPath());
        QCOMPARE(self->name, QCoreApplication::applicationFilePath().section(u'/', -1).left(15));
        QVERIFY(self->residentBytes > 0);
        QVERIFY(self->startTime > 0);
        QVERIFY(table.memory().totalBytes > 0);

        const QList<ProcessInfo> all = table.processes();
        const auto listed = std::find_if(all.cbegin(), all.cend(),
                                         [](const ProcessInfo& process) { return process.pid == ::getpid(); });
        QVERIFY(listed != all.cend());
        QCOMPARE(listed->startTime, self->startTime);

        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const PortListeners listeners = table.listeners(server.serverPort());
        QCOMPARE(listeners.sockets.size(), 1);
        QCOMPARE(listeners.holders.value(::getpid()), listeners.sockets);

        QTemporaryDir dir;
        QLocalServer local;
        QVERIFY(local.listen(dir.filePath(u"socket"_s)));
        QCOMPARE(table.unixListeners({ local.fullServerName() }), QSet<qint64> { ::getpid() });
    }
};

PAVONET_TEST_CLASS(TestProcProcessTable)
#include "TestProcProcessTable.moc"
