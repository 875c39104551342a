#include "TestRegistry.h"

#include "doubles/TempDatabase.h"
#include "work/ops/OpsFinanceController.h"

#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

namespace TestOpsFinanceControllerFile {
namespace {
using namespace Qt::StringLiterals;

struct Fixture
{
    TempDatabase t;
    std::unique_ptr<OpsFinanceController> finance;

    OpsFinanceController& open()
    {
        finance = std::make_unique<OpsFinanceController>(t.db(), t.path());
        reload();
        return *finance;
    }
    void reload()
    {
        QSignalSpy read(finance.get(), &OpsFinanceController::snapshotChanged);
        QVERIFY(read.wait(TestWait::timeoutMs));
    }
    void addItem(const QString& id, const QString& title, const QString& status, const QString& priority,
                 const QString& source = u"agent"_s)
    {
        t.engineExec(u"INSERT INTO work_item(id, module, kind, title, status, priority, owner, source, summary, "
                     "updated_at) VALUES('%1', 'ops', 'task', '%2', '%3', '%4', 'Remy', '%5', '', "
                     "'2024-01-01T00:00:00Z');"_s.arg(id, title, status, priority, source));
    }
};

QStringList titlesOf(const QList<WorkItemRecord>& items)
{
    QStringList titles;
    for (const WorkItemRecord& item : items)
        titles << item.title;
    return titles;
}
} // namespace

class TestOpsFinanceController final : public QObject
{
    Q_OBJECT

private slots:
    void onlyRowsThatMentionMoneyAreShownAndSearched()
    {
        Fixture f;
        f.addItem(u"a"_s, u"Monthly INVOICE"_s, u"open"_s, u"high"_s);
        f.addItem(u"b"_s, u"Payroll"_s, u"Done"_s, u"normal"_s);
        f.addItem(u"c"_s, u"Hire designer"_s, u"open"_s, u"high"_s, u"invoice-bot"_s);
        f.addItem(u"d"_s, u"Vendor call"_s, u"done"_s, u"low"_s);
        OpsFinanceController& finance = f.open();
        // The source is not one of the tested fields.
        QCOMPARE(titlesOf(finance.filteredItems()),
                 (QStringList { u"Monthly INVOICE"_s, u"Payroll"_s, u"Vendor call"_s }));
        // Only a status of exactly "done" is finished work here.
        QCOMPARE(finance.openWorkCount(), 2);
        finance.setSearch(u"  HIGH "_s);
        f.reload();
        QCOMPARE(titlesOf(finance.filteredItems()), QStringList { u"Monthly INVOICE"_s });
        QCOMPARE(finance.filteredItemCount(), u"1"_s);
        QCOMPARE(finance.openWorkCount(), 2);
        finance.setSearch(u"   "_s);
        f.reload();
        QCOMPARE(finance.filteredItems().size(), 3);
    }

    // Finance rows older than the first page of other rows are still found, up to each list's bound, and every
    // figure counts them all: another program wrote 200 newer rows of other work to each table.
    void financeRowsBehindOtherWorkAreListedAndCounted()
    {
        Fixture f;
        const QString rows = u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "_s;
        const QString at = u"strftime('%Y-%m-%dT%H:%M:%SZ', 1700000000 - i * 60 %1, 'unixepoch')"_s;
        QVERIFY(f.t.engineExec(
            rows.arg(200)
            + u"INSERT INTO work_item(id, module, kind, title, status, priority, owner, summary, "
              "updated_at) SELECT 'other' || i, 'ops', 'task', 'Hire ' || i, 'open', 'high', 'Remy', '', "_s
            + at.arg(u""_s) + u" FROM n;"_s));
        QVERIFY(f.t.engineExec(rows.arg(300)
                               + u"INSERT INTO work_item(id, module, kind, title, status, priority, owner, summary, "
                                 "updated_at) SELECT 'inv' || i, 'ops', 'task', 'Invoice ' || i, "
                                 "CASE i % 3 WHEN 0 THEN 'done' ELSE 'open' END, 'high', 'Remy', '', "_s
                               + at.arg(u"- 86400"_s) + u" FROM n;"_s));
        QVERIFY(f.t.engineExec(rows.arg(200)
                               + u"INSERT INTO work_context(id, module, kind, slug, title, status, updated_at) "
                                 "SELECT 'ctx:other' || i, 'ops', 'ops', 'other-' || i, 'Other', 'active', "_s
                               + at.arg(u""_s) + u" FROM n;"_s + rows.arg(120)
                               + u"INSERT INTO work_context(id, module, kind, slug, title, status, updated_at) "
                                 "SELECT 'ctx:billing' || i, 'ops', 'ops', 'billing-' || i, 'Billing', 'active', "_s
                               + at.arg(u"- 86400"_s) + u" FROM n;"_s));
        QVERIFY(
            f.t.engineExec(rows.arg(200)
                           + u"INSERT INTO work_evidence(id, module, kind, title, source, uri, summary, created_at) "
                             "SELECT 'ev:other' || i, 'ops', 'note', 'Notes', 'agent', '', '', "_s
                           + at.arg(u""_s) + u" FROM n;"_s + rows.arg(250)
                           + u"INSERT INTO work_evidence(id, module, kind, title, source, uri, summary, created_at) "
                             "SELECT 'ev:receipt' || i, 'ops', 'note', 'Receipt ' || i, 'agent', '', '', "_s
                           + at.arg(u"- 86400"_s) + u" FROM n;"_s));
        QVERIFY(f.t.engineExec(
            rows.arg(200)
            + u"INSERT INTO work_decision(id, module, title, status, proposal, rationale, risk, "
              "updated_at) SELECT 'dec:other' || i, 'ops', 'Hire', 'proposed', '', '', 'high', "_s
            + at.arg(u""_s) + u" FROM n;"_s + rows.arg(210)
            + u"INSERT INTO work_decision(id, module, title, status, proposal, rationale, risk, updated_at) "
              "SELECT 'dec:vendor' || i, 'ops', 'Vendor ' || i, 'proposed', '', '', 'low', "_s
            + at.arg(u"- 86400"_s) + u" FROM n;"_s));
        OpsFinanceController& finance = f.open();
        const OpsFinanceSnapshot& snapshot = finance.snapshot();
        QCOMPARE(snapshot.items.size(), OpsFinanceController::rowLimit);
        QVERIFY(std::all_of(snapshot.items.cbegin(), snapshot.items.cend(),
                            [](const WorkItemRecord& item) { return item.title.startsWith(u"Invoice"_s); }));
        QCOMPARE(snapshot.contexts.size(), OpsFinanceController::contextLimit);
        QCOMPARE(snapshot.decisions.size(), OpsFinanceController::rowLimit);
        QCOMPARE(snapshot.evidence.size(), OpsFinanceController::rowLimit);
        QCOMPARE(finance.filteredItemCount(), u"300"_s);
        QCOMPARE(finance.openWorkCount(), 200);
        QCOMPARE(finance.contextCount(), 120);
        QCOMPARE(finance.pendingApprovalCount(), 210);
        QCOMPARE(finance.evidenceCount(), 250);
        // A search finds the items past the list's 200 too, and counts them all: "Invoice 1" and 10 to 19 and 100 to
        // 199, the oldest of which lie past the first 200 items. The figures stay those of every finance item.
        finance.setSearch(u"invoice 1"_s);
        f.reload();
        QCOMPARE(finance.filteredItemCount(), u"111"_s);
        QCOMPARE(finance.filteredItems().size(), 111);
        QCOMPARE(finance.filteredItems().constLast().title, u"Invoice 199"_s);
        finance.setSearch(u"invoice 29"_s);
        f.reload();
        QCOMPARE(titlesOf(finance.filteredItems()).mid(0, 2), (QStringList { u"Invoice 29"_s, u"Invoice 290"_s }));
        QCOMPARE(finance.filteredItemCount(), u"11"_s);
        QCOMPARE(finance.openWorkCount(), 200);
    }

