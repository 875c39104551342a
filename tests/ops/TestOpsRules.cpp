#include "TestRegistry.h"

#include "work/ops/OpsRules.h"

#include <QtTest>

namespace {
using namespace Qt::StringLiterals;
} // namespace

class TestOpsRules final : public QObject
{
    Q_OBJECT

private slots:
    void slugKeepsLettersAndJoinsTheRestWithSingleHyphens_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("slug");
        QTest::newRow("words") << u"Vendor Payments Q3"_s << u"vendor-payments-q3"_s;
        QTest::newRow("blanks and punctuation around") << u"  Vendor Renewal Q3!  "_s << u"vendor-renewal-q3"_s;
        QTest::newRow("runs collapse") << u"a -- b,,,c"_s << u"a-b-c"_s;
        QTest::newRow("accents stay") << u"Café déjà"_s << u"café-déjà"_s;
        QTest::newRow("letter outside the basic plane") << u"𝐀bc x"_s << u"𝐀bc-x"_s.toLower();
        QTest::newRow("punctuation only") << u"?!--"_s << u"ops-1700000000"_s;
        QTest::newRow("empty") << QString() << u"ops-1700000000"_s;
    }
    void slugKeepsLettersAndJoinsTheRestWithSingleHyphens()
    {
        QFETCH(QString, text);
        QFETCH(QString, slug);
        QCOMPARE(OpsRules::normalizedSlug(text, 1700000000), slug);
    }

    void statusLadderMovesOneStepAndNamesItsButton_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("label");
        QTest::newRow("empty") << QString() << u"in_progress"_s << u"Start"_s;
        QTest::newRow("open") << u"open"_s << u"in_progress"_s << u"Start"_s;
        QTest::newRow("todo in any case") << u"ToDo"_s << u"in_progress"_s << u"Start"_s;
        QTest::newRow("new") << u"new"_s << u"in_progress"_s << u"Start"_s;
        QTest::newRow("in_progress") << u"in_progress"_s << u"review"_s << u"Review"_s;
        QTest::newRow("doing in any case") << u"DOING"_s << u"review"_s << u"Review"_s;
        QTest::newRow("running") << u"running"_s << u"review"_s << u"Review"_s;
        QTest::newRow("in_progress with a blank is not trimmed") << u"in_progress "_s << u"done"_s << u"Done"_s;
        QTest::newRow("review") << u"review"_s << u"done"_s << u"Done"_s;
        QTest::newRow("blocked") << u"blocked"_s << u"done"_s << u"Done"_s;
    }
    void statusLadderMovesOneStepAndNamesItsButton()
    {
        QFETCH(QString, status);
        QFETCH(QString, next);
        QFETCH(QString, label);
        QCOMPARE(OpsRules::nextStatus(status), next);
        QCOMPARE(OpsRules::advanceLabel(next), label);
    }

    void moneyIsShortenedToThousandsAndMillions_data()
    {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << u"$0"_s;
        QTest::newRow("999") << qint64(999) << u"$999"_s;
        QTest::newRow("1000") << qint64(1000) << u"$1k"_s;
        QTest::newRow("1999 rounds down") << qint64(1999) << u"$1k"_s;
        QTest::newRow("999999") << qint64(999999) << u"$999k"_s;
        QTest::newRow("1M") << qint64(1000000) << u"$1M"_s;
        QTest::newRow("1.5M") << qint64(1500000) << u"$1.5M"_s;
        QTest::newRow("six significant digits") << qint64(1234567) << u"$1.23457M"_s;
        QTest::newRow("1.15M") << qint64(1150000) << u"$1.15M"_s;
        QTest::newRow("negative") << qint64(-5000) << u"$-5000"_s;
    }
    void moneyIsShortenedToThousandsAndMillions()
    {
        QFETCH(qint64, amount);
        QFETCH(QString, text);
        QCOMPARE(OpsRules::money(amount), text);
    }

    void closedStatusesIgnoreCaseButNotBlanks()
    {
        for (const QString& status : { u"done"_s, u"Done"_s, u"CANCELED"_s, u"cancelled"_s, u"Completed"_s })
            QVERIFY2(OpsRules::isClosedWorkStatus(status), qPrintable(status));
        for (const QString& status : { u" done"_s, u"archived"_s, QString(), u"in_progress"_s })
            QVERIFY2(!OpsRules::isClosedWorkStatus(status), qPrintable(status));
    }
};

PAVONET_TEST_CLASS(TestOpsRules)
#include "TestOpsRules.moc"
