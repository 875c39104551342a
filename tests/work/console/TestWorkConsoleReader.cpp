#include "TestRegistry.h"

#include "doubles/TempDatabase.h"
#include "work/console/WorkConsoleReader.h"
#include "work/console/WorkDisplayLists.h"

#include <QtTest>

#include <algorithm>

namespace TestWorkConsoleReaderFile {
namespace {
using namespace Qt::StringLiterals;

// The one console the application builds; its module is "Ops", read as "ops".
WorkConsoleConfig ops()
{
    return WorkConsoleConfig::ops(WorkConsoleTab::Processes);
}

template<class Seed> QStringList ids(const QList<Seed>& seeds)
{
    QStringList result;
    for (const Seed& seed : seeds)
        result << seed.id;
    return result;
}

void addContext(TempDatabase& t, const QString& id, const QString& slug, const QString& updatedAt,
                const QString& module = u"ops"_s)
{
    t.engineExec(u"INSERT INTO work_context(id, module, kind, slug, title, status, updated_at) "
                 "VALUES('%1', '%2', 'process', '%3', 'Title %3', 'active', '%4');"_s.arg(id, module, slug, updatedAt));
}
} // namespace

class TestWorkConsoleReader final : public QObject
{
    Q_OBJECT

private slots:
    void withoutAContextEveryRowOfTheModuleIsRead()
    {
        TempDatabase t;
        t.engineExec(u"INSERT INTO work_item(id, context_id, module, kind, title, status, priority, updated_at) VALUES"
                     "('i1', NULL, 'ops', 'task', 'loose', 'open', 'normal', '2025-01-01T00:00:00Z'),"
                     "('i2', 'ctx:elsewhere', 'ops', 'task', 'other', 'open', 'high', '2025-01-01T00:00:00Z'),"
                     // The module is compared as stored: a row written in capitals belongs to no console.
                     "('i4', NULL, 'OPS', 'task', 'stored in capitals', 'open', 'high', '2025-01-01T00:00:00Z'),"
                     "('i3', NULL, 'dev', 'task', 'dev', 'open', 'high', '2025-01-01T00:00:00Z');"_s);
        t.engineExec(u"INSERT INTO ask(id, project_id, ts, question, urgency, status) VALUES"
                     "('a1', NULL, '2025-01-01T00:00:00Z', 'loose', 'normal', 'open'),"
                     "('a2', 'p1', '2025-01-01T00:00:00Z', 'placeholder', 'normal', 'open'),"
                     "('a3', 'p2', '2025-01-01T00:00:00Z', 'other', 'normal', 'open');"_s);
        t.engineExec(u"INSERT INTO project(id, slug, name) VALUES('p1', 'empty-ops', 'P'), ('p2', 'x', 'X');"_s);

        const WorkConsoleSnapshot snapshot = WorkConsoleReader::read(t.db(), ops(), QString());
        QVERIFY(snapshot.contexts.isEmpty());
        QCOMPARE(snapshot.contextFilter, std::nullopt);
        QCOMPARE(ids(snapshot.items), (QStringList { u"i2"_s, u"i1"_s }));
        // Without a context, asks pass when they have no project or the placeholder's id as their project's slug.
        QCOMPARE(ids(snapshot.asks), (QStringList { u"a1"_s, u"a2"_s }));
    }

