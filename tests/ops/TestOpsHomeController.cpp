#include "TestRegistry.h"

#include "doubles/ManualScheduler.h"
#include "doubles/TempDatabase.h"
#include "ui/EmptyState.h"
#include "ui/MessageBar.h"
#include "ui/QorvTheme.h"
#include "work/console/WorkConsoleController.h"
#include "work/kit/WorkText.h"
#include "work/ops/OpsHomeController.h"
#include "work/ops/OpsHomeScreen.h"

#include <QAbstractButton>
#include <QPointer>

#include <QSignalSpy>
#include <QtTest>

namespace TestOpsHomeControllerFile {
namespace {
using namespace Qt::StringLiterals;

struct Fixture
{
    TempDatabase t;
    ManualScheduler scheduler;
    std::unique_ptr<OpsHomeController> home;

    Fixture()
    {
        t.db().setClock([] { return qint64(1'700'000'000'000); });
    }

    OpsHomeController& open()
    {
        home = std::make_unique<OpsHomeController>(t.db(), t.path(), nullptr, &scheduler);
        settle();
        return *home;
    }
    void reload()
    {
        home->refresh();
        settle();
    }
    // Waits until the reads asked for so far have arrived.
    void settle() { QTRY_VERIFY_WITH_TIMEOUT(!home->reading(), TestWait::timeoutMs); }
    void addContext(const QString& id, const QString& title, const QString& updatedAt, const QString& slug = {})
    {
        t.engineExec(u"INSERT INTO work_context(id, module, kind, slug, title, status, created_at, updated_at) "
                     "VALUES('%1', 'ops', 'ops', '%4', '%2', 'active', '%3', '%3');"_s.arg(id, title, updatedAt,
                                                                                           slug.isEmpty() ? id : slug));
    }
    void addItem(const QString& id, const QString& contextId, const QString& status,
                 const QString& priority = u"normal"_s)
    {
        t.engineExec(u"INSERT INTO work_item(id, context_id, module, kind, title, status, priority, updated_at) "
                     "VALUES('%1', %2, 'ops', 'task', 'Item %1', '%3', '%4', '2024-01-01T00:00:00Z');"_s.arg(
                         id, contextId.isEmpty() ? u"NULL"_s : u"'"_s + contextId + u"'"_s, status, priority));
    }
    void addDecision(const QString& id, const QString& status)
    {
        t.engineExec(u"INSERT INTO work_decision(id, module, title, status, proposal, rationale, risk, decided_by, "
                     "created_at, updated_at) VALUES('%1', 'ops', 'Decide %1', '%2', '', '', '', '', "
                     "'2024-01-01T00:00:00Z', '2024-01-01T00:00:00Z');"_s.arg(id, status));
    }
    QString scalar(const QString& sql) { return t.engineScalar(sql).value_or(u"<none>"_s); }
};
} // namespace

class TestOpsHomeController final : public QObject
{
    Q_OBJECT

private slots:
    void needsDecisionListsOnlyExactlyProposedDecisionsAndOpenAsks()
    {
        Fixture f;
        for (int i = 0; i < 12; ++i)
            f.addDecision(u"dec:%1"_s.arg(i), u"proposed"_s);
        f.addDecision(u"dec:case"_s, u"Proposed"_s);
        f.addDecision(u"dec:blank"_s, u" proposed"_s);
        for (int i = 0; i < 3; ++i)
            f.t.engineExec(u"INSERT INTO ask(id, ts, question, urgency, status) "
                           "VALUES('ask:%1', '2024-01-01T00:00:00Z', 'Q%1', 'normal', 'open');"_s.arg(i));
        OpsHomeController& home = f.open();
        QCOMPARE(home.snapshot().pendingDecisions.size(), 12);
        QCOMPARE(home.needsDecisionCount(), 15);
    }

