#include "system/ResourceMonitor.h"

#include "TestRegistry.h"
#include "doubles/ManualScheduler.h"
#include "doubles/ProcFixture.h"
#include "doubles/ScopedEnvironment.h"
#include "platform/ProcProcessTable.h"

#include <QHash>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>

#include <unistd.h>

namespace TestResourceMonitorFile {
namespace {
using namespace Qt::StringLiterals;

constexpr uint me = 1000;
constexpr qint64 ownPid = 777;

ProcessInfo process(qint64 pid, const QString& name, const QString& executable, const QStringList& arguments,
                    qint64 residentKB, uint uid = me)
{
    ProcessInfo info;
    info.pid = pid;
    info.uid = uid;
    info.startTime = quint64(pid) * 10;
    info.name = name;
    info.executable = executable;
    info.arguments = arguments;
    info.workingDirectory = u"/"_s;
    info.residentBytes = residentKB * 1024;
    return info;
}

// Counts the listings it serves, so a test can tell how many captures ran.
class CountingTable final : public ProcessTable
{
public:
    explicit CountingTable(const QString& root)
        : m_table(root)
    {
    }
    QList<ProcessInfo> processes() const override
    {
        ++listings;
        return m_table.processes();
    }
    std::optional<ProcessInfo> process(qint64 pid) const override { return m_table.process(pid); }
    QSet<quint64> listeningSockets(int port) const override { return m_table.listeningSockets(port); }
    PortListeners listeners(int port) const override { return m_table.listeners(port); }
    QSet<qint64> unixListeners(const QStringList& paths) const override { return m_table.unixListeners(paths); }
    MemoryInfo memory() const override { return m_table.memory(); }

    mutable std::atomic<int> listings = 0;

private:
    ProcProcessTable m_table;
};

ResourceProcessRow rowOfRealProcess(qint64 pid)
{
    const std::optional<ProcessInfo> info = ProcProcessTable().process(pid);
    return info ? ResourceMonitor::rowOf(*info, ::getpid(), ::getuid()) : ResourceProcessRow();
}

// The start pipe closes during exec, before the kernel publishes the new command line: until then the row reads
// with no arguments, and a row read that early no longer matches the process a moment later.
ResourceProcessRow rowOfStartedProcess(const QProcess& process)
{
    ResourceProcessRow row;
    QDeadlineTimer deadline(TestWait::timeoutMs);
    do {
        row = rowOfRealProcess(process.processId());
        if (row.arguments.endsWith(u' ' + process.arguments().join(u' ')))
            break;
        QThread::msleep(5);
    } while (!deadline.hasExpired());
    return row;
}
} // namespace

class TestResourceMonitor final : public QObject
{
    Q_OBJECT

private slots:
    void rowsAreNamedRoledAndProtected_data()
    {
        QTest::addColumn<ProcessInfo>("info");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("isProtected");
        QTest::newRow("node server") << process(123, u"node"_s, u"/usr/bin/node"_s,
                                                { u"/usr/bin/node"_s, u"server.js"_s }, 4096)
                                     << u"node"_s << u"Node"_s << false;
        QTest::newRow("node running claude wins as Claude")
            << process(124, u"node"_s, u"/usr/bin/node"_s, { u"node"_s, u"/opt/claude/cli.js"_s }, 10) << u"node"_s
            << u"Claude"_s << false;
        QTest::newRow("our name on another's command line is not ours")
            << process(125, u"cc1plus"_s, u"/usr/lib/gcc/x86_64-linux-gnu/12/cc1plus"_s,
                       { u"cc1plus"_s, u"/work/Pavonet/src/app/PavonetApp.cpp"_s }, 10)
            << u"cc1plus"_s << u"App"_s << false;
        QTest::newRow("whatsapp engine") << process(126, u"node"_s, u"/usr/bin/node"_s,
                                                    { u"node"_s, u"engines/baileys/index.js"_s }, 10)
                                         << u"node"_s << u"WhatsApp engine"_s << false;
        QTest::newRow("chromium") << process(127, u"chromium"_s, u"/usr/lib/chromium/chromium"_s,
                                             { u"/usr/lib/chromium/chromium"_s, u"--type=renderer"_s }, 10)
                                  << u"chromium"_s << u"Chrome"_s << false;
        QTest::newRow("path with a space is kept whole")
            << process(128, u"Web Content"_s, u"/opt/My Browser/browser"_s, { u"/opt/My Browser/browser"_s }, 10)
            << u"browser"_s << u"App"_s << false;
        QTest::newRow("program unreadable, title as first argument")
            << process(129, u"tmux: server"_s, {}, { u"tmux: server (1)"_s, u"-d"_s }, 10) << u"tmux: server"_s
            << u"App"_s << false;
        QTest::newRow("no command line at all")
            << process(130, QString(), {}, {}, 10) << u"Process"_s << u"App"_s << false;
        QTest::newRow("init") << process(1, u"systemd"_s, {}, { u"/sbin/init"_s }, 10, 0) << u"init"_s << u"App"_s
                              << true;
        QTest::newRow("our own process") << process(ownPid, u"pavonet"_s, u"/usr/bin/pavonet"_s, { u"pavonet"_s }, 10)
                                         << u"pavonet"_s << u"Pavonet"_s << true;
        QTest::newRow("the user's systemd") << process(131, u"systemd"_s, u"/usr/lib/systemd/systemd"_s,
                                                       { u"/usr/lib/systemd/systemd"_s, u"--user"_s }, 10)
                                            << u"systemd"_s << u"App"_s << true;
        QTest::newRow("compositor by file name")
            << process(132, u"gnome-shell"_s, u"/usr/bin/gnome-shell"_s, { u"/usr/bin/gnome-shell"_s }, 10)
            << u"gnome-shell"_s << u"App"_s << true;
        QTest::newRow("names compare exactly")
            << process(133, u"xorg"_s, u"/tmp/xorg"_s, { u"/tmp/xorg"_s }, 10) << u"xorg"_s << u"App"_s << false;
        QTest::newRow("sshd renamed by its session")
            << process(134, u"sshd"_s, {}, { u"sshd: ana [priv]"_s }, 10, 0) << u"sshd"_s << u"App"_s << true;
        QTest::newRow("X server of a virtual display")
            << process(136, u"Xvfb"_s, u"/usr/bin/Xvfb"_s, { u"Xvfb"_s, u":99"_s }, 10) << u"Xvfb"_s << u"App"_s
            << true;
        QTest::newRow("X server of a remote desktop")
            << process(137, u"Xtigervnc"_s, u"/usr/bin/Xtigervnc"_s, { u"/usr/bin/Xtigervnc"_s, u":1"_s }, 10)
            << u"Xtigervnc"_s << u"App"_s << true;
        QTest::newRow("nested X server") << process(138, u"Xephyr"_s, u"/usr/bin/Xephyr"_s, { u"Xephyr"_s }, 10)
                                         << u"Xephyr"_s << u"App"_s << true;
        QTest::newRow("window manager") << process(139, u"openbox"_s, u"/usr/bin/openbox"_s, { u"openbox"_s }, 10)
                                        << u"openbox"_s << u"App"_s << true;
        QTest::newRow("another user's process")
            << process(135, u"python3"_s, {}, { u"/usr/bin/python3"_s, u"job.py"_s }, 10, 33) << u"python3"_s
            << u"App"_s << true;
    }

