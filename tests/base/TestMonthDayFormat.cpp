#include "base/MonthDayFormat.h"

#include "TestRegistry.h"

#include <QDateTime>
#include <QTimeZone>
#include <QtTest>

// Formatters are kept per locale: each call must still use the locale it is given.
class TestMonthDayFormat final : public QObject
{
    Q_OBJECT

private slots:
    void eachCallFollowsItsLocale()
    {
        // Noon UTC is the 5th in every time zone the test may run in.
        const QDateTime moment(QDate(2026, 3, 5), QTime(12, 0), QTimeZone::utc());
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(MonthDayFormat::format(moment, QLocale(QStringLiteral("en_US"))), QStringLiteral("Mar 5"));
            QCOMPARE(MonthDayFormat::format(moment, QLocale(QStringLiteral("en_GB"))), QStringLiteral("5 Mar"));
        }
    }
};

PAVONET_TEST_CLASS(TestMonthDayFormat)
#include "TestMonthDayFormat.moc"