    void approvalRecordsAMoneyProposalOnTheNewestFinanceContext()
    {
        Fixture f;
        f.t.engineExec(u"INSERT INTO work_context(id, module, kind, slug, title, status, updated_at) VALUES "
                       "('ctx:ops:billing', 'ops', 'ops', 'billing', 'Billing', 'active', '2024-01-01T00:00:00Z'),"
                       "('ctx:ops:hiring', 'ops', 'ops', 'hiring', 'Hiring', 'active', '2024-03-01T00:00:00Z');"_s);
        OpsFinanceController& finance = f.open();
        finance.proposeFinanceApproval();
        f.reload();
        finance.proposeFinanceApproval();
        f.reload();
        QCOMPARE(finance.pendingApprovalCount(), 2);
        QCOMPARE(finance.refreshToken(), 2);
        QCOMPARE(f.t.engineScalar(u"SELECT count(DISTINCT id) || '|' || min(context_id) || '|' || min(risk) || '|' || "
                                  "min(status) || '|' || quote(min(decided_by)) FROM work_decision;"_s),
                 u"2|ctx:ops:billing|money|proposed|''"_s);
        QCOMPARE(f.t.engineScalar(u"SELECT updated_at = (SELECT max(created_at) FROM work_decision) FROM work_context "
                                  "WHERE id='ctx:ops:billing';"_s),
                 u"1"_s);
    }

    void approvalWithoutTheDecisionTableWritesNothingAndReadsAgain()
    {
        Fixture f;
        f.t.engineExec(u"DROP TABLE work_decision;"_s);
        OpsFinanceController& finance = f.open();
        QSignalSpy errors(&finance, &OpsFinanceController::errorOccurred);
        finance.proposeFinanceApproval();
        f.reload();
        QCOMPARE(finance.refreshToken(), 1);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(finance.pendingApprovalCount(), 0);
    }

    void decisionPillLeavesNoSeparatorBesideAnEmptyPart_data()
    {
        QTest::addColumn<QString>("risk");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("pill");
        QTest::newRow("both") << u"money"_s << u"proposed"_s << u"money · proposed"_s;
        QTest::newRow("no risk") << QString() << u"pending"_s << u"pending"_s;
        QTest::newRow("no status") << u"high"_s << QString() << u"high"_s;
        QTest::newRow("neither") << QString() << QString() << QString();
    }

    void decisionPillLeavesNoSeparatorBesideAnEmptyPart()
    {
        QFETCH(QString, risk);
        QFETCH(QString, status);
        WorkDecisionRecord decision;
        decision.risk = risk;
        decision.status = status;
        QTEST(OpsFinanceController::decisionPill(decision), "pill");
    }
};

} // namespace TestOpsFinanceControllerFile

using TestOpsFinanceControllerFile::TestOpsFinanceController;
PAVONET_TEST_CLASS(TestOpsFinanceController)
#include "TestOpsFinanceController.moc"