    void countsGoPastTheLimitsOfTheLists()
    {
        Fixture f;
        const auto many = [&f](int count, const QString& insert) {
            f.t.engineExec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "_s.arg(count)
                           + insert);
        };
        many(OpsHomeController::askLimit + 50,
             u"INSERT INTO ask(id, ts, question, urgency, status) "
             "SELECT 'ask:' || i, '2024-01-01T00:00:00Z', 'Q', 'normal', 'open' FROM n;"_s);
        many(OpsHomeController::decisionLimit + 20,
             u"INSERT INTO work_decision(id, module, title, status, proposal, rationale, risk, decided_by, "
             "created_at, updated_at) SELECT 'dec:' || i, 'ops', 'D', 'proposed', '', '', '', '', "
             "'2024-01-01T00:00:00Z', '2024-01-01T00:00:00Z' FROM n;"_s);
        many(OpsHomeController::itemLimit + 10,
             u"INSERT INTO work_item(id, module, kind, title, status, priority, updated_at) "
             "SELECT 'item:' || i, 'ops', 'task', 'I', 'open', 'normal', '2024-01-01T00:00:00Z' FROM n;"_s);
        f.addItem(u"item:closed"_s, QString(), u"Done"_s);
        f.addItem(u"item:other"_s, QString(), u"open"_s);
        f.t.engineExec(u"UPDATE work_item SET module='dev' WHERE id='item:other';"_s);

        OpsHomeController& home = f.open();
        QCOMPARE(home.snapshot().openAsks.size(), OpsHomeController::askLimit);
        QCOMPARE(home.needsDecisionCount(), OpsHomeController::askLimit + 50 + OpsHomeController::decisionLimit + 20);
        QCOMPARE(home.snapshot().openItemTotal, OpsHomeController::itemLimit + 10);
    }

