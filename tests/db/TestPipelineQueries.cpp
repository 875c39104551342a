#include "TestRegistry.h"

#include "db/PipelineQueries.h"
#include "db/PipelineRows.h"
#include "doubles/TempDatabase.h"

#include <QtTest>

#include <limits>

namespace {
// Deals of the active workspace, most recently updated last in the list.
void addDeals(TempDatabase& t, const QList<std::pair<QString, QString>>& stageAndValue)
{
    int n = 0;
    for (const auto& [stage, value] : stageAndValue) {
        ++n;
        QVERIFY(t.db().run(QStringLiteral("INSERT INTO crm_deal(id, workspace_id, name, stage, value, updated_at) "
                                          "VALUES(?, ?, 'deal', ?, ?, ?);"),
                           { QStringLiteral("dl:%1").arg(n), t.db().activeWorkspaceId(), stage, value, n }));
    }
}

QStringList stages(const QList<CRMPipelineStageSummary>& summaries)
{
    QStringList names;
    for (const CRMPipelineStageSummary& summary : summaries)
        names << summary.stage;
    return names;
}
} // namespace

class TestPipelineQueries final : public QObject
{
    Q_OBJECT

private slots:
    void stagesComeInPipelineOrderThenAlphabetically_data()
    {
        QTest::addColumn<QStringList>("dealStages");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("canonical before custom") << QStringList { "Negotiation", "Discovery", "Prospecting" }
                                                 << QStringList { "Prospecting", "Negotiation", "Discovery" };
        QTest::newRow("custom stages sorted")
            << QStringList { "Won (old)", "Closed Won", "Lost" } << QStringList { "Closed Won", "Lost", "Won (old)" };
        QTest::newRow("blank is Unstaged, after Closed Lost")
            << QStringList { "Aardvark", " \n", "Closed Lost", "", " Proposal\t" }
            << QStringList { "Proposal", "Closed Lost", "Unstaged", "Aardvark" };
        QTest::newRow("case makes another stage")
            << QStringList { "prospecting", "Prospecting" } << QStringList { "Prospecting", "prospecting" };
        QTest::newRow("no deals") << QStringList() << QStringList();
    }

    void stagesComeInPipelineOrderThenAlphabetically()
    {
        QFETCH(QStringList, dealStages);
        QFETCH(QStringList, expected);
        TempDatabase t;
        QList<std::pair<QString, QString>> deals;
        for (const QString& stage : dealStages)
            deals.append({ stage, QStringLiteral("1") });
        addDeals(t, deals);
        QCOMPARE(stages(PipelineQueries(t.db()).fetchCRMPipelineStageSummaries()), expected);
    }

    void dealValuesAddAsWholeAmounts_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<qint64>("amount");
        QTest::newRow("currency and separators") << "$12,500" << qint64(12500);
        QTest::newRow("millions") << "1.2M" << qint64(1200000);
        QTest::newRow("thousands") << "15k" << qint64(15000);
        QTest::newRow("fractional thousands") << " 2.5K\n" << qint64(2500);
        QTest::newRow("m wins over k") << "1k m" << qint64(1000000);
        QTest::newRow("not a number") << "n/a" << qint64(0);
        QTest::newRow("two points") << "1.2.3" << qint64(0);
        QTest::newRow("comma is dropped") << "3,5m" << qint64(35000000);
        QTest::newRow("sign is dropped") << "-500" << qint64(500);
        QTest::newRow("truncated") << "99.99" << qint64(99);
        QTest::newRow("trailing point") << "7." << qint64(7);
        QTest::newRow("leading point") << ".5k" << qint64(500);
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("past the range") << "99999999999999999999" << std::numeric_limits<qint64>::max();
        QTest::newRow("far past the range") << QString(400, QLatin1Char('9')) << std::numeric_limits<qint64>::max();
    }

    void dealValuesAddAsWholeAmounts()
    {
        QFETCH(QString, value);
        QFETCH(qint64, amount);
        TempDatabase t;
        addDeals(t, { { QStringLiteral("Proposal"), value } });
        const QList<CRMPipelineStageSummary> summaries = PipelineQueries(t.db()).fetchCRMPipelineStageSummaries();
        QCOMPARE(summaries, (QList<CRMPipelineStageSummary> { { QStringLiteral("Proposal"), 1, amount } }));
    }

    void stageTotalsAddUpAndHoldAtTheRangeEnd()
    {
        TempDatabase t;
        addDeals(t,
                 { { "Proposal", "$1,000" },
                   { "Proposal", "2k" },
                   { "Proposal", "n/a" },
                   { "Discovery", "unknown" },
                   { "Huge", "9000000000000000000" },
                   { "Huge", "9000000000000000000" } });
        QCOMPARE(PipelineQueries(t.db()).fetchCRMPipelineStageSummaries(),
                 (QList<CRMPipelineStageSummary> { { "Proposal", 3, 3000 },
                                                   { "Discovery", 1, 0 },
                                                   { "Huge", 2, std::numeric_limits<qint64>::max() } }));
    }
};

PAVONET_TEST_CLASS(TestPipelineQueries)
#include "TestPipelineQueries.moc"
