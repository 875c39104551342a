#include "TestRegistry.h"

#include "db/WorkQueries.h"
#include "doubles/TempDatabase.h"
#include "work/console/WorkDisplayLists.h"
#include "work/surfaces/WorkSurfaceRules.h"

#include <QtTest>

namespace TestWorkDisplayListsFile {
namespace {
using namespace Qt::StringLiterals;

WorkItemSeed item(const QString& id, const QString& kind, const QString& status = u"open"_s)
{
    return { id, kind, u"Title "_s + id, status, u"normal"_s, u"Remy"_s, QString(), QString() };
}

QStringList ids(const QList<OpsTimelineEvent>& events)
{
    QStringList result;
    for (const OpsTimelineEvent& e : events)
        result << e.id;
    return result;
}

WorkConsoleSnapshot withContexts(int count)
{
    WorkConsoleSnapshot snapshot;
    for (int i = 0; i < count; ++i) {
        WorkContextRow row;
        row.id = u"ctx:ops:%1"_s.arg(i);
        row.kind = i % 2 ? u"finance"_s : u"Hiring"_s;
        row.title = u"Context %1"_s.arg(i);
        snapshot.contexts << row;
    }
    return snapshot;
}
} // namespace

class TestWorkDisplayLists final : public QObject
{
    Q_OBJECT

private slots:
    // What each item tab lists by kind, as its query reads it and as the same test reads a loaded row.
    void itemTabsListTheirKinds()
    {
        const QList<WorkItemSeed> items = { item(u"a"_s, u"Bug report"_s),     item(u"b"_s, u"support ticket"_s),
                                            item(u"c"_s, u"handoff ticket"_s), item(u"d"_s, u"task"_s),
                                            item(u"e"_s, u"Screening call"_s), item(u"f"_s, u"candidate"_s),
                                            item(u"g"_s, u"HANDOFF"_s),        item(u"h"_s, QString()) };
        TempDatabase t;
        for (const WorkItemSeed& seed : items) {
            QVERIFY(t.engineExec(u"INSERT INTO work_item(id, module, kind, title, status, priority, updated_at) "
                                 "VALUES('%1', 'ops', %2, 't', 'open', 'normal', '2025-01-01T00:00:00Z');"_s.arg(
                                     seed.id, seed.kind.isEmpty() ? u"NULL"_s : u"'%1'"_s.arg(seed.kind))));
        }
        const QList<std::pair<WorkConsoleTab, QStringList>> expected {
            { WorkConsoleTab::Tickets, { u"a"_s, u"b"_s, u"c"_s } },
            { WorkConsoleTab::Processes, { u"d"_s, u"e"_s, u"f"_s, u"g"_s, u"h"_s } },
            { WorkConsoleTab::Finance, { u"d"_s, u"e"_s, u"f"_s, u"g"_s, u"h"_s } },
            { WorkConsoleTab::Handoffs, { u"c"_s, u"g"_s } },
            { WorkConsoleTab::Hiring, { u"e"_s } },
        };
        for (const auto& [tab, ids] : expected) {
            const std::optional<WorkItemTest> kinds = WorkDisplayLists::tabKinds(tab);
            QVERIFY(kinds);
            QStringList loaded;
            for (const WorkItemSeed& seed : items) {
                if (WorkSurfaceRules::passes(seed, *kinds))
                    loaded << seed.id;
            }
            QCOMPARE(loaded, ids);
            QStringList read;
            for (const WorkItemRecord& record : WorkQueries(t.db()).fetchWorkItemQueue(
                     u"ops"_s, std::nullopt, WorkDisplayLists::closedStatuses(), 50, *kinds))
                read << record.id;
            read.sort();
            QCOMPARE(read, ids);
            QCOMPARE(WorkQueries(t.db()).countWorkLists(u"ops"_s, std::nullopt, {}, {}, { *kinds }).testedItems,
                     QList<int> { int(ids.size()) });
        }
        QCOMPARE(WorkDisplayLists::tabKinds(WorkConsoleTab::Approvals), std::nullopt);
    }

    void metricsCountOpenWorkAndProposedDecisions()
    {
        WorkConsoleSnapshot snapshot = withContexts(3);
        snapshot.items = { item(u"1"_s, u"t"_s, u"DONE"_s),     item(u"2"_s, u"t"_s, u"closed"_s),
                           item(u"3"_s, u"t"_s, u"rejected"_s), item(u"4"_s, u"t"_s, u"in_progress"_s),
                           item(u"5"_s, u"t"_s, u"review"_s),   item(u"6"_s, u"t"_s, QString()) };
        snapshot.evidence = { { u"e1"_s, u"E"_s, u"log"_s, u"s"_s } };
        QList<WorkMetricSeed> metrics = WorkDisplayLists::dashboardMetrics(snapshot);
        QCOMPARE(metrics.size(), 4);
        QCOMPARE(metrics.at(0).value, u"3"_s);
        QCOMPARE(metrics.at(1).value, u"3"_s);
        QCOMPARE(metrics.at(2).value, u"0"_s);
        QCOMPARE(metrics.at(3).value, u"1"_s);
        QCOMPARE(metrics.at(3).sub, u"from work_evidence"_s);

        snapshot.decisions = { { u"d1"_s, u"D"_s, u"Proposed"_s, u"money"_s, u"p"_s },
                               { u"d2"_s, u"D"_s, u"proposed"_s, u"high"_s, u"p"_s },
                               { u"d3"_s, u"D"_s, u"approved"_s, u"high"_s, u"p"_s } };
        metrics = WorkDisplayLists::dashboardMetrics(snapshot);
        QCOMPARE(metrics.at(3).sub, u"2 approvals"_s);
        // A later read of the same figures updates the same cards.
        QCOMPARE(metrics.at(0).id, WorkDisplayLists::dashboardMetrics(snapshot).at(0).id);
    }

