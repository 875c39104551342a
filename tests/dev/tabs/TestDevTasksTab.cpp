#include "dev/tabs/DevTasksTab.h"

#include "TestRegistry.h"
#include "dev/DevTestTypes.h"
#include "dev/DevWorkspaceFixture.h"
#include "dev/workspace/DevSelections.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace TestDevTasksTabFixtures {
WorkItemRecord boardItem(const QString& id, const QString& status, const QString& kind = u"task"_s,
                         const QString& priority = u"normal"_s, const QString& summary = QString(),
                         const QString& source = QString())
{
    WorkItemRecord record;
    record.id = id;
    record.status = status;
    record.kind = kind;
    record.priority = priority;
    record.summary = summary;
    record.source = source;
    return record;
}

// The rows as another program stores them for the project "App".
QString stored(const QList<WorkItemRecord>& items)
{
    QString sql;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const WorkItemRecord& item = items.at(i);
        sql += u"INSERT INTO work_item(id, context_id, module, kind, title, status, priority, summary, source, "
               "updated_at) VALUES('%1', 'ctx:dev:app', 'dev', '%2', 'T', %3, '%4', '%5', '%6', "
               "'2026-01-01T00:%7:00Z');"_s
                   .arg(item.id, item.kind, item.status.isNull() ? u"NULL"_s : u"'"_s + item.status + u"'"_s,
                        item.priority, item.summary, item.source)
                   .arg(59 - i, 2, 10, QLatin1Char('0'));
    }
    return sql;
}

QStringList tileValues(const QList<DevSignal>& tiles)
{
    QStringList shown;
    for (const DevSignal& tile : tiles)
        shown << tile.value;
    return shown;
}

QStringList laneIds(const QList<WorkItemRecord>& items)
{
    QStringList shown;
    for (const WorkItemRecord& record : items)
        shown << record.id;
    return shown;
}
} // namespace TestDevTasksTabFixtures

using namespace TestDevTasksTabFixtures;

class TestDevTasksTab final : public QObject
{
    Q_OBJECT

private slots:
    void tilesCountOpenBugsBlockedAndEvidence_data()
    {
        QTest::addColumn<QList<WorkItemRecord>>("items");
        QTest::addColumn<QStringList>("expected"); // Open, Bugs, Blocked, Evidence
        QTest::newRow("none") << QList<WorkItemRecord>() << QStringList { u"0"_s, u"0"_s, u"0"_s, u"0"_s };
        QTest::newRow("status of no lane still open")
            << QList { boardItem(u"a"_s, u"todo"_s), boardItem(u"b"_s, QString()) }
            << QStringList { u"2"_s, u"0"_s, u"0"_s, u"0"_s };
        QTest::newRow("done bug counts nowhere")
            << QList { boardItem(u"a"_s, u"done"_s, u"bug"_s) } << QStringList { u"0"_s, u"0"_s, u"0"_s, u"0"_s };
        QTest::newRow("high with block in a word")
            << QList { boardItem(u"a"_s, u"open"_s, u"task"_s, u"high"_s, u"UNBLOCKED soon"_s) }
            << QStringList { u"1"_s, u"0"_s, u"1"_s, u"0"_s };
        QTest::newRow("done high blocker still blocked")
            << QList { boardItem(u"a"_s, u"done"_s, u"task"_s, u"high"_s, u"a blocker"_s) }
            << QStringList { u"0"_s, u"0"_s, u"1"_s, u"0"_s };
        QTest::newRow("both sources count twice")
            << QList { boardItem(u"a"_s, u"open"_s, u"task"_s, u"normal"_s, QString(), u"Terminal browser"_s) }
            << QStringList { u"1"_s, u"0"_s, u"0"_s, u"2"_s };
    }
    // As a refresh reads them: the figures are counted in the database, over every item of the project.
    void tilesCountOpenBugsBlockedAndEvidence()
    {
        QFETCH(QList<WorkItemRecord>, items);
        DevWorkspaceFixture f;
        QTEST(tileValues(DevTasksTab::tiles(f.refreshedWith(stored(items)))), "expected");
    }

    void tileTonesFollowTheirCounts()
    {
        DevWorkspaceState state;
        QList<DevSignal> tiles = DevTasksTab::tiles(state);
        QCOMPARE(tiles[1].tone, DevTone::Neutral);
        QCOMPARE(tiles[2].tone, DevTone::Neutral);
        DevWorkspaceFixture f;
        tiles = DevTasksTab::tiles(f.refreshedWith(
            stored({ boardItem(u"a"_s, u"blocked"_s, u"bug"_s, u"normal"_s, QString(), u"terminal"_s) })));
        QCOMPARE(tiles[1].tone, DevTone::Warning);
        QCOMPARE(tiles[2].tone, DevTone::Danger);
        QCOMPARE(tiles[3].tone, DevTone::Good);
    }

