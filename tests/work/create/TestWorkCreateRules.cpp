#include "TestRegistry.h"

#include "work/create/WorkCreateRules.h"

#include <QtTest>

namespace {
using namespace Qt::StringLiterals;
} // namespace

class TestWorkCreateRules final : public QObject
{
    Q_OBJECT

private slots:
    void riskComesFromTheFirstListWithAHit_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("risk"); // empty: none

        QTest::newRow("money before external") << u"task"_s << u"Send invoice"_s << QString() << u"money"_s;
        QTest::newRow("reply kind") << u"reply"_s << u"Plan"_s << u"later"_s << u"external"_s;
        QTest::newRow("credential") << u"task"_s << u"Rotate API key"_s << QString() << u"credential"_s;
        QTest::newRow("pay at the end of the title") << u"task"_s << u"Approve pay"_s << QString() << u"money"_s;
        QTest::newRow("payroll alone") << QString() << u"payroll"_s << QString() << QString();
        QTest::newRow("deploy") << u"task"_s << u"Deploy build"_s << QString() << u"high"_s;
        QTest::newRow("capitals") << u"TASK"_s << u"VENDOR call"_s << QString() << u"money"_s;
    }

    void riskComesFromTheFirstListWithAHit()
    {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QString, summary);
        QFETCH(QString, risk);
        QCOMPARE(WorkCreateRules::riskForCreate(kind, title, summary).value_or(QString()), risk);
    }

    void kindIsGuessedFromTheTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("kind");
        QTest::newRow("reply") << u"Draft Reply"_s << u"reply"_s;
        QTest::newRow("screen") << u"Screen candidate"_s << u"screen"_s;
        QTest::newRow("bug") << u"Bug bash"_s << u"bug"_s;
        QTest::newRow("repro") << u"Repro crash"_s << u"bug"_s;
        QTest::newRow("debug") << u"Debug run"_s << u"bug"_s;
        QTest::newRow("invoice") << u"Invoice Check"_s << u"finance"_s;
        QTest::newRow("handoff before screen") << u"Handoff screen"_s << u"handoff"_s;
        QTest::newRow("nothing") << u"Plan week"_s << u"task"_s;
    }

    void kindIsGuessedFromTheTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, kind);
        QCOMPARE(WorkCreateRules::inferredKind(title), kind);
    }

    void slugKeepsLettersMarksAndNumbers_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("slug");
        QTest::newRow("punctuation") << u"Hiring Pipeline!!"_s << u"hiring-pipeline"_s;
        QTest::newRow("runs and ends") << u"  --Q3   plan--  "_s << u"q3-plan"_s;
        QTest::newRow("accents") << u"Café Ops"_s << u"café-ops"_s;
        QTest::newRow("combining mark") << u"Cafe\u0301 x"_s << u"cafe\u0301-x"_s;
        QTest::newRow("other scripts") << u"Отчёт 2025"_s << u"отчёт-2025"_s;
        QTest::newRow("emoji") << u"Launch \U0001F680 plan"_s << u"launch-plan"_s;
        QTest::newRow("symbols only") << u"!!!"_s << u"context-1700000000"_s;
        QTest::newRow("empty") << QString() << u"context-1700000000"_s;
    }

    void slugKeepsLettersMarksAndNumbers()
    {
        QFETCH(QString, title);
        QFETCH(QString, slug);
        QCOMPARE(WorkCreateRules::normalizedLocalSlug(title, 1'700'000'000), slug);
    }

    void topActionSubtitleTakesTheFirstKeyword_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("invoice") << u"Invoice Check"_s << u"status + evidence"_s;
        QTest::newRow("approval") << u"Approval Ask"_s << u"risk labeled ask"_s;
        QTest::newRow("runbook") << u"Runbook"_s << u"process memory"_s;
        QTest::newRow("none") << u"Candidate Screen"_s << u"local work record"_s;
        QTest::newRow("reply before approval") << u"Approval reply"_s << u"approval-gated draft"_s;
    }

    void topActionSubtitleTakesTheFirstKeyword()
    {
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QCOMPARE(WorkCreateRules::topActionSubtitle(title), subtitle);
    }
};

PAVONET_TEST_CLASS(TestWorkCreateRules)
#include "TestWorkCreateRules.moc"
