#include "TestRegistry.h"

#include "db/CRMRows.h"
#include "db/DigestRows.h"
#include "db/WorkRows.h"
#include "work/lens/WorkLensRules.h"

#include <QtTest>

namespace {
using namespace Qt::StringLiterals;
} // namespace

class TestWorkLensRules final : public QObject
{
    Q_OBJECT

private slots:
    void relativeDateSteps_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("future") << qint64(-30) << u"now"_s;
        QTest::newRow("59 s") << qint64(59) << u"now"_s;
        QTest::newRow("60 s") << qint64(60) << u"1m"_s;
        QTest::newRow("3599 s") << qint64(3599) << u"59m"_s;
        QTest::newRow("3600 s") << qint64(3600) << u"1h"_s;
        QTest::newRow("86399 s") << qint64(86399) << u"23h"_s;
        QTest::newRow("86400 s") << qint64(86400) << u"1d"_s;
        QTest::newRow("604799 s") << qint64(604799) << u"6d"_s;
        QTest::newRow("604800 s") << qint64(604800) << u"Mar 4"_s;
    }
    void relativeDateSteps()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        const QDateTime now(QDate(2024, 3, 11), QTime(12, 0), Qt::LocalTime);
        QCOMPARE(WorkLensRules::relativeDate(now.addSecs(-seconds), now, QLocale(QLocale::English)), text);
    }

    void relativeISOReadsOnlyInternetTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << QString() << u"-"_s;
        QTest::newRow("word") << u"yesterday"_s << u"yesterday"_s;
        QTest::newRow("no zone") << u"2024-05-01T10:00:00"_s << u"2024-05-01T10:00:00"_s;
        QTest::newRow("UTC") << u"2024-05-01T09:55:00Z"_s << u"5m"_s;
        QTest::newRow("fractions") << u"2024-05-01T09:55:00.250Z"_s << u"4m"_s;
        QTest::newRow("offset") << u"2024-05-01T11:00:00+02:00"_s << u"1h"_s;
    }
    void relativeISOReadsOnlyInternetTimes()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        const QDateTime now(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
        QCOMPARE(WorkLensRules::relativeISO(text, now, QLocale(QLocale::English)), shown);
    }

    void stageFiguresLeaveOutWonAndLostAndKeepThree()
    {
        const auto deals = [](const QStringList& stages) {
            QList<DealItem> items;
            for (const QString& stage : stages)
                items << DealItem { QUuid::createUuid(), u"d"_s, {}, stage, {}, {} };
            return items;
        };
        using Pairs = QList<QPair<QString, int>>;
        QCOMPARE(WorkLensRules::gtmStageKPIs(deals(
                     { u"Negotiation"_s, u"Prospecting"_s, u"Zeta"_s, u"Alpha"_s, QString(), u"Prospecting "_s })),
                 (Pairs { { u"Prospecting"_s, 2 }, { u"Negotiation"_s, 1 }, { u"Unstaged"_s, 1 } }));
        QCOMPARE(WorkLensRules::gtmStageKPIs(deals({ u"Won over"_s, u"Lost - no budget"_s, u"Closed Won"_s })),
                 Pairs {});
        QCOMPARE(WorkLensRules::gtmStageKPIs(deals({ u"closing"_s, u"Demo"_s, u"Proposal"_s })),
                 (Pairs { { u"Proposal"_s, 1 }, { u"Demo"_s, 1 }, { u"closing"_s, 1 } }));
    }

    void itemIconFollowsTheFirstRuleThatMatches_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("icon");
        QTest::newRow("reply before support") << u"support"_s << u"Reply to customer"_s << u"text.bubble"_s;
        QTest::newRow("bug before handoff") << u"task"_s << u"Bugfix handoff"_s << u"lifepreserver"_s;
        QTest::newRow("outreach") << u"outreach"_s << u"Week 3"_s << u"megaphone"_s;
        QTest::newRow("handoff") << u"task"_s << u"Handoff to Ana"_s << u"arrowshape.turn.up.right"_s;
        QTest::newRow("other") << u"task"_s << u"Call"_s << u"checklist"_s;
    }
    void itemIconFollowsTheFirstRuleThatMatches()
    {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QString, icon);
        WorkItemRecord item;
        item.kind = kind;
        item.title = title;
        QCOMPARE(WorkLensRules::itemIcon(item), icon);
    }
};

PAVONET_TEST_CLASS(TestWorkLensRules)
#include "TestWorkLensRules.moc"