    void timelineTakesDecisionsThenEvidenceThenMessagesUpToTwelve()
    {
        WorkConsoleSnapshot snapshot;
        for (int i = 0; i < 15; ++i)
            snapshot.decisions << WorkDecisionSeed { u"d%1"_s.arg(i), u"D"_s, u"proposed"_s, QString(), u"p"_s };
        snapshot.evidence = { { u"e1"_s, u"E"_s, u"log"_s, QString() } };
        const WorkConsoleConfig ops = WorkConsoleConfig::ops(WorkConsoleTab::Hiring);
        QList<OpsTimelineEvent> events = WorkDisplayLists::opsTimeline(ops, snapshot);
        QCOMPARE(events.size(), 12);
        QCOMPARE(events.last().id, u"decision:d11"_s);
        QCOMPARE(events.first().detail, u" - proposed"_s);

        snapshot.decisions = snapshot.decisions.mid(0, 1);
        snapshot.chat = { { u"m1"_s, u"Remy"_s, u"hello"_s, true } };
        events = WorkDisplayLists::opsTimeline(ops, snapshot);
        QCOMPARE(ids(events), (QStringList { u"decision:d0"_s, u"evidence:e1"_s, u"message:m1"_s }));
        QCOMPARE(events.at(1).detail, u"log"_s);
        QCOMPARE(events.at(2).title, u"Remy"_s);

        WorkConsoleConfig other = ops;
        other.module = u"cx"_s;
        QVERIFY(WorkDisplayLists::opsTimeline(other, snapshot).isEmpty());
    }

    void terminalLinesSummariseTheContext()
    {
        WorkConsoleSnapshot snapshot;
        snapshot.sessions = { { u"s1"_s, u"Review"_s, u"codex"_s, u"running"_s } };
        snapshot.items = { item(u"1"_s, u"t"_s), item(u"2"_s, u"t"_s), item(u"3"_s, u"t"_s), item(u"4"_s, u"t"_s) };
        snapshot.decisions = { { u"d1"_s, u"Pay"_s, u"proposed"_s, u"money"_s, u"p"_s } };
        const WorkConsoleConfig ops = WorkConsoleConfig::ops(WorkConsoleTab::Hiring);
        const QString dot = u" \u00B7 "_s;
        QCOMPARE(WorkDisplayLists::terminalLines(ops, snapshot, u"Payroll"_s),
                 (QStringList { u"ops:Payroll work_context selected"_s,
                                u"work_session list --module ops --context current"_s,
                                u"session Review"_s + dot + u"codex"_s + dot + u"running"_s,
                                u"work_item  normal"_s + dot + u"open"_s + dot + u"Title 1"_s,
                                u"work_item  normal"_s + dot + u"open"_s + dot + u"Title 2"_s,
                                u"work_item  normal"_s + dot + u"open"_s + dot + u"Title 3"_s,
                                u"decision  money"_s + dot + u"proposed"_s + dot + u"Pay"_s,
                                u"evidence  none attached yet"_s, u"approval  risky external actions stay gated"_s }));
        snapshot = {};
        snapshot.evidence = { { u"e1"_s, u"Receipt"_s, u"pdf"_s, u"x"_s },
                              { u"e2"_s, u"B"_s, u"log"_s, u"y"_s },
                              { u"e3"_s, u"C"_s, u"log"_s, u"z"_s } };
        const QStringList lines = WorkDisplayLists::terminalLines(ops, snapshot, u"T"_s);
        QCOMPARE(lines.mid(2),
                 (QStringList { u"evidence  pdf"_s + dot + u"Receipt"_s, u"evidence  log"_s + dot + u"B"_s,
                                u"approval  risky external actions stay gated"_s }));
    }

    void contextsShowThePlaceholderOrTheRowsGrouped()
    {
        const WorkConsoleConfig ops = WorkConsoleConfig::ops(WorkConsoleTab::Hiring);
        const QList<WorkContextSeed> empty = WorkDisplayLists::displayContexts(ops, {});
        QCOMPARE(empty.size(), 1);
        QCOMPARE(empty.first().id, u"empty-ops"_s);
        QCOMPARE(empty.first().title, u"No processes yet"_s);
        QCOMPARE(WorkDisplayLists::displayContextCount({}), u"0 active"_s);
        QCOMPARE(WorkDisplayLists::selectedContext(ops, {}, u"anything"_s).id, u"empty-ops"_s);

        // Kinds hiring, finance, hiring newest first give HIRING with two and then FINANCE with one.
        WorkConsoleSnapshot snapshot = withContexts(3);
        snapshot.contexts[0].kind = u"hiring"_s;
        snapshot.contexts[2].kind = u"hiring"_s;
        const auto groups = WorkDisplayLists::groupedContexts(WorkDisplayLists::displayContexts(ops, snapshot));
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups.at(0).first, u"Hiring"_s);
        QCOMPARE(groups.at(0).second.size(), 2);
        QCOMPARE(groups.at(1).first, u"Finance"_s);
        QCOMPARE(WorkDisplayLists::displayContextCount(snapshot), u"3 active"_s);
        QCOMPARE(WorkDisplayLists::selectedContext(ops, snapshot, u"ctx:ops:1"_s).id, u"ctx:ops:1"_s);
        QCOMPARE(WorkDisplayLists::selectedContext(ops, snapshot, u"gone"_s).id, u"ctx:ops:0"_s);
    }
};

PAVONET_TEST_CLASS(TestWorkDisplayLists)
} // namespace TestWorkDisplayListsFile
#include "TestWorkDisplayLists.moc"