    void rowsAreNamedRoledAndProtected()
    {
        QFETCH(ProcessInfo, info);
        QFETCH(QString, name);
        QFETCH(QString, role);
        QFETCH(bool, isProtected);
        const ResourceProcessRow row = ResourceMonitor::rowOf(info, ownPid, me);
        QCOMPARE(row.name(), name);
        QCOMPARE(row.role(), role);
        QCOMPARE(row.isProtected, isProtected);
    }

    // Our children and theirs are ours whatever they are called; a process that only names us is not.
    void ownProcessesAreThoseWeStarted()
    {
        auto child = [](qint64 pid, qint64 parent, const QString& name) {
            ProcessInfo info = process(pid, name, u"/usr/bin/"_s + name, { u"/usr/bin/"_s + name }, 10);
            info.parentPid = parent;
            return info;
        };
        const QList<ProcessInfo> table {
            child(ownPid, 1, u"pavonet"_s),    child(800, ownPid, u"node"_s), child(801, 800, u"chromium"_s),
            child(802, 1, u"pavonet-build"_s), child(803, 803, u"loop"_s),
        };
        QHash<qint64, ResourceProcessRow> rows;
        for (const ResourceProcessRow& row : ResourceMonitor::processRows(table, ownPid, me))
            rows.insert(row.pid, row);
        QCOMPARE(rows.value(ownPid).role(), u"Pavonet"_s);
        QCOMPARE(rows.value(800).role(), u"Pavonet"_s);
        QCOMPARE(rows.value(801).role(), u"Pavonet"_s);
        QVERIFY(!rows.value(800).isProtected);
        QCOMPARE(rows.value(802).role(), u"App"_s);
        QCOMPARE(rows.value(803).role(), u"App"_s);
    }