    // Each lane takes its first cards by exact status, in the list's order, and counts all of its items.
    void lanesTakeExactStatusesAndCountEveryItem()
    {
        QList<WorkItemRecord> items;
        for (int i = 0; i < 7; ++i)
            items << boardItem(u"open-%1"_s.arg(i), u"open"_s);
        items << boardItem(u"done"_s, u"done"_s) << boardItem(u"qa"_s, u"qa"_s) << boardItem(u"doing"_s, u"doing"_s)
              << boardItem(u"progress"_s, u"in_progress"_s) << boardItem(u"capital"_s, u"Blocked"_s)
              << boardItem(u"blocked"_s, u"blocked"_s);
        DevWorkspaceFixture f;
        QCOMPARE(DevTasksTab::help(f.controller.state()).title, u"No work items yet"_s);
        const DevWorkspaceState& state = f.refreshedWith(stored(items));
        QCOMPARE(DevTasksTab::lanes().size(), 4);
        QCOMPARE(state.devLaneItems.size(), 4);
        QCOMPARE(laneIds(state.devLaneItems[0]), (QStringList { u"open-0"_s, u"open-1"_s, u"open-2"_s, u"open-3"_s }));
        QCOMPARE(laneIds(state.devLaneItems[1]), (QStringList { u"doing"_s, u"progress"_s }));
        QCOMPARE(laneIds(state.devLaneItems[2]), QStringList { u"blocked"_s });
        QCOMPARE(laneIds(state.devLaneItems[3]), (QStringList { u"done"_s, u"qa"_s }));
        QCOMPARE(state.devCounts.lanes, (QList<int> { 7, 2, 1, 2 }));
        QCOMPARE(DevTasksTab::help(state).title, u"Work source"_s);
    }

