#include "hub/FlowsScreen.h"

#include "TestRegistry.h"
#include "db/LocalDB.h"
#include "doubles/TempDatabase.h"

#include <QtTest>

namespace {
using namespace Qt::StringLiterals;

void addItem(LocalDB& db, const QString& id, const QString& kind, const QString& title, const QString& summary,
             const QString& status = u"open"_s, const QString& priority = u"normal"_s,
             const QString& updatedAt = u"2026-01-01T00:00:00Z"_s, const QString& module = u"jex"_s)
{
    QVERIFY(db.run(u"INSERT INTO work_item(id, module, kind, title, status, priority, owner, source, summary, "
                   "updated_at) VALUES(?,?,?,?,?,?,'Remy','test',?,?);"_s,
                   { id, module, kind, title, status, priority, summary, updatedAt }));
}

void addContext(LocalDB& db, const QString& id, const QString& updatedAt)
{
    QVERIFY(db.run(u"INSERT INTO work_context(id, module, kind, slug, title, status, updated_at) "
                   "VALUES(?,'jex','flow',?,?,'open',?);"_s,
                   { id, id, id, updatedAt }));
}

QStringList titles(const QList<JexListRow>& rows)
{
    QStringList list;
    for (const JexListRow& row : rows)
        list << row.title;
    return list;
}
} // namespace

class TestFlowsScreen final : public QObject
{
    Q_OBJECT

private slots:
    void flowItemsAreFoundBySubstringOfKindTitleOrSummary()
    {
        TempDatabase temp;
        LocalDB& db = temp.db();
        addItem(db, u"a"_s, u"ticket"_s, u"Fix asynchronous reload"_s, QString(), u"open"_s, u"normal"_s,
                u"2026-01-05T00:00:00Z"_s);
        // Only the status mentions it.
        addItem(db, u"b"_s, u"task"_s, u"Write docs"_s, QString(), u"workflow"_s);
        addItem(db, u"c"_s, u"review"_s, u"Nightly"_s, u"Ingest call notes"_s, u"Done"_s, u"normal"_s,
                u"2026-01-04T00:00:00Z"_s);
        addItem(db, u"d"_s, u"flow-review"_s, u"Done flow"_s, QString(), u"done"_s, u"normal"_s,
                u"2026-01-03T00:00:00Z"_s);
        addItem(db, u"e"_s, u"flow"_s, u"Other module"_s, QString(), u"open"_s, u"normal"_s, u"2026-01-01T00:00:00Z"_s,
                u"ops"_s);
        // Only the owner mentions it.
        QVERIFY(db.run(u"INSERT INTO work_item(id, module, kind, title, status, priority, owner, summary, updated_at) "
                       "VALUES('f', 'jex', 'task', 'Plan', 'open', 'normal', 'Workflow desk', '', "
                       "'2026-01-06T00:00:00Z');"_s));
        FlowsScreen screen(db, temp.path(), nullptr);
        QTRY_VERIFY(screen.loaded());
        QCOMPARE(titles(screen.lists().first().rows),
                 (QStringList { u"Fix asynchronous reload"_s, u"Nightly"_s, u"Done flow"_s }));
        const QList<JexFigure> figures = screen.figures();
        QCOMPARE(figures.at(1).value, u"3"_s);
        QCOMPARE(figures.at(2).value, u"2"_s); // "Done" with a capital D is still open
        QCOMPARE(screen.header().count, u"3 local work items"_s);
    }

    // Another program wrote newer work of other kinds, as many as the list holds and more: the flow items behind it
    // are listed and counted all the same.
    void flowItemsBehindNewerOtherWorkAreListed_data()
    {
        QTest::addColumn<int>("others");
        QTest::newRow("one short of the limit") << 199;
        QTest::newRow("past the limit") << 300;
    }