    void theSelectedContextFallsBackToTheNewestAndFiltersTheLists()
    {
        TempDatabase t;
        addContext(t, u"ctx:ops:old"_s, u"old"_s, u"2025-01-01T00:00:00Z"_s);
        addContext(t, u"ctx:ops:new"_s, u"new"_s, u"2025-02-01T00:00:00Z"_s);
        t.engineExec(u"INSERT INTO work_item(id, context_id, module, kind, title, status, priority, updated_at) VALUES"
                     "('old-item', 'ctx:ops:old', 'ops', 'task', 'o', 'open', 'normal', '2025-01-01T00:00:00Z'),"
                     "('new-item', 'ctx:ops:new', 'ops', 'task', 'n', 'open', 'normal', '2025-01-01T00:00:00Z');"_s);
        t.engineExec(u"INSERT INTO ask(id, project_id, ts, question, urgency, status) VALUES"
                     "('a-old', 'p-old', '2025-01-01T00:00:00Z', 'q', 'normal', 'open');"_s);
        t.engineExec(u"INSERT INTO project(id, slug, name) VALUES('p-old', 'old', 'Old');"_s);

        WorkConsoleSnapshot snapshot = WorkConsoleReader::read(t.db(), ops(), u"gone"_s);
        QCOMPARE(snapshot.contextFilter, u"ctx:ops:new"_s);
        QCOMPARE(ids(snapshot.items), QStringList { u"new-item"_s });
        QVERIFY(snapshot.asks.isEmpty());

        snapshot = WorkConsoleReader::read(t.db(), ops(), u"ctx:ops:old"_s);
        QCOMPARE(snapshot.contextFilter, u"ctx:ops:old"_s);
        QCOMPARE(ids(snapshot.items), QStringList { u"old-item"_s });
        QCOMPARE(ids(snapshot.asks), QStringList { u"a-old"_s });
    }