    // 90 newer open tasks filled the loaded items: the bugs, the blocked and the done items behind them still show in
    // their lanes and figures, where they read 0 and "No items.", their kinds and statuses compared exactly.
    void lanesAndFiguresReadPastTheLoadedItems()
    {
        DevWorkspaceFixture f;
        const DevWorkspaceState& state = f.refreshedWith(
            u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 90) "
            "INSERT INTO work_item(id, context_id, module, kind, title, status, priority, updated_at) SELECT "
            "'new' || i, 'ctx:dev:app', 'dev', 'task', 'T', 'open', 'high', '2026-03-01T00:00:00Z' FROM n;"
            "INSERT INTO work_item(id, context_id, module, kind, title, status, priority, summary, source, updated_at) "
            "VALUES ('bug', 'ctx:dev:app', 'dev', 'bug', 'B', 'blocked', 'low', '', '', '2020-01-05'),"
            "('Done', 'ctx:dev:app', 'dev', 'bug', 'B', 'Done', 'low', '', 'Terminal capture', '2020-01-04'),"
            "('Bug', 'ctx:dev:app', 'dev', 'Bug', 'B', 'open', 'low', '', 'browser+terminal', '2020-01-03'),"
            "('Blocked', 'ctx:dev:app', 'dev', 'task', 'B', 'Blocked', 'low', '', '', '2020-01-02'),"
            "('shipped', 'ctx:dev:app', 'dev', 'task', 'S', 'done', 'low', '', '', '2020-01-01'),"
            "('unblocks', 'ctx:dev:app', 'dev', 'task', 'S', 'done', 'high', 'Unblocks the release', '', '2019');"_s);
        QCOMPARE(state.devWorkItems.size(), DevWorkspaceReader::workItemsLimit);
        QCOMPARE(tileValues(DevTasksTab::tiles(state)), (QStringList { u"94"_s, u"2"_s, u"2"_s, u"3"_s }));
        QCOMPARE(laneIds(state.devBugs), (QStringList { u"bug"_s, u"Done"_s }));
        QCOMPARE(DevSelections::activeBugCount(state), 2);
        QCOMPARE(state.devCounts.lanes, (QList<int> { 91, 0, 1, 2 }));
        QCOMPARE(laneIds(state.devLaneItems[1]), QStringList());
        QCOMPARE(laneIds(state.devLaneItems[2]), QStringList { u"bug"_s });
        QCOMPARE(laneIds(state.devLaneItems[3]), (QStringList { u"unblocks"_s, u"shipped"_s }));
    }

    void quickTaskAndBugWriteTheirRows()
    {
        DevWorkspaceFixture f;
        f.select();
        QVERIFY(DevTasksTab(f.controller).createQuickTask().ok());
        QVERIFY(DevTasksTab(f.controller).createQuickBug().ok());
        QCOMPARE(
            f.scalar(u"SELECT group_concat(kind || '|' || title || '|' || status || '|' || priority || '|' || owner "
                     "|| '|' || source || '|' || summary || '|' || context_id || '|' || module || '|' || due_at || "
                     "'|' || metadata_json || '|' || (session_id IS NULL) || '|' || (created_at = updated_at) || "
                     "'|' || substr(id, 1, 11), ';') FROM (SELECT * FROM work_item ORDER BY kind DESC);"_s),
            u"task|Define next development task|open|normal|Remy|planning|Created from DEV task board.|"
            "ctx:dev:app|dev||{}|1|1|item:swift:;"
            "bug|Investigate reported bug|open|high|unassigned|qa|Created manually from DEV task board.|"
            "ctx:dev:app|dev||{}|1|1|item:swift:"_s);
        QVERIFY(f.scalar(u"SELECT updated_at FROM work_context;"_s) != u"2020-01-01T00:00:00Z"_s);
    }

    void quickTaskTwiceWritesTwoRowsAndCarriesTheAreaLabel()
    {
        DevWorkspaceFixture f(false, WorkConsoleContext::jex());
        f.select();
        QVERIFY(DevTasksTab(f.controller).createQuickTask().ok());
        QVERIFY(DevTasksTab(f.controller).createQuickTask().ok());
        QCOMPARE(f.scalar(u"SELECT count(DISTINCT id) || '|' || max(summary) FROM work_item;"_s),
                 u"2|Created from Jex task board."_s);
    }

    void quickItemsWithoutProjectContextOrTable()
    {
        DevWorkspaceFixture f;
        // No project: nothing.
        QVERIFY(DevTasksTab(f.controller).createQuickBug().ok());
        QCOMPARE(f.scalar(u"SELECT count(*) FROM work_item;"_s), u"0"_s);
        // No work context: a NULL context, not an empty text.
        f.select(u"p1"_s, std::nullopt);
        QVERIFY(DevTasksTab(f.controller).createQuickBug().ok());
        QCOMPARE(f.scalar(u"SELECT count(*) FROM work_item WHERE context_id IS NULL;"_s), u"1"_s);
        // No table: nothing written, nothing said.
        f.t.engineExec(u"DROP TABLE work_item;"_s);
        QVERIFY(DevTasksTab(f.controller).createQuickTask().ok());
    }

    void failedInsertIsReported()
    {
        DevWorkspaceFixture f;
        f.select();
        f.t.engineExec(
            u"CREATE TRIGGER refuse BEFORE INSERT ON work_item BEGIN SELECT RAISE(ABORT, 'refused'); END;"_s);
        const Result<void> result = DevTasksTab(f.controller).createQuickTask();
        QVERIFY(!result.ok());
        QVERIFY(result.error().contains(u"refused"_s));
    }

    // The project's context and the item are one press: under another program's write lock neither is written and
    // the failure says the database is busy; once the lock is free both are.
    void quickTaskUnderAHeldLockWritesNeitherContextNorItem()
    {
        DevWorkspaceFixture f;
        f.select();
        f.t.db().setBusyTimeout(100);
        f.t.engineExec(u"DELETE FROM work_context;"_s);
        const QString stored = u"SELECT (SELECT count(*) FROM work_context) || '|' || (SELECT count(*) FROM "
                               "work_item);"_s;
        QVERIFY(f.t.engineExec(u"BEGIN IMMEDIATE;"_s));
        const Result<void> refused = DevTasksTab(f.controller).createQuickTask();
        QVERIFY(f.t.engineExec(u"COMMIT;"_s));
        QCOMPARE(refused.error(),
                 u"Creating the work item failed: the database is busy (another program is writing)"_s);
        QCOMPARE(f.scalar(stored), u"0|0"_s);

        QVERIFY(DevTasksTab(f.controller).createQuickTask().ok());
        QCOMPARE(f.scalar(stored), u"1|1"_s);
    }

    void writtenTaskShowsAfterTheRefresh()
    {
        DevWorkspaceFixture f(true);
        f.storeApp();
        QSignalSpy rows(&f.controller, &DevWorkspaceController::devRowsChanged);
        f.controller.refresh(false);
        QTRY_VERIFY(rows.count() >= 1);
        QVERIFY(DevTasksTab(f.controller).createQuickTask().ok());
        QTRY_COMPARE(f.controller.state().devWorkItems.size(), 1);
        QCOMPARE(f.controller.state().devLaneItems.first().size(), 1);
    }
};

PAVONET_TEST_CLASS(TestDevTasksTab)
#include "TestDevTasksTab.moc"
