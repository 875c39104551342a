#include "menubar/RamTab.h"

#include "TestRegistry.h"
#include "doubles/ManualScheduler.h"
#include "doubles/ProcFixture.h"
#include "menubar/DrawnRows.h"
#include "menubar/MenuBarPanelState.h"
#include "platform/ProcProcessTable.h"
#include "system/ResourceMonitor.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <unistd.h>

namespace TestRamTabFile {
namespace {
using namespace Qt::StringLiterals;

ProcessInfo process(qint64 pid, const QString& name, const QStringList& arguments, qint64 residentKB)
{
    ProcessInfo info;
    info.pid = pid;
    info.uid = ::getuid();
    info.startTime = quint64(pid);
    info.name = name;
    info.executable = u"/usr/bin/"_s + name;
    info.arguments = arguments;
    info.residentBytes = residentKB * 1024;
    return info;
}

// A monitor over a fixture table, after its first capture.
struct RamFixture
{
    ProcFixture proc;
    ManualScheduler scheduler;
    std::unique_ptr<ProcProcessTable> table;
    std::unique_ptr<ResourceMonitor> monitor;
    MenuBarPanelState state;

    void capture(int claudes, qint64 swapKB, int others = 0)
    {
        for (int i = 0; i < claudes; ++i)
            proc.addProcess(process(100 + i, u"claude"_s, { u"claude"_s }, 2000 + i));
        for (int i = 0; i < others; ++i)
            proc.addProcess(process(200 + i, u"app"_s, { u"app"_s }, 1000 + i));
        // Pid 1 with memory is listed, protected.
        ProcessInfo init = process(1, u"systemd"_s, { u"/sbin/init"_s }, 50);
        init.uid = 0;
        proc.addProcess(init);
        proc.writeFile(u"meminfo"_s,
                       "MemTotal: 16777216 kB\nSwapTotal: 99999999 kB\nSwapFree: "
                           + QByteArray::number(99999999 - swapKB) + " kB\n");
        table = std::make_unique<ProcProcessTable>(proc.root());
        monitor = std::make_unique<ResourceMonitor>(*table, scheduler);
        QSignalSpy published(monitor.get(), &ResourceMonitor::snapshotChanged);
        monitor->refresh();
        QVERIFY(published.wait(TestWait::timeoutMs));
    }
};

QStringList pillTexts(QWidget* tab, const QString& name)
{
    QStringList texts;
    for (QLabel* label : tab->findChildren<QLabel*>(name))
        texts << label->text();
    return texts;
}
} // namespace

class TestRamTab final : public QObject
{
    Q_OBJECT

private slots:
    void warningAndClaudeAlertStartAboveTheirMarks_data()
    {
        QTest::addColumn<int>("claudes");
        QTest::addColumn<qint64>("pages");
        QTest::addColumn<bool>("warning");
        QTest::addColumn<QStringList>("alerts");
        QTest::newRow("at the marks") << 2 << qint64(800000) << false << QStringList();
        QTest::newRow("above the marks") << 3 << qint64(800001) << true << QStringList { u"3 Claude"_s };
    }

    void warningAndClaudeAlertStartAboveTheirMarks()
    {
        QFETCH(int, claudes);
        QFETCH(qint64, pages);
        QFETCH(bool, warning);
        QFETCH(QStringList, alerts);
        RamFixture f;
        f.capture(claudes, pages * 16);
        QCOMPARE(f.monitor->snapshot().compressorPages, pages);
        RamTab tab(f.monitor.get(), f.state);
        QCOMPARE(bool(tab.findChild<QLabel*>(u"pressureWarning"_s)), warning);
        QCOMPARE(pillTexts(&tab, u"alertPill"_s), alerts);
    }

    void listsEightRowsAndOnlyUnprotectedOnesCanBeKilled()
    {
        RamFixture f;
        f.capture(0, 0, 11);
        QCOMPARE(f.monitor->snapshot().topProcesses.size(), 12);
        RamTab tab(f.monitor.get(), f.state);
        const QList<QPointer<QWidget>> rows = drawnRows(&tab, u"processRow"_s);
        QCOMPARE(rows.size(), 8);
        const QList<QPushButton*> buttons = tab.findChildren<QPushButton*>(u"killButton"_s);
        QCOMPARE(buttons.constFirst()->text(), u"Kill"_s);
        buttons.constFirst()->click();
        QCOMPARE(f.state.pendingTerminate()->pid, 210);

        // Only the protected process left: Keep, disabled, no divider under a single row.
        RamFixture alone;
        alone.capture(0, 0);
        RamTab single(alone.monitor.get(), alone.state);
        QPushButton* keep = single.findChild<QPushButton*>(u"killButton"_s);
        QCOMPARE(keep->text(), u"Keep"_s);
        QVERIFY(!keep->isEnabled());
        QVERIFY(single.findChildren<QLabel*>().size() > 0);
    }

