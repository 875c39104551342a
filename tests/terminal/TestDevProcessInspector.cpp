#include "terminal/DevProcessInspector.h"

#include "TestRegistry.h"
#include "platform/ProcProcessTable.h"

#include <QProcess>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;

ProcessInfo process(qint64 pid, const QString& name, const QStringList& arguments)
{
    ProcessInfo info;
    info.pid = pid;
    info.name = name;
    info.arguments = arguments;
    return info;
}
} // namespace

class TestDevProcessInspector final : public QObject
{
    Q_OBJECT

private slots:
    void countsLinesThatMentionTheWordInAnyCase_data()
    {
        QTest::addColumn<QString>("needle");
        QTest::addColumn<int>("count");
        QTest::newRow("name") << u"node"_s << 2; // the runtime, and a path segment of another process
        QTest::newRow("any case") << u"Codex"_s << 1;
        QTest::newRow("argument") << u"pavonet-agent-relay"_s << 1;
        QTest::newRow("pid") << u"4242"_s << 1;
        QTest::newRow("nowhere") << u"Google Chrome"_s << 0;
    }

    void countsLinesThatMentionTheWordInAnyCase()
    {
        QFETCH(QString, needle);
        QFETCH(int, count);
        const QStringList listing = DevProcessInspector::listing({
            process(4242, u"node"_s, { u"/usr/bin/node"_s, u"server.js"_s }),
            process(7, u"bash"_s, { u"bash"_s, u"/home/a/Node/scripts/pavonet-agent-relay.sh"_s }),
            process(9, u"codex"_s, { u"codex"_s }),
            process(2, u"kthreadd"_s, {}),
        });
        QCOMPARE(DevProcessInspector::count(listing, needle), count);
    }

    void findsARunningProcessInTheRealTable()
    {
        QProcess sleeper;
        sleeper.start(u"sleep"_s, { u"30.4171"_s });
        QVERIFY(sleeper.waitForStarted());
        const ProcProcessTable table;
        // The start pipe closes during exec, a moment before the kernel publishes the new command line.
        QTRY_COMPARE(DevProcessInspector::count(table, u"30.4171"_s), 1);
        sleeper.kill();
        sleeper.waitForFinished();
        QCOMPARE(DevProcessInspector::count(table, u"30.4171"_s), 0);
    }
};

PAVONET_TEST_CLASS(TestDevProcessInspector)
#include "TestDevProcessInspector.moc"