    void listsKeepTheirLimitsAndTheChatItsNewestMessages()
    {
        TempDatabase t;
        QString contexts;
        for (int i = 0; i < 130; ++i) {
            contexts += u"%1('ctx:ops:%2', 'ops', 'p', 's%2', 'T', 'active', '2025-01-01T00:%3:00Z')"_s.arg(
                i ? u","_s : QString(), QString::number(i), QString::number(i % 60).rightJustified(2, u'0'));
        }
        t.engineExec(u"INSERT INTO work_context(id, module, kind, slug, title, status, updated_at) VALUES "_s + contexts
                     + u";"_s);
        t.engineExec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < 150) "
                     "INSERT INTO work_message(id, context_id, module, speaker, role, kind, body, status, created_at) "
                     "SELECT 'm' || i, 'ctx:ops:59', 'ops', 'Remy', 'remy', 'message', 'body ' || i, 'posted', "
                     "printf('2025-01-01T00:%02d:%02dZ', i / 60, i % 60) FROM n;"_s);
        const WorkConsoleSnapshot snapshot = WorkConsoleReader::read(t.db(), ops(), u"ctx:ops:59"_s);
        QCOMPARE(snapshot.contexts.size(), WorkConsoleReader::contextLimit);
        // The rail lists the newest hundred; its count is of them all.
        QCOMPARE(WorkDisplayLists::displayContextCount(snapshot), u"130 active"_s);
        QCOMPARE(snapshot.chat.size(), WorkConsoleReader::chatLimit);
        // The newest hundred, oldest first: the last one written is at the end.
        QCOMPARE(snapshot.chat.last().body, u"body 150"_s);
        QCOMPARE(snapshot.chat.first().body, u"body 51"_s);
    }

    // The lists stop at their limits; every figure made of them counts the rows past them too, as another program
    // wrote them: the dashboard's, the approvals queues' and the rail's groups, whose kinds differ in letter case.
    void figuresCountTheRowsPastTheLists()
    {
        TempDatabase t;
        const QString rows = u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "_s;
        QVERIFY(
            t.engineExec(rows.arg(130)
                         + u"INSERT INTO work_context(id, module, kind, slug, title, status, updated_at) "
                           "SELECT 'ctx:ops:' || i, 'ops', CASE i % 2 WHEN 0 THEN 'finance' ELSE 'Finance' END, "
                           "'s' || i, 'T', 'active', printf('2025-01-01T00:%02d:%02dZ', i / 60, i % 60) FROM n;"_s));
        const QString busy = u"ctx:ops:130"_s;
        QVERIFY(t.engineExec(
            rows.arg(80)
            + u"INSERT INTO work_item(id, context_id, module, kind, title, status, priority, updated_at) "
              "SELECT 'i' || i, '%1', 'ops', 'task', 't', CASE WHEN i <= 20 THEN 'Done' ELSE 'open' END, "
              "'normal', '2025-01-01T00:00:00Z' FROM n;"_s.arg(busy)
            + rows.arg(60)
            + u"INSERT INTO work_evidence(id, context_id, module, kind, title, created_at) SELECT 'e' || i, '%1', "
              "'ops', 'note', 'e', '2025-01-01T00:00:00Z' FROM n;"_s.arg(busy)
            + rows.arg(55)
            + u"INSERT INTO work_agent(id, context_id, module, name, tool, status, updated_at) SELECT 'a' || i, '%1', "
              "'ops', 'agent ' || i, 'codex', 'idle', '2025-01-01T00:00:00Z' FROM n;"_s.arg(busy)
            + rows.arg(70)
            + u"INSERT INTO work_decision(id, context_id, module, title, status, risk, updated_at) SELECT 'd' || i, "
              "'%1', 'ops', 'd', CASE WHEN i <= 5 THEN 'Proposed' ELSE 'approved' END, CASE WHEN i <= 10 THEN "
              "'Money' ELSE 'low' END, '2025-01-01T00:00:00Z' FROM n;"_s.arg(busy)
            + rows.arg(130)
            + u"INSERT INTO ask(id, project_id, ts, question, urgency, status) SELECT 'q' || i, NULL, "
              "'2025-01-01T00:00:00Z', 'q', 'normal', CASE WHEN i <= 120 THEN 'OPEN' ELSE 'answered' END FROM n;"_s));

        const WorkConsoleSnapshot snapshot = WorkConsoleReader::read(t.db(), ops(), busy);
        QCOMPARE(snapshot.items.size(), WorkConsoleReader::listLimit);
        QStringList metrics;
        for (const WorkMetricSeed& metric : WorkDisplayLists::dashboardMetrics(snapshot))
            metrics << metric.value + u" "_s + metric.sub;
        QCOMPARE(metrics,
                 (QStringList { u"130 from work_context"_s, u"60 from work_item"_s, u"55 from work_agent"_s,
                                u"60 5 approvals"_s }));
        const WorkQueueTotals totals = WorkDisplayLists::queueTotals(snapshot);
        QCOMPARE(
            (QList<int> { totals.items, totals.asks, totals.openAsks, totals.decisions, totals.highRiskDecisions }),
            (QList<int> { 80, 130, 120, 70, 10 }));
        QCOMPARE(WorkDisplayLists::contextGroupCount(snapshot, u"Finance"_s, snapshot.contexts.size()), 130);
        // The finance context's table holds the first of its items and counts them all.
        const WorkTabItems* finance = WorkDisplayLists::tabItems(snapshot, WorkConsoleTab::Finance);
        QVERIFY(finance && finance->lists.size() == 1);
        QCOMPARE(finance->lists.first().items.size(), WorkConsoleReader::listLimit);
        QCOMPARE(finance->lists.first().total, 80);
    }

    // Settled rows ranked above the waiting ones never fill the queues, nor other projects' asks the Ask Queue: the
    // Decision Queue holds every proposed decision (the ones with buttons), Open Work every open item and the Ask
    // Queue the context's asks, as the figures over them count.
    void queuesHoldTheWaitingRowsBehindManySettledOnes()
    {
        TempDatabase t;
        addContext(t, u"ctx:ops:pay"_s, u"pay"_s, u"2025-01-01T00:00:00Z"_s);
        const QString rows = u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "_s;
        QVERIFY(t.engineExec(
            u"INSERT INTO project(id, slug, name) VALUES('p-pay', 'pay', 'Pay'), ('p-other', 'other', 'Other');"_s
            + rows.arg(60)
            + u"INSERT INTO work_decision(id, context_id, module, title, status, risk, updated_at) SELECT 'd:a' || i, "
              "'ctx:ops:pay', 'ops', 'd', 'approved', 'money', '2025-02-01T00:00:00Z' FROM n;"_s
            + rows.arg(60)
            + u"INSERT INTO work_item(id, context_id, module, kind, title, status, priority, updated_at) SELECT "
              "'i:d' || i, 'ctx:ops:pay', 'ops', 'task', 't', 'done', 'high', '2025-02-01T00:00:00Z' FROM n;"_s
            + rows.arg(WorkConsoleReader::askLimit + 10)
            + u"INSERT INTO ask(id, project_id, ts, question, urgency, status) SELECT 'q:other' || i, 'p-other', "
              "'2025-02-01T00:00:00Z', 'q', 'high', 'open' FROM n;"_s
            + u"INSERT INTO work_decision(id, context_id, module, title, status, risk, updated_at) VALUES"
              "('d:p1', 'ctx:ops:pay', 'ops', 'd', 'proposed', 'low', '2025-01-01T00:00:00Z'),"
              "('d:p2', 'ctx:ops:pay', 'ops', 'd', 'proposed', 'low', '2025-01-02T00:00:00Z');"
              "INSERT INTO work_item(id, context_id, module, kind, title, status, priority, updated_at) VALUES"
              "('i:o1', 'ctx:ops:pay', 'ops', 'task', 't', 'open', 'normal', '2025-01-01T00:00:00Z'),"
              "('i:o2', 'ctx:ops:pay', 'ops', 'task', 't', 'open', 'normal', '2025-01-02T00:00:00Z');"
              "INSERT INTO ask(id, project_id, ts, question, urgency, status) VALUES"
              "('q:pay', 'p-pay', '2025-01-01T00:00:00Z', 'q', 'low', 'open'),"
              "('q:loose', NULL, '2025-01-01T00:00:00Z', 'q', 'low', 'answered');"_s));

        const WorkConsoleSnapshot snapshot = WorkConsoleReader::read(t.db(), ops(), u"ctx:ops:pay"_s);
        QCOMPARE(snapshot.decisions.size(), WorkConsoleReader::listLimit);
        QCOMPARE(ids(snapshot.decisions).mid(WorkConsoleReader::listLimit - 2), (QStringList { u"d:p2"_s, u"d:p1"_s }));
        QCOMPARE(snapshot.items.size(), WorkConsoleReader::listLimit);
        QCOMPARE(ids(snapshot.items).mid(WorkConsoleReader::listLimit - 2), (QStringList { u"i:o2"_s, u"i:o1"_s }));
        QCOMPARE(ids(snapshot.asks), (QStringList { u"q:pay"_s, u"q:loose"_s }));
        QStringList metrics;
        for (const WorkMetricSeed& metric : WorkDisplayLists::dashboardMetrics(snapshot))
            metrics << metric.value + u" "_s + metric.sub;
        QCOMPARE(metrics.mid(1, 1), QStringList { u"2 from work_item"_s });
        QCOMPARE(metrics.last(), u"0 2 approvals"_s);
        const WorkQueueTotals totals = WorkDisplayLists::queueTotals(snapshot);
        QCOMPARE((QList<int> { totals.asks, totals.openAsks }), (QList<int> { 2, 1 }));
    }

    // Each item tab reads its own kinds, and each lane of a board its own statuses, under the limit: 60 newer items
    // of other kinds, or of another lane, left a tab or lane at "0+" over "No hiring work yet" where its items were
    // stored. Four old items of the tab's kind stand behind them: open, held, under review and done.
    void itemTabsAndLanesReadTheirItemsBehindNewerOthers_data()
    {
        QTest::addColumn<QString>("contextKind");
        QTest::addColumn<QString>("newerKind");
        QTest::addColumn<WorkConsoleTab>("tab");
        QTest::addColumn<QString>("oldKind");
        // Per lane (or the table): how many items it holds, and the old ones among its rows.
        QTest::addColumn<QStringList>("totals");
        QTest::addColumn<QStringList>("oldRows");

        QTest::newRow("hiring behind other kinds")
            << u"hiring"_s << u"note"_s << WorkConsoleTab::Hiring << u"Hiring"_s
            << QStringList { u"1"_s, u"0"_s, u"1"_s, u"1"_s }
            << QStringList { u"old:open"_s, QString(), u"old:review"_s, u"old:held"_s };
        QTest::newRow("held hiring behind open hiring")
            << u"Hiring"_s << u"hiring"_s << WorkConsoleTab::Hiring << u"hiring"_s
            << QStringList { u"61"_s, u"0"_s, u"1"_s, u"1"_s }
            << QStringList { QString(), QString(), u"old:review"_s, u"old:held"_s };
        QTest::newRow("tasks behind tickets")
            << u"process"_s << u"Bug"_s << WorkConsoleTab::Processes << u"task"_s
            << QStringList { u"1"_s, u"1"_s, u"1"_s, u"1"_s }
            << QStringList { u"old:open"_s, u"old:review"_s, u"old:held"_s, u"old:done"_s };
        QTest::newRow("settled tasks behind open ones")
            << u"process"_s << u"task"_s << WorkConsoleTab::Processes << u"task"_s
            << QStringList { u"61"_s, u"1"_s, u"1"_s, u"1"_s }
            << QStringList { QString(), u"old:review"_s, u"old:held"_s, u"old:done"_s };
        QTest::newRow("finance table behind tickets")
            << u"payroll"_s << u"support"_s << WorkConsoleTab::Finance << u"invoice"_s << QStringList { u"4"_s }
            << QStringList { u"old:held|old:open|old:review|old:done"_s };
    }

    void itemTabsAndLanesReadTheirItemsBehindNewerOthers()
    {
        QFETCH(QString, contextKind);
        QFETCH(QString, newerKind);
        QFETCH(WorkConsoleTab, tab);
        QFETCH(QString, oldKind);
        QFETCH(QStringList, totals);
        QFETCH(QStringList, oldRows);
        TempDatabase t;
        QVERIFY(t.engineExec(
            u"INSERT INTO work_context(id, module, kind, slug, title, status, updated_at) "
            "VALUES('ctx:ops:c', 'ops', '%1', 'c', 'C', 'active', '2025-01-01T00:00:00Z');"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60) "
            "INSERT INTO work_item(id, context_id, module, kind, title, status, priority, updated_at) SELECT "
            "'new' || i, 'ctx:ops:c', 'ops', '%2', 't', 'open', 'high', '2025-02-01T00:00:00Z' FROM n;"
            "INSERT INTO work_item(id, context_id, module, kind, title, status, priority, updated_at) VALUES"
            "('old:open', 'ctx:ops:c', 'ops', '%3', 't', 'open', 'low', '2025-01-04T00:00:00Z'),"
            "('old:held', 'ctx:ops:c', 'ops', '%3', 't', 'Hold', 'low', '2025-01-05T00:00:00Z'),"
            "('old:review', 'ctx:ops:c', 'ops', '%3', 't', 'review', 'low', '2025-01-03T00:00:00Z'),"
            "('old:done', 'ctx:ops:c', 'ops', '%3', 't', 'done', 'low', '2025-01-02T00:00:00Z');"_s.arg(
                contextKind, newerKind, oldKind)));

        const WorkConsoleSnapshot snapshot = WorkConsoleReader::read(t.db(), ops(), QString());
        // The list of every kind holds none of them.
        QCOMPARE(snapshot.items.size(), WorkConsoleReader::listLimit);
        QVERIFY(std::none_of(snapshot.items.cbegin(), snapshot.items.cend(),
                             [](const WorkItemSeed& item) { return item.id.startsWith(u"old:"_s); }));
        const WorkTabItems* items = WorkDisplayLists::tabItems(snapshot, tab);
        QVERIFY(items);
        QStringList shownTotals;
        QStringList shownOld;
        for (const WorkItemList& list : items->lists) {
            shownTotals << QString::number(list.total);
            QCOMPARE(list.items.size(), std::min(list.total, WorkConsoleReader::listLimit));
            QStringList old;
            for (const WorkItemSeed& item : list.items) {
                if (item.id.startsWith(u"old:"_s))
                    old << item.id;
            }
            shownOld << old.join(u'|');
        }
        QCOMPARE(shownTotals, totals);
        QCOMPARE(shownOld, oldRows);
    }

    void missingTablesGiveEmptyLists()
    {
        TempDatabase t;
        for (const char* table : { "work_context", "work_item", "work_message", "ask" })
            t.engineExec(u"DROP TABLE %1;"_s.arg(QLatin1String(table)));
        const WorkConsoleSnapshot snapshot = WorkConsoleReader::read(t.db(), ops(), QString());
        QVERIFY(snapshot.contexts.isEmpty());
        QVERIFY(snapshot.items.isEmpty());
        QVERIFY(snapshot.chat.isEmpty());
        QVERIFY(snapshot.asks.isEmpty());
    }
};

PAVONET_TEST_CLASS(TestWorkConsoleReader)
} // namespace TestWorkConsoleReaderFile
#include "TestWorkConsoleReader.moc"