    void aHiddenTabCatchesUpWhenShown()
    {
        RamFixture f;
        f.capture(0, 0, 1);
        RamTab tab(f.monitor.get(), f.state);
        QCOMPARE(drawnRows(&tab, u"processRow"_s).size(), 2);
        f.proc.addProcess(process(300, u"late"_s, { u"late"_s }, 4000));
        QSignalSpy published(f.monitor.get(), &ResourceMonitor::snapshotChanged);
        f.monitor->refresh();
        QVERIFY(published.wait(TestWait::timeoutMs));
        QCoreApplication::processEvents();
        QCOMPARE(drawnRows(&tab, u"processRow"_s).size(), 2);
        tab.show();
        QCOMPARE(drawnRows(&tab, u"processRow"_s).size(), 3);
    }

    void aSnapshotDrawsAgainOnlyTheProcessesThatChanged()
    {
        RamFixture f;
        f.capture(0, 0, 3);
        RamTab tab(f.monitor.get(), f.state);
        const auto dividers = [&tab] {
            QList<bool> shown;
            for (const QPointer<QWidget>& row : drawnRows(&tab, u"processRow"_s))
                shown << row->findChild<QWidget*>(u"rowDivider"_s)->isVisibleTo(&tab);
            return shown;
        };
        const QList<QPointer<QWidget>> first = drawnRows(&tab, u"processRow"_s);
        QCOMPARE(first.size(), 4);
        QCOMPARE(dividers(), (QList<bool> { true, true, true, false }));
        const QList<QPointer<QWidget>> metrics = drawnRows(&tab, u"metricRow"_s);
        QCOMPARE(metrics.size(), 3);

        // The same snapshot again: nothing is drawn again.
        tab.refresh();
        QCoreApplication::processEvents();
        QCOMPARE(drawnRows(&tab, u"processRow"_s), first);
        QCOMPARE(drawnRows(&tab, u"metricRow"_s), metrics);

        // One process grows: its row and the tracked total are drawn again, in its new place.
        f.proc.addProcess(process(201, u"app"_s, { u"app"_s }, 9000));
        QSignalSpy published(f.monitor.get(), &ResourceMonitor::snapshotChanged);
        f.monitor->refresh();
        QVERIFY(published.wait(TestWait::timeoutMs));
        tab.refresh();
        QTRY_VERIFY(!first.at(1));
        const QList<QPointer<QWidget>> after = drawnRows(&tab, u"processRow"_s);
        QCOMPARE(after.size(), 4);
        QVERIFY(after.contains(first.at(0)) && after.contains(first.at(2)) && after.contains(first.at(3)));
        QCOMPARE(dividers(), (QList<bool> { true, true, true, false }));
        QCOMPARE(drawnRows(&tab, u"metricRow"_s).at(0), metrics.at(0));
        QTRY_VERIFY(!metrics.at(1));
    }

    void symbolsFollowTheRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("Claude") << u"Claude"_s << u"terminal"_s;
        QTest::newRow("Codex") << u"Codex"_s << u"terminal"_s;
        QTest::newRow("Chrome") << u"Chrome"_s << u"globe"_s;
        QTest::newRow("WhatsApp engine") << u"WhatsApp engine"_s << u"message"_s;
        QTest::newRow("Pavonet") << u"Pavonet"_s << u"link"_s;
        QTest::newRow("Node") << u"Node"_s << u"app"_s;
        QTest::newRow("App") << u"App"_s << u"app"_s;
    }

    void symbolsFollowTheRole()
    {
        QFETCH(QString, role);
        QFETCH(QString, symbol);
        QCOMPARE(RamTab::processSymbol(role), symbol);
    }
};

PAVONET_TEST_CLASS(TestRamTab)
} // namespace TestRamTabFile
#include "TestRamTab.moc"
