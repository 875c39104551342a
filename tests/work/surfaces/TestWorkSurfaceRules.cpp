#include "TestRegistry.h"

#include "db/WorkQueries.h"
#include "doubles/TempDatabase.h"
#include "work/surfaces/WorkSurfaceRules.h"

#include <QUuid>
#include <QtTest>

namespace TestWorkSurfaceRulesFile {
namespace {
using namespace Qt::StringLiterals;

OpsAskRow ask(const QString& status, const QString& slug = {}, const QString& answer = {},
              const QString& answeredBy = {})
{
    OpsAskRow row;
    row.id = QUuid::createUuid().toString();
    row.status = status;
    row.projectSlug = slug;
    row.answer = answer;
    row.answeredBy = answeredBy;
    return row;
}

WorkDecisionSeed decision(const QString& risk, const QString& status = u"proposed"_s)
{
    return { QUuid::createUuid().toString(), u"Title"_s, status, risk, u"Proposal"_s };
}

WorkItemSeed item(const QString& status, const QString& kind = u"task"_s)
{
    return { u"it"_s, kind, u"Title"_s, status, u"normal"_s, u"Remy"_s, {}, {} };
}
} // namespace

class TestWorkSurfaceRules final : public QObject
{
    Q_OBJECT

private slots:
    void askBadgeAndStatusLine()
    {
        QCOMPARE(WorkSurfaceRules::askBadgeText({}), u"none"_s);
        QCOMPARE(WorkSurfaceRules::askBadgeText({ ask(u"OPEN"_s), ask(u"answered"_s), ask(u"open"_s) }),
                 u"2 awaiting"_s);
        QCOMPARE(WorkSurfaceRules::askBadgeText({ ask(u"answered"_s), ask(u"answered"_s) }), u"2 answered"_s);

        QCOMPARE(WorkSurfaceRules::askStatusLine(ask(u"OPEN"_s)),
                 u"awaiting answer \u00B7 no project/agent attached"_s);
        QCOMPARE(WorkSurfaceRules::askStatusLine(ask(u"open"_s, u"payroll"_s)), u"awaiting answer \u00B7 payroll"_s);
        QCOMPARE(WorkSurfaceRules::askStatusLine(ask(u"answered"_s, u"p"_s, u"Yes, on Friday"_s, u"JexAI"_s)),
                 u"Yes, on Friday"_s);
        QCOMPARE(WorkSurfaceRules::askStatusLine(ask(u"answered"_s, {}, {}, u"Kim"_s)), u"answered by Kim"_s);
        QCOMPARE(WorkSurfaceRules::askStatusLine(ask(u"answered"_s)), u"answered by agent"_s);
    }

    void decisionBadge_data()
    {
        QTest::addColumn<QList<WorkDecisionSeed>>("decisions");
        QTest::addColumn<QString>("text");

        QTest::newRow("none") << QList<WorkDecisionSeed>() << u"clear"_s;
        QTest::newRow("capital Money counts") << QList { decision(u"Money"_s) } << u"1 high"_s;
        QTest::newRow("critical does not count")
            << QList { decision(u"critical"_s), decision(u"low"_s, u"approved"_s) } << u"2 pending"_s;
        QTest::newRow("each high word, decided too")
            << QList { decision(u"credential"_s), decision(u"EXTERNAL"_s, u"approved"_s), decision(u"high"_s),
                       decision(u"normal"_s) }
            << u"3 high"_s;
    }

    void decisionBadge()
    {
        QFETCH(QList<WorkDecisionSeed>, decisions);
        QFETCH(QString, text);
        QCOMPARE(WorkSurfaceRules::decisionBadgeText(decisions), text);
    }

    void reviewButtonRules()
    {
        QVERIFY(WorkSurfaceRules::isProposed(u"Proposed"_s));
        QVERIFY(!WorkSurfaceRules::isProposed(u"approved"_s));
        QVERIFY(!WorkSurfaceRules::isProposed(u"proposed "_s));
        QVERIFY(WorkSurfaceRules::isDone(u"Done"_s));
        QVERIFY(!WorkSurfaceRules::isDone(u"closed"_s));
    }

