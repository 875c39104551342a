#include "base/MediumDateFormat.h"

#include "TestRegistry.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QtTest>

#include <ctime>

namespace {
using namespace Qt::StringLiterals;
}

// The day labels of the inbox list and the thread's day separators.
class TestMediumDateFormat final : public QObject
{
    Q_OBJECT

private slots:
    void labelsFollowTheLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("US English") << "en_US"
                                    << "Jan 5, 2026";
        QTest::newRow("British English") << "en_GB"
                                         << "5 Jan 2026";
        QTest::newRow("German") << "de_DE"
                                << "05.01.2026";
    }

    void labelsFollowTheLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        const MediumDateFormat format { QLocale(locale) };
        QCOMPARE(format.format(QDate(2026, 1, 5)), expected);
        // One formatter serves a whole list.
        QCOMPARE(format.format(QDate(2026, 1, 5)), expected);
        QCOMPARE(format.format(QDate()), QString());
    }

    void aMomentIsLabelledWithItsLocalDay()
    {
        // Far from UTC, so the local day and UTC's day differ for most of the day.
        const QByteArray savedZone = qgetenv("TZ");
        qputenv("TZ", "Pacific/Kiritimati");
        ::tzset();
        const auto restore = qScopeGuard([&] {
            if (savedZone.isEmpty())
                qunsetenv("TZ");
            else
                qputenv("TZ", savedZone);
            ::tzset();
        });
        QCOMPARE(QDateTime(QDate(2026, 3, 2), QTime(0, 0, 1)).offsetFromUtc(), 14 * 3600);

        const MediumDateFormat format { QLocale(u"en_US"_s) };
        // Just before and after local midnight: the label is the local calendar day whatever UTC's day is.
        const QDateTime lateEvening(QDate(2026, 3, 1), QTime(23, 59, 59));
        const QDateTime earlyMorning(QDate(2026, 3, 2), QTime(0, 0, 1));
        QCOMPARE(format.formatMs(lateEvening.toMSecsSinceEpoch()), u"Mar 1, 2026"_s);
        QCOMPARE(format.formatMs(earlyMorning.toMSecsSinceEpoch()), u"Mar 2, 2026"_s);
    }
};

PAVONET_TEST_CLASS(TestMediumDateFormat)
#include "TestMediumDateFormat.moc"