    void flowItemsBehindNewerOtherWorkAreListed()
    {
        QFETCH(int, others);
        TempDatabase temp;
        const QString rows = u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "_s;
        QVERIFY(temp.engineExec(
            rows.arg(others)
            + u"INSERT INTO work_item(id, module, kind, title, status, priority, owner, summary, updated_at) "
              "SELECT 'other' || i, 'jex', 'task', 'Hire ' || i, 'open', 'high', 'Remy', '', "
              "strftime('%Y-%m-%dT%H:%M:%SZ', 1800000000 - i * 60, 'unixepoch') FROM n;"_s));
        QVERIFY(temp.engineExec(
            rows.arg(5)
            + u"INSERT INTO work_item(id, module, kind, title, status, priority, owner, summary, updated_at) "
              "SELECT 'flow' || i, 'jex', 'task', 'Nightly sync ' || i, CASE i WHEN 1 THEN 'done' ELSE 'open' END, "
              "'high', 'Remy', '', strftime('%Y-%m-%dT%H:%M:%SZ', 1700000000 - i * 60, 'unixepoch') FROM n;"_s));
        FlowsScreen screen(temp.db(), temp.path(), nullptr);
        QTRY_VERIFY(screen.loaded());
        QCOMPARE(titles(screen.lists().first().rows),
                 (QStringList { u"Nightly sync 1"_s, u"Nightly sync 2"_s, u"Nightly sync 3"_s, u"Nightly sync 4"_s,
                                u"Nightly sync 5"_s }));
        QCOMPARE(screen.header().count, u"5 local work items"_s);
        QCOMPARE(screen.figures().at(1).value, u"5"_s);
        QCOMPARE(screen.figures().at(2).value, u"4"_s);
    }

    // The figures and the header count every flow item, "Open" every one not done: 250 newer done ones filled the list
    // and left "Open" at 0 over the open ones behind them. A search finds and counts the flow items past the list's
    // first 200 as well, where it said "0+" over the waiting ones and missed "Finished flow 240" to 249.
    void figuresCountPastTheList()
    {
        TempDatabase temp;
        const QString rows = u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "_s;
        QVERIFY(temp.engineExec(
            rows.arg(250)
            + u"INSERT INTO work_item(id, module, kind, title, status, priority, owner, summary, updated_at) "
              "SELECT 'done' || i, 'jex', 'flow', 'Finished flow ' || i, 'done', 'high', 'Remy', '', "
              "strftime('%Y-%m-%dT%H:%M:%SZ', 1800000000 - i * 60, 'unixepoch') FROM n;"_s
            + rows.arg(3)
            + u"INSERT INTO work_item(id, module, kind, title, status, priority, owner, summary, updated_at) "
              "SELECT 'open' || i, 'jex', 'flow', 'Waiting flow ' || i, 'open', 'high', 'Remy', '', "
              "strftime('%Y-%m-%dT%H:%M:%SZ', 1700000000 - i * 60, 'unixepoch') FROM n;"_s));
        FlowsScreen screen(temp.db(), temp.path(), nullptr);
        QTRY_VERIFY(screen.loaded());
        QCOMPARE(screen.lists().first().rows.size(), 200);
        QCOMPARE(screen.figures().at(1).value, u"253"_s);
        QCOMPARE(screen.figures().at(2).value, u"3"_s);
        QCOMPARE(screen.header().count, u"253 local work items"_s);
        screen.setSearch(u"waiting"_s);
        QTRY_COMPARE(screen.header().count, u"3 local work items"_s);
        QCOMPARE(titles(screen.lists().first().rows),
                 (QStringList { u"Waiting flow 1"_s, u"Waiting flow 2"_s, u"Waiting flow 3"_s }));
        screen.setSearch(u"finished flow 24"_s);
        QTRY_COMPARE(screen.header().count, u"11 local work items"_s);
        QCOMPARE(screen.lists().first().rows.size(), 11);
        QCOMPARE(screen.lists().first().rows.constLast().title, u"Finished flow 249"_s);
        // The figures do not follow the search.
        QCOMPARE(screen.figures().at(1).value, u"253"_s);
        QCOMPARE(screen.figures().at(2).value, u"3"_s);
    }