    // Rows of other statuses ranked above the ones counted never take their places under the lists' limits: the
    // cards list what they count, and each decision offers its Approve.
    void listsHoldWhatTheirCountsCountBehindManySettledRows()
    {
        Fixture f;
        f.t.engineExec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 250) "
                       "INSERT INTO work_decision(id, module, title, status, proposal, rationale, risk, decided_by, "
                       "created_at, updated_at) SELECT 'dec:a' || i, 'ops', 'Paid', 'approved', '', '', 'money', "
                       "'Remy', '2024-02-01T00:00:00Z', '2024-02-01T00:00:00Z' FROM n;"
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                       "INSERT INTO work_item(id, module, kind, title, status, priority, updated_at) "
                       "SELECT 'item:d' || i, 'ops', 'task', 'Done', 'done', 'high', '2024-02-01T00:00:00Z' FROM n;"_s);
        QStringList decisions;
        QStringList items;
        for (int i = 1; i <= 5; ++i) {
            decisions << u"dec:p%1"_s.arg(i);
            items << u"item:o%1"_s.arg(i);
            f.addDecision(decisions.last(), u"proposed"_s);
            f.addItem(items.last(), QString(), u"open"_s);
        }
        f.t.engineExec(u"UPDATE work_decision SET risk='normal' WHERE status='proposed';"_s);
        auto* home = new OpsHomeController(f.t.db(), f.t.path(), nullptr, &f.scheduler);
        OpsHomeScreen screen(home, QorvTheme::primary());
        QTRY_VERIFY_WITH_TIMEOUT(home->loaded() && !home->reading(), TestWait::timeoutMs);

        QCOMPARE(home->needsDecisionCount(), 5);
        QCOMPARE(home->snapshot().pendingDecisions.size(), 5);
        QCOMPARE(home->snapshot().openItemTotal, 5);
        QCOMPARE(home->snapshot().openItems.size(), 5);
        const auto labelled = [&](const QString& text) {
            const QList<WorkText*> labels = screen.findChildren<WorkText*>();
            return int(
                std::count_if(labels.cbegin(), labels.cend(), [&](WorkText* label) { return label->text() == text; }));
        };
        QCOMPARE(labelled(u"5 open"_s), 2);
        for (EmptyState* empty : screen.findChildren<EmptyState*>()) {
            if (empty->title() == u"No decisions yet"_s || empty->title() == u"No active ops work"_s)
                QVERIFY(!empty->isVisibleTo(&screen));
        }
        for (const QString& id : std::as_const(decisions)) {
            QWidget* row = screen.findChild<QWidget*>(id);
            QVERIFY2(row, qPrintable(id));
            const QList<QAbstractButton*> buttons = row->findChildren<QAbstractButton*>();
            QVERIFY(std::any_of(buttons.cbegin(), buttons.cend(),
                                [](QAbstractButton* button) { return button->text() == u"Approve"_s; }));
        }
        for (const QString& id : std::as_const(items))
            QVERIFY2(screen.findChild<QWidget*>(id), qPrintable(id));
    }

    void approvingWritesTheDecisionAndItLeavesTheList()
    {
        Fixture f;
        f.addDecision(u"dec:a"_s, u"proposed"_s);
        OpsHomeController& home = f.open();
        QSignalSpy read(&home, &OpsHomeController::snapshotChanged);
        home.decide(home.snapshot().pendingDecisions.first(), true);
        QCOMPARE(home.refreshToken(), 1);
        QVERIFY(read.wait(TestWait::timeoutMs));
        QCOMPARE(home.snapshot().pendingDecisions.size(), 0);
        QCOMPARE(f.scalar(u"SELECT status || '/' || decided_by FROM work_decision WHERE id='dec:a';"_s),
                 u"approved/Remy"_s);
    }

    // Rows stay on screen until the next read: a verdict another connection gave meanwhile is never overturned, a
    // second click writes nothing, and a row deleted elsewhere says so. Each press reads again, so the stale row and
    // its count go.
    void staleRowsAreReadAgainAndExplained()
    {
        Fixture f;
        f.addDecision(u"dec:a"_s, u"proposed"_s);
        f.addDecision(u"dec:b"_s, u"proposed"_s);
        f.addItem(u"i1"_s, {}, u"open"_s);
        OpsHomeController& home = f.open();
        QCOMPARE(home.needsDecisionCount(), 2);
        const WorkDecisionRecord a = home.snapshot().pendingDecisions.value(0);
        const WorkDecisionRecord b = home.snapshot().pendingDecisions.value(1);
        const WorkItemRecord item = home.snapshot().openItems.first();
        QSignalSpy told(&home, &OpsHomeController::errorOccurred);

        f.t.engineExec(u"UPDATE work_decision SET status='rejected', decided_by='Kim' WHERE id='%1';"_s.arg(a.id));
        home.decide(a, true);
        QCOMPARE(f.scalar(u"SELECT status || '/' || decided_by FROM work_decision WHERE id='%1';"_s.arg(a.id)),
                 u"rejected/Kim"_s);
        QCOMPARE(told.takeFirst().first().toString(),
                 u"Nothing was changed: the decision \u201C%1\u201D had already changed since it was shown; the "
                 u"list now shows it as stored."_s.arg(a.title));

        f.t.engineExec(u"DELETE FROM work_decision WHERE id='%1';"_s.arg(b.id));
        home.decide(b, false);
        QCOMPARE(told.takeFirst().first().toString(),
                 u"Nothing was changed: the decision \u201C%1\u201D is no longer stored."_s.arg(b.title));

        home.advance(item);
        home.advance(item);
        QCOMPARE(f.scalar(u"SELECT status FROM work_item WHERE id='i1';"_s), u"in_progress"_s);
        QCOMPARE(told.size(), 1);
        QCOMPARE(home.refreshToken(), 4);
        f.settle();
        QCOMPARE(home.needsDecisionCount(), 0);
        QCOMPARE(home.snapshot().openItems.first().status, u"in_progress"_s);
    }

    // Under another program's write lock Approve changes nothing and the page says the database is busy; the next
    // Approve that is stored takes the message away.
    void approveUnderAHeldLockSaysBusyUntilOneIsStored()
    {
        Fixture f;
        f.t.db().setBusyTimeout(100);
        f.addDecision(u"dec:a"_s, u"proposed"_s);
        // The screen owns its controller.
        auto* home = new OpsHomeController(f.t.db(), f.t.path(), nullptr, &f.scheduler);
        OpsHomeScreen screen(home, QorvTheme::primary());
        QTRY_VERIFY_WITH_TIMEOUT(home->loaded() && !home->reading(), 30000);
        auto* bar = screen.findChild<MessageBar*>();
        QVERIFY(bar);
        const WorkDecisionRecord a = home->snapshot().pendingDecisions.first();

        QVERIFY(f.t.engineExec(u"BEGIN IMMEDIATE;"_s));
        home->decide(a, true);
        QVERIFY(f.t.engineExec(u"COMMIT;"_s));
        QCOMPARE(bar->text(),
                 u"Nothing was changed: Deciding the decision failed: the database is busy (another "
                 "program is writing)"_s);
        QCOMPARE(f.scalar(u"SELECT status FROM work_decision;"_s), u"proposed"_s);

        home->decide(a, true);
        QCOMPARE(f.scalar(u"SELECT status FROM work_decision;"_s), u"approved"_s);
        QCOMPARE(bar->text(), QString());
    }

    // Agents write beside the screen: it reads again on the console's interval, and a read that finds the same rows
    // does not redraw them.
    void rowsWrittenElsewhereArriveWithTheNextTick()
    {
        Fixture f;
        OpsHomeController& home = f.open();
        QSignalSpy changed(&home, &OpsHomeController::snapshotChanged);
        f.scheduler.advance(WorkConsoleController::refreshIntervalMs);
        f.settle();
        QCOMPARE(changed.size(), 0);
        f.addDecision(u"dec:new"_s, u"proposed"_s);
        f.scheduler.advance(WorkConsoleController::refreshIntervalMs);
        f.settle();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(home.needsDecisionCount(), 1);
    }

    void screenRedrawsOnlyTheRowsWhoseRecordsChanged()
    {
        Fixture f;
        f.addDecision(u"dec:a"_s, u"proposed"_s);
        f.addDecision(u"dec:b"_s, u"proposed"_s);
        f.addContext(u"ctx:ops:p"_s, u"Payroll"_s, u"2024-01-01T00:00:00Z"_s);
        f.addItem(u"i1"_s, u"ctx:ops:p"_s, u"open"_s);
        f.addItem(u"i2"_s, u"ctx:ops:p"_s, u"open"_s);
        auto* home = new OpsHomeController(f.t.db(), f.t.path(), nullptr, &f.scheduler);
        OpsHomeScreen screen(home, QorvTheme::primary());
        const auto settle = [&] { QTRY_VERIFY_WITH_TIMEOUT(home->loaded() && !home->reading(), TestWait::timeoutMs); };
        settle();
        // A row's button stands for its drawing: a row drawn again has new buttons.
        const auto buttonOf = [&](const QString& row) -> QAbstractButton* {
            QWidget* widget = screen.findChild<QWidget*>(row);
            return widget ? widget->findChild<QAbstractButton*>() : nullptr;
        };
        const QStringList names { u"dec:a"_s, u"dec:b"_s, u"i1"_s, u"i2"_s };
        const auto shown = [&] {
            QList<QPointer<QObject>> buttons;
            for (const QString& name : names)
                buttons << QPointer<QObject>(buttonOf(name));
            buttons << QPointer<QObject>(screen.findChild<QWidget*>(u"group:ctx:ops:p"_s));
            return buttons;
        };
        const QList<QPointer<QObject>> first = shown();
        QVERIFY(!first.contains(nullptr));

        f.scheduler.advance(WorkConsoleController::refreshIntervalMs);
        settle();
        QCOMPARE(shown(), first);

        f.t.engineExec(u"UPDATE work_decision SET title='Decide again' WHERE id='dec:b';"
                       "UPDATE work_item SET status='doing' WHERE id='i2';"_s);
        f.addItem(u"i3"_s, u"ctx:ops:p"_s, u"open"_s);
        f.scheduler.advance(WorkConsoleController::refreshIntervalMs);
        settle();
        // The old drawings go on the next turns of the loop.
        QTRY_VERIFY(!first.at(1) && !first.at(3));
        const QList<QPointer<QObject>> after = shown();
        QCOMPARE(after.at(0), first.at(0));
        QVERIFY(after.at(1) && after.at(3));
        QCOMPARE(after.at(2), first.at(2));
        QCOMPARE(after.at(4), first.at(4));
        QVERIFY(buttonOf(u"i3"_s));
    }

    void activeWorkGroupsByProcessTitleWithNoProcessLast()
    {
        Fixture f;
        f.addContext(u"ctx:ops:vendors"_s, u"Vendors"_s, u"2024-01-02T00:00:00Z"_s);
        f.addContext(u"ctx:ops:audit"_s, u"Audit"_s, u"2024-01-01T00:00:00Z"_s);
        f.addItem(u"i1"_s, u"ctx:ops:vendors"_s, u"open"_s);
        f.addItem(u"i2"_s, {}, u"todo"_s);
        f.addItem(u"i3"_s, u"ctx:ops:audit"_s, u"review"_s);
        f.addItem(u"i4"_s, u"ctx:gone"_s, u"open"_s);
        f.addItem(u"i5"_s, {}, u"Completed"_s);
        f.addItem(u"i6"_s, {}, u"CANCELED"_s);
        // A context without a title goes by its slug.
        f.addContext(u"ctx:ops:untitled"_s, {}, u"2024-01-03T00:00:00Z"_s, u"untitled-slug"_s);
        f.addItem(u"i7"_s, u"ctx:ops:untitled"_s, u"open"_s);
        OpsHomeController& home = f.open();
        QStringList titles;
        for (const OpsHomeController::WorkGroup& group : home.workGroups())
            titles << group.title;
        QCOMPARE(titles,
                 (QStringList { u"Audit"_s, u"Unknown process"_s, u"Vendors"_s, u"untitled-slug"_s, u"No process"_s }));
        QCOMPARE(home.snapshot().openItems.size(), 5);
    }

    void advancingWalksTheLadderUntilTheItemLeaves()
    {
        Fixture f;
        f.addItem(u"i1"_s, {}, u"open"_s);
        OpsHomeController& home = f.open();
        for (const QString& expected : { u"in_progress"_s, u"review"_s, u"done"_s }) {
            home.advance(home.snapshot().openItems.first());
            QCOMPARE(f.scalar(u"SELECT status FROM work_item WHERE id='i1';"_s), expected);
            f.reload();
        }
        QVERIFY(home.snapshot().openItems.isEmpty());
        QCOMPARE(home.refreshToken(), 3);
    }

    void processIsStoredAndATakenSlugIsRefused()
    {
        Fixture f;
        OpsHomeController& home = f.open();
        home.beginCreate(OpsHomeCreateFlow::Process);
        QCOMPARE(home.form().kind, u"ops"_s);
        home.form().title = u"  Vendor Renewal Q3!  "_s;
        home.form().summary = u"Renewals"_s;
        QVERIFY(home.saveCreate());
        QVERIFY(!home.createFlow());
        QCOMPARE(
            f.scalar(u"SELECT id || '|' || slug || '|' || title || '|' || subtitle || '|' || owner || '|' || "
                     "created_at FROM work_context;"_s),
            u"ctx:ops:vendor-renewal-q3|vendor-renewal-q3|Vendor Renewal Q3!|Renewals|Remy|2023-11-14T22:13:20Z"_s);
        f.t.engineExec(u"UPDATE work_context SET external_ref='crm:7', metadata_json='{\"k\":1}';"_s);

        // Another title with the same slug is another process: it would have replaced this one's kind, subtitle,
        // reference and metadata.
        f.t.db().setClock([] { return qint64(1'700'000'100'000); });
        home.beginCreate(OpsHomeCreateFlow::Process);
        home.form().title = u"vendor renewal q3"_s;
        home.form().kind = u"legal"_s;
        home.form().summary = u"Other"_s;
        QVERIFY(!home.saveCreate());
        QCOMPARE(home.createFlow(), OpsHomeCreateFlow::Process);
        QCOMPARE(home.form().error,
                 u"Saving the process failed: the slug \"vendor-renewal-q3\" belongs to the process "
                 "\"Vendor Renewal Q3!\""_s);
        QCOMPARE(home.refreshToken(), 1);
        QCOMPARE(f.scalar(u"SELECT count(*) || '|' || title || '|' || kind || '|' || subtitle || '|' || external_ref "
                          "|| '|' || metadata_json || '|' || updated_at FROM work_context;"_s),
                 u"1|Vendor Renewal Q3!|ops|Renewals|crm:7|{\"k\":1}|2023-11-14T22:13:20Z"_s);
    }

    void failedSavesKeepTheSheetWithTheirMessage_data()
    {
        QTest::addColumn<int>("flow");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("other"); // what a second connection does first
        QTest::addColumn<QString>("message");
        const QString busy = u" failed: the database is busy (another program is writing)"_s;
        QTest::newRow("process without title")
            << int(OpsHomeCreateFlow::Process) << u"  \n "_s << QString() << u"Title is required."_s;
        QTest::newRow("item without title")
            << int(OpsHomeCreateFlow::Item) << QString() << QString() << u"Title is required."_s;
        QTest::newRow("ask without question")
            << int(OpsHomeCreateFlow::Ask) << u" "_s << QString() << u"Question is required."_s;
        QTest::newRow("no work_context") << int(OpsHomeCreateFlow::Process) << u"P"_s << u"DROP TABLE work_context;"_s
                                         << u"Could not save work_context."_s;
        QTest::newRow("no work_item") << int(OpsHomeCreateFlow::Item) << u"I"_s << u"DROP TABLE work_item;"_s
                                      << u"Could not save work_item."_s;
        QTest::newRow("no ask") << int(OpsHomeCreateFlow::Ask) << u"Q"_s << u"DROP TABLE ask;"_s
                                << u"Could not save ask."_s;
        QTest::newRow("process under a held lock") << int(OpsHomeCreateFlow::Process) << u"P"_s << u"BEGIN IMMEDIATE;"_s
                                                   << u"Saving the work context"_s + busy;
        QTest::newRow("item under a held lock")
            << int(OpsHomeCreateFlow::Item) << u"I"_s << u"BEGIN IMMEDIATE;"_s << u"Creating the work item"_s + busy;
        QTest::newRow("ask under a held lock")
            << int(OpsHomeCreateFlow::Ask) << u"Q"_s << u"BEGIN IMMEDIATE;"_s << u"Saving the ask"_s + busy;
    }
    void failedSavesKeepTheSheetWithTheirMessage()
    {
        QFETCH(int, flow);
        QFETCH(QString, title);
        QFETCH(QString, other);
        QFETCH(QString, message);
        Fixture f;
        f.t.db().setBusyTimeout(100);
        OpsHomeController& home = f.open();
        if (!other.isEmpty())
            QVERIFY(f.t.engineExec(other));
        home.beginCreate(OpsHomeCreateFlow(flow));
        home.form().title = title;
        QVERIFY(!home.saveCreate());
        if (other.startsWith(u"BEGIN"_s))
            QVERIFY(f.t.engineExec(u"ROLLBACK;"_s));
        QCOMPARE(f.scalar(u"SELECT (SELECT count(*) FROM work_context) + (SELECT count(*) FROM work_item) + "
                          "(SELECT count(*) FROM ask);"_s)
                     .toInt(),
                 0);
        QCOMPARE(home.createFlow(), OpsHomeCreateFlow(flow));
        QCOMPARE(home.form().error, message);
        QCOMPARE(home.form().title, title);
        QCOMPARE(home.refreshToken(), 0);
        // Opening the flow again starts afresh.
        home.beginCreate(OpsHomeCreateFlow(flow));
        QCOMPARE(home.form().error, std::nullopt);
        QCOMPARE(home.form().title, QString());
    }

    void workItemIsStoredUnderTheChosenProcessAndTouchesIt()
    {
        Fixture f;
        f.addContext(u"ctx:ops:old"_s, u"Old"_s, u"2024-01-01T00:00:00Z"_s);
        f.addContext(u"ctx:ops:new"_s, u"New"_s, u"2024-02-01T00:00:00Z"_s);
        OpsHomeController& home = f.open();
        home.beginCreate(OpsHomeCreateFlow::Item);
        // The most recently updated process is chosen first.
        QCOMPARE(home.form().contextId, u"ctx:ops:new"_s);
        home.form().title = u" Pay invoice "_s;
        home.form().priority = u"high"_s;
        QVERIFY(home.saveCreate());
        QCOMPARE(f.scalar(u"SELECT context_id || '|' || kind || '|' || title || '|' || status || '|' || priority || "
                          "'|' || source || '|' || owner || '|' || (session_id IS NULL) || '|' || quote(due_at) || "
                          "'|' || metadata_json || '|' || (created_at = updated_at) FROM work_item;"_s),
                 u"ctx:ops:new|task|Pay invoice|open|high|ops-home|Remy|1|''|{}|1"_s);
        QVERIFY(f.scalar(u"SELECT id FROM work_item;"_s).startsWith(u"item:swift:"_s));
        QCOMPARE(f.scalar(u"SELECT updated_at FROM work_context WHERE id='ctx:ops:new';"_s),
                 f.scalar(u"SELECT created_at FROM work_item;"_s));

        home.beginCreate(OpsHomeCreateFlow::Item);
        home.form().contextId.clear();
        home.form().kind.clear();
        home.form().title = u"Loose"_s;
        QVERIFY(home.saveCreate());
        QCOMPARE(f.scalar(u"SELECT (context_id IS NULL) || kind || priority FROM work_item WHERE title='Loose';"_s),
                 u"1opsnormal"_s);
    }

    void itemIsSavedBehindMoreThanTwoHundredHigherRankedItems()
    {
        Fixture f;
        f.t.engineExec(u"WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i < 249) "
                       "INSERT INTO work_item(id, module, kind, title, status, priority, updated_at) "
                       "SELECT 'busy:' || i, 'ops', 'task', 'Busy', 'open', 'high', '2099-01-01T00:00:00Z' FROM n;"_s);
        OpsHomeController& home = f.open();
        home.beginCreate(OpsHomeCreateFlow::Item);
        home.form().title = u"Low one"_s;
        home.form().priority = u"low"_s;
        QVERIFY(home.saveCreate());
        QCOMPARE(f.scalar(u"SELECT count(*) FROM work_item WHERE title='Low one';"_s), u"1"_s);
    }

    void askTakesTheEditorTextAndTheProcessSlugsProject()
    {
        Fixture f;
        f.t.engineExec(u"INSERT INTO project(id, slug, name, status, updated_at) "
                       "VALUES('pj:1', 'vendors', 'Vendors', 'active', '2024-01-01T00:00:00Z');"_s);
        f.addContext(u"ctx:ops:vendors"_s, u"Vendors"_s, u"2024-02-01T00:00:00Z"_s, u"vendors"_s);
        f.addContext(u"ctx:ops:other"_s, u"Other"_s, u"2024-01-01T00:00:00Z"_s, u"other"_s);
        OpsHomeController& home = f.open();
        home.beginCreate(OpsHomeCreateFlow::Ask);
        home.form().summary = u"  Which vendor?  "_s;
        QVERIFY(home.saveCreate());
        QCOMPARE(f.scalar(u"SELECT question || '|' || project_id || '|' || urgency || '|' || (tab_id IS NULL) "
                          "FROM ask;"_s),
                 u"Which vendor?|pj:1|normal|1"_s);

        home.beginCreate(OpsHomeCreateFlow::Ask);
        home.form().contextId = u"ctx:ops:other"_s;
        home.form().title = u"Who signs?"_s;
        home.form().summary = u"not stored"_s;
        home.form().urgency = u"high"_s;
        QVERIFY(home.saveCreate());
        QCOMPARE(f.scalar(u"SELECT (project_id IS NULL) || urgency FROM ask WHERE question='Who signs?';"_s),
                 u"1high"_s);
        QCOMPARE(f.scalar(u"SELECT count(*) FROM ask WHERE question LIKE '%not stored%';"_s), u"0"_s);
    }

    void answerIsStoredTrimmedAndABlankOneKeepsTheSheet()
    {
        Fixture f;
        f.t.engineExec(u"INSERT INTO ask(id, ts, question, urgency, status) "
                       "VALUES('ask:1', '2024-01-01T00:00:00Z', 'Q', 'normal', 'open');"_s);
        OpsHomeController& home = f.open();
        const OpsAskRow ask = home.snapshot().openAsks.first();
        home.beginAnswer(ask);
        QCOMPARE(home.answerText(), QString());
        home.setAnswerText(u"  \n "_s);
        QVERIFY(!home.saveAnswer());
        QVERIFY(home.answeringAsk());
        home.setAnswerText(u"  Yes, go.  "_s);
        QVERIFY(home.saveAnswer());
        QVERIFY(!home.answeringAsk());
        QCOMPARE(home.answerText(), QString());
        QCOMPARE(f.scalar(u"SELECT status || '|' || answer || '|' || answered_by FROM ask;"_s),
                 u"answered|Yes, go.|Remy"_s);

        // An ask removed elsewhere while its sheet was open: the sheet keeps the text and says why.
        home.beginAnswer(ask);
        home.setAnswerText(u"Too late"_s);
        f.t.engineExec(u"DELETE FROM ask;"_s);
        QSignalSpy told(&home, &OpsHomeController::errorOccurred);
        QVERIFY(!home.saveAnswer());
        QVERIFY(home.answeringAsk());
        QCOMPARE(home.answerText(), u"Too late"_s);
        QCOMPARE(told.value(0).value(0).toString(), u"Saving the answer failed: the ask is no longer stored"_s);
    }
};

} // namespace TestOpsHomeControllerFile

using TestOpsHomeControllerFile::TestOpsHomeController;
PAVONET_TEST_CLASS(TestOpsHomeController)
#include "TestOpsHomeController.moc"