    // The X server of $DISPLAY and the session bus are found by the sockets they listen on, whatever they are
    // called; a process holding only a connection the X server accepted is not the server.
    void sessionServersAreProtectedWhateverTheirName()
    {
        ProcFixture proc;
        // No X server answers on this display: the managers are asked for and none is found.
        const QString display = u":4093"_s;
        const QString xSocket = u"/tmp/.X11-unix/X4093"_s;
        proc.addUnixSocket(500, xSocket);
        proc.addUnixSocket(501, u"@"_s + xSocket);
        proc.addUnixSocket(502, xSocket, false);
        proc.addUnixSocket(503, u"@/tmp/dbus-Pavonet test"_s);
        proc.addProcess(process(50, u"display-server"_s, u"/opt/x/display-server"_s, { u"display-server"_s }, 10),
                        { 500, 501, 502 });
        proc.addProcess(process(51, u"handed"_s, u"/usr/bin/handed"_s, { u"handed"_s }, 10), { 502 });
        proc.addProcess(process(52, u"bus"_s, u"/opt/bus/bus"_s, { u"bus"_s }, 10), { 503 });
        proc.addProcess(process(53, u"node"_s, u"/usr/bin/node"_s, { u"node"_s }, 10));
        const ProcProcessTable table(proc.root());
        QCOMPARE(ResourceMonitor::sessionPids(table, display, u"unix:abstract=/tmp/dbus-Pavonet%20test,guid=0f"_s),
                 (QSet<qint64> { 50, 52 }));

        ScopedEnvironment environment;
        environment.set("DISPLAY", display.toUtf8());
        environment.set("DBUS_SESSION_BUS_ADDRESS", "tcp:host=localhost,port=1;unix:abstract=/tmp/dbus-Pavonet%20test");
        const Result<ResourceSnapshot> snapshot = ResourceMonitor::capture(table, ownPid, me);
        QVERIFY(snapshot.ok());
        QHash<qint64, bool> protectedByPid;
        for (const ResourceProcessRow& row : snapshot->topProcesses)
            protectedByPid.insert(row.pid, row.isProtected);
        QCOMPARE(protectedByPid, (QHash<qint64, bool> { { 50, true }, { 51, false }, { 52, true }, { 53, false } }));
    }

    void labelsUsePowersOf1024_data()
    {
        QTest::addColumn<quint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << quint64(0) << u"0 MB"_s;
        QTest::newRow("just under 1 GiB") << quint64(1073741823) << u"1024 MB"_s;
        QTest::newRow("1 GiB") << quint64(1073741824) << u"1.0 GB"_s;
        QTest::newRow("16 GiB") << quint64(17179869184) << u"16.0 GB"_s;
        QTest::newRow("2000 KiB") << quint64(2000 * 1024) << u"2 MB"_s;
    }