    void searchFindsFlowItemsInTheirFields_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<QString>("emptyText");
        QTest::newRow("trimmed, any case") << u"  FLOW "_s << QStringList { u"Sync flow"_s } << QString();
        QTest::newRow("owner") << u"rem"_s << QStringList { u"Sync flow"_s, u"Automate intake"_s } << QString();
        QTest::newRow("only spaces") << u"   "_s << QStringList { u"Sync flow"_s, u"Automate intake"_s } << QString();
        QTest::newRow("no match") << u"zzz"_s << QStringList() << u"No Jex flow work items match this search."_s;
    }

    void searchFindsFlowItemsInTheirFields()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, found);
        QFETCH(QString, emptyText);
        TempDatabase temp;
        addItem(temp.db(), u"a"_s, u"task"_s, u"Sync flow"_s, QString(), u"open"_s, u"normal"_s,
                u"2026-01-02T00:00:00Z"_s);
        addItem(temp.db(), u"b"_s, u"task"_s, u"Automate intake"_s, QString());
        FlowsScreen screen(temp.db(), temp.path(), nullptr);
        QTRY_VERIFY(screen.loaded());
        QSignalSpy read(&screen, &FlowsScreen::changed);
        screen.setSearch(search);
        // What was typed stays as typed while the read runs.
        QCOMPARE(screen.search(), search);
        QVERIFY(read.wait(TestWait::timeoutMs));
        QCOMPARE(titles(screen.lists().first().rows), found);
        if (!emptyText.isEmpty())
            QCOMPARE(screen.lists().first().emptyText, emptyText);
        // The figures do not follow the search.
        QCOMPARE(screen.figures().at(1).value, u"2"_s);
    }

    void createReviewGoesToTheLatestContextAndStampsIt()
    {
        TempDatabase temp;
        LocalDB& db = temp.db();
        addContext(db, u"old"_s, u"2026-01-01T00:00:00Z"_s);
        addContext(db, u"new"_s, u"2026-02-01T00:00:00Z"_s);
        FlowsScreen screen(db, temp.path(), nullptr);
        QTRY_VERIFY(screen.loaded());
        screen.create();
        screen.create();
        QCOMPARE(screen.refreshToken(), 2);
        QCOMPARE(db.scalar(u"SELECT COUNT(DISTINCT id) FROM work_item WHERE title='Review Jex automation flow' "
                           "AND context_id='new' AND id LIKE 'item:swift:%' AND session_id IS NULL AND due_at='' "
                           "AND created_at=updated_at;"_s),
                 std::optional(u"2"_s));
        const QString stamped = *db.scalar(u"SELECT updated_at FROM work_context WHERE id='new';"_s);
        QCOMPARE(db.scalar(u"SELECT MAX(created_at) FROM work_item;"_s), std::optional(stamped));
        QCOMPARE(db.scalar(u"SELECT updated_at FROM work_context WHERE id='old';"_s),
                 std::optional(u"2026-01-01T00:00:00Z"_s));
        QTRY_COMPARE(screen.lists().first().rows.size(), 2);
        QCOMPARE(screen.figures().first().value, u"2"_s);
        QVERIFY(screen.errorText().isEmpty());
    }

    void missingTablesShowEmptyAndWriteNothing()
    {
        TempDatabase temp;
        QVERIFY(temp.db().exec(u"DROP TABLE work_item; DROP TABLE work_context;"_s));
        FlowsScreen screen(temp.db(), temp.path(), nullptr);
        QTRY_VERIFY(screen.loaded());
        QCOMPARE(screen.lists().first().emptyText,
                 u"No Jex flow work items yet - appears when local work_item rows mention flow, automation, "
                 "workflow, trigger, sync, or ingest."_s);
        QSignalSpy reread(&screen, &FlowsScreen::changed);
        screen.create();
        QCOMPARE(screen.refreshToken(), 1);
        QVERIFY(screen.errorText().isEmpty());
        // The read the create started ends before the folder goes: one left running would open the file while it is
        // being deleted, and end only as the test program exits.
        QTRY_VERIFY(!reread.isEmpty());
        QCOMPARE(screen.figures().first().value, u"0"_s);
    }
};

PAVONET_TEST_CLASS(TestFlowsScreen)
#include "TestFlowsScreen.moc"