    void lanes_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("lanes");
        QTest::addColumn<QString>("collecting");

        const QString process = u"Open,Review,Waiting,Done"_s;
        const QString finance = u"Queued,Check,Approval,Done"_s;
        const QString hiring = u"Sourcing,Screen,Review,Hold"_s;
        const QString tickets = u"Open,Repro,Waiting,Done"_s;
        QTest::newRow("in_progress is open") << u"in_progress"_s << u"task"_s << process << u"Open"_s;
        QTest::newRow("proposed is review") << u"proposed"_s << u"task"_s << process << u"Review"_s;
        QTest::newRow("blocked is waiting") << u"blocked"_s << u"task"_s << process << u"Waiting"_s;
        QTest::newRow("closed is done") << u"closed"_s << u"task"_s << process << u"Done"_s;
        QTest::newRow("cancelled is nowhere") << u"cancelled"_s << u"task"_s << process << QString();
        QTest::newRow("capital OPEN") << u"OPEN"_s << u"task"_s << process << u"Open"_s;
        QTest::newRow("trailing blank is nowhere") << u"open "_s << u"task"_s << process << QString();
        QTest::newRow("finance in_progress") << u"in_progress"_s << u"task"_s << finance << u"Check"_s;
        QTest::newRow("finance open") << u"open"_s << u"task"_s << finance << u"Queued"_s;
        QTest::newRow("finance pending") << u"pending"_s << u"task"_s << finance << u"Approval"_s;
        QTest::newRow("finance review") << u"review"_s << u"task"_s << finance << u"Approval"_s;
        QTest::newRow("hiring screen kind in two lanes")
            << u"open"_s << u"Screening"_s << hiring << u"Sourcing,Screen"_s;
        QTest::newRow("hiring paused") << u"paused"_s << u"hiring"_s << hiring << u"Hold"_s;
        QTest::newRow("ticket repro kind in two lanes") << u"open"_s << u"repro"_s << tickets << u"Open,Repro"_s;
        QTest::newRow("ticket repro status") << u"needs-repro"_s << u"bug"_s << tickets << u"Repro"_s;
        QTest::newRow("other title equals status") << u"BACKLOG"_s << u"task"_s << u"Backlog,Open"_s << u"Backlog"_s;
    }

    // The lane's query finds what the same test finds in a loaded row.
    void lanes()
    {
        QFETCH(QString, status);
        QFETCH(QString, kind);
        QFETCH(QString, lanes);
        QFETCH(QString, collecting);
        TempDatabase t;
        QVERIFY(
            t.engineExec(u"INSERT INTO work_item(id, module, kind, title, status, priority, updated_at) "
                         "VALUES('i', 'ops', '%1', 't', '%2', 'normal', '2025-01-01T00:00:00Z');"_s.arg(kind, status)));
        QStringList found;
        QStringList read;
        for (const QString& lane : lanes.split(u',')) {
            if (WorkSurfaceRules::standsInLane(item(status, kind), lane))
                found.append(lane);
            if (WorkQueries(t.db())
                    .countWorkLists(u"ops"_s, std::nullopt, {}, {}, { WorkSurfaceRules::laneTest(lane) })
                    .testedItems
                == QList<int> { 1 })
                read.append(lane);
        }
        QCOMPARE(found.join(u','), collecting);
        QCOMPARE(read, found);
    }

    void cardDetailLeavesOutWhatIsEmpty()
    {
        WorkItemSeed seed = item(u"open"_s);
        QCOMPARE(WorkSurfaceRules::cardDetail(seed), u"normal \u00B7 Remy"_s);
        seed.owner.clear();
        QCOMPARE(WorkSurfaceRules::cardDetail(seed), u"normal \u00B7 task"_s);
        seed.priority.clear();
        QCOMPARE(WorkSurfaceRules::cardDetail(seed), u"task"_s);
        seed.kind.clear();
        QCOMPARE(WorkSurfaceRules::cardDetail(seed), QString());
    }
};

PAVONET_TEST_CLASS(TestWorkSurfaceRules)
} // namespace TestWorkSurfaceRulesFile
#include "TestWorkSurfaceRules.moc"