    void labelsUsePowersOf1024()
    {
        QFETCH(quint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(ResourceSnapshot::formatBytes(bytes), text);
        if (bytes % 1024 == 0) {
            ResourceProcessRow row;
            row.rssKB = qint64(bytes / 1024);
            QCOMPARE(row.memoryLabel(), text);
        }
    }

    void captureKeepsTwelveLargestAndCountsAll()
    {
        ProcFixture proc;
        // 30 node processes with memory; two share a size and keep pid order; a kernel thread and a process of no
        // memory never count.
        for (int i = 0; i < 30; ++i) {
            const qint64 pid = 100 + i;
            const qint64 kb = i == 29 ? 500 * 1024 : 1000 + i;
            proc.addProcess(process(pid, u"node"_s, u"/usr/bin/node"_s, { u"node"_s, u"worker.js"_s }, kb));
        }
        proc.addProcess(process(300, u"codex"_s, u"/usr/bin/codex"_s, { u"codex"_s }, 5));
        proc.addProcess(process(2, u"kthreadd"_s, {}, {}, 0, 0));
        proc.addProcess(process(301, u"claude"_s, u"/usr/bin/claude"_s, { u"claude"_s }, 0));
        proc.writeFile(u"meminfo"_s, "MemTotal: 16777216 kB\nSwapTotal: 8388608 kB\nSwapFree: 8388576 kB\n");
        const ProcProcessTable table(proc.root());

        const Result<ResourceSnapshot> snapshot = ResourceMonitor::capture(table, ownPid, me);
        QVERIFY(snapshot.ok());
        QCOMPARE(snapshot->physicalMemoryBytes, quint64(16) << 30);
        // 32 KiB of swap in use: two 16 KiB pages.
        QCOMPARE(snapshot->compressorPages, 2);
        QCOMPARE(snapshot->compressorBytes, quint64(32768));
        QCOMPARE(snapshot->pageSize, quint64(16384));
        QCOMPARE(snapshot->topProcesses.size(), 12);
        QList<qint64> pids;
        for (const ResourceProcessRow& row : snapshot->topProcesses)
            pids << row.pid;
        QCOMPARE(pids, (QList<qint64> { 129, 128, 127, 126, 125, 124, 123, 122, 121, 120, 119, 118 }));
        QCOMPARE(snapshot->nodeCount, 30);
        QCOMPARE(snapshot->codexCount, 1);
        QCOMPARE(snapshot->localClaudeCount, 0);
        QVERIFY(snapshot->updatedAt.isValid());

        // Equal sizes keep the order they were read in (by pid).
        QList<ProcessInfo> tied { process(10, u"a"_s, u"/a"_s, {}, 7), process(11, u"b"_s, u"/b"_s, {}, 9),
                                  process(12, u"c"_s, u"/c"_s, {}, 7) };
        const QList<ResourceProcessRow> rows = ResourceMonitor::processRows(tied, ownPid, me);
        QCOMPARE(rows.at(1).pid, 10);
        QCOMPARE(rows.at(2).pid, 12);
    }

    void captureOfAnUnreadableTableFailsAndKeepsTheSnapshot()
    {
        ProcFixture proc;
        ManualScheduler scheduler;
        const ProcProcessTable table(proc.root());
        ResourceMonitor monitor(table, scheduler);
        const ResourceSnapshot before = monitor.snapshot();
        QVERIFY(before.physicalMemoryBytes > 0);
        QCOMPARE(before.compressorPages, 0);
        QCOMPARE(before.pageSize, quint64(16384));
        QVERIFY(before.topProcesses.isEmpty());
        QVERIFY(!before.updatedAt.isValid());

        monitor.refresh();
        QTRY_VERIFY(!monitor.isRefreshing());
        QVERIFY(monitor.lastError());
        QCOMPARE(monitor.snapshot(), before);
    }

    void aRefreshWhileACaptureRunsIsDropped()
    {
        ProcFixture proc;
        proc.addProcess(process(100, u"node"_s, u"/usr/bin/node"_s, { u"node"_s }, 100));
        CountingTable table(proc.root());
        ManualScheduler scheduler;
        ResourceMonitor monitor(table, scheduler);
        QSignalSpy published(&monitor, &ResourceMonitor::snapshotChanged);

        monitor.start();
        monitor.refresh();
        monitor.refresh();
        QVERIFY(published.wait(TestWait::timeoutMs));
        QCOMPARE(table.listings.load(), 1);
        QVERIFY(!monitor.lastError());
        QCOMPARE(monitor.snapshot().topProcesses.size(), 1);

        monitor.refresh();
        QVERIFY(published.wait(TestWait::timeoutMs));
        QCOMPARE(table.listings.load(), 2);
    }

    void terminateSignalsOnlyTheProcessTheRowShowed()
    {
        ManualScheduler scheduler;
        ProcProcessTable table;
        ResourceMonitor monitor(table, scheduler);

        QProcess first;
        first.start(u"sleep"_s, { u"30"_s });
        QVERIFY(first.waitForStarted());
        const ResourceProcessRow firstRow = rowOfStartedProcess(first);
        QCOMPARE(firstRow.pid, first.processId());
        QVERIFY(!firstRow.isProtected);

        // The pid now names another process (here: another child given the first one's pid in the row); it is
        // refused, and a refresh still follows.
        QProcess second;
        second.start(u"sleep"_s, { u"31"_s });
        QVERIFY(second.waitForStarted());
        ResourceProcessRow reused = firstRow;
        reused.pid = second.processId();
        QVERIFY(!monitor.terminate(reused));
        QCOMPARE(scheduler.pendingDelays(), QList<qint64> { 800 });
        QVERIFY(!second.waitForFinished(200));

        QVERIFY(monitor.terminate(firstRow));
        QVERIFY(first.waitForFinished(TestWait::timeoutMs));
        QCOMPARE(first.exitStatus(), QProcess::CrashExit);

        // Gone since the row was read.
        QVERIFY(!monitor.terminate(firstRow));
        second.kill();
        second.waitForFinished();
    }

    void terminateRefusesProtectedRowsWithoutARefresh()
    {
        ManualScheduler scheduler;
        ProcProcessTable table;
        ResourceMonitor monitor(table, scheduler);
        ResourceProcessRow self = rowOfRealProcess(::getpid());
        QVERIFY(self.isProtected);
        QVERIFY(!monitor.terminate(self));
        // Pids 0 and -1 name whole process groups: never signalled, even from a row not marked protected.
        ResourceProcessRow group;
        group.pid = -1;
        QVERIFY(!monitor.terminate(group));
        group.pid = 0;
        QVERIFY(!monitor.terminate(group));
        QCOMPARE(scheduler.pendingCount(), 2);
        self.isProtected = true;
        QVERIFY(!monitor.terminate(self));
        QCOMPARE(scheduler.pendingCount(), 2);
    }
};

PAVONET_TEST_CLASS(TestResourceMonitor)
} // namespace TestResourceMonitorFile
#include "TestResourceMonitor.moc"
