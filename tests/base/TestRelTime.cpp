#include "base/RelTime.h"

#include "TestRegistry.h"

#include <QLocale>
#include <QTimeZone>
#include <QtTest>

#include <ctime>

namespace {
using namespace Qt::StringLiterals;

constexpr qint64 second = 1000;
constexpr qint64 minute = 60 * second;
constexpr qint64 hour = 60 * minute;
constexpr qint64 day = 24 * hour;
// 2024-03-14 12:00:00 UTC, an arbitrary fixed "now".
constexpr qint64 now = 1710417600000;
} // namespace

class TestRelTime final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A zone away from UTC, so "today" is the local calendar day and not the UTC one.
        m_oldTz = qgetenv("TZ");
        qputenv("TZ", "America/New_York");
        tzset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void cleanupTestCase()
    {
        QLocale::setDefault(QLocale::system());
        if (m_oldTz.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_oldTz);
        tzset();
    }

    void ageLabelBands_data()
    {
        QTest::addColumn<qint64>("moment");
        QTest::addColumn<QString>("expected");
        QTest::newRow("59 s") << now - 59 * second << u"just now"_s;
        QTest::newRow("59.999 s: the fraction is dropped") << now - 60 * second + 1 << u"just now"_s;
        QTest::newRow("60 s") << now - 60 * second << u"1m ago"_s;
        QTest::newRow("3599 s") << now - 3599 * second << u"59m ago"_s;
        QTest::newRow("3600 s") << now - hour << u"1h ago"_s;
        QTest::newRow("23 h") << now - 23 * hour << u"23h ago"_s;
        QTest::newRow("47 h 59 min") << now - 47 * hour - 59 * minute << u"47h ago"_s;
        QTest::newRow("48 h") << now - 48 * hour << u"2d ago"_s;
        QTest::newRow("400 days") << now - 400 * day << u"400d ago"_s;
        QTest::newRow("in the future") << now + 5 * hour << u"just now"_s;
        QTest::newRow("zero") << qint64(0) << u"never"_s;
        QTest::newRow("negative") << qint64(-5) << u"never"_s;
        QTest::newRow("1 ms after the epoch") << qint64(1) << QString::number((now - 1) / 1000 / 86400) + u"d ago"_s;
    }

    void ageLabelBands()
    {
        QFETCH(qint64, moment);
        QFETCH(QString, expected);
        QCOMPARE(relativeAgeLabel(moment, now), expected);
    }

    void timeStampShowsTimeTodayAndDateOtherwise_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<bool>("timeOnly");
        const QDate today(2024, 3, 14);
        QTest::newRow("earlier today") << QDateTime(today, QTime(9, 30)) << true;
        QTest::newRow("just after local midnight") << QDateTime(today, QTime(0, 0, 30)) << true;
        QTest::newRow("just before local midnight") << QDateTime(today.addDays(-1), QTime(23, 59, 30)) << false;
        QTest::newRow("later today") << QDateTime(today, QTime(23, 0)) << true;
        QTest::newRow("a year ago, same day") << QDateTime(today.addYears(-1), QTime(9, 30)) << false;
    }

    void timeStampShowsTimeTodayAndDateOtherwise()
    {
        QFETCH(QDateTime, moment);
        QFETCH(bool, timeOnly);
        const QDateTime localNow(QDate(2024, 3, 14), QTime(8, 0));
        const QLocale locale;
        const QString time = locale.toString(moment.time(), QLocale::ShortFormat);
        const QString expected = timeOnly ? time : locale.toString(moment.date(), QLocale::ShortFormat) + u' ' + time;
        const QString label = relTime(moment.toMSecsSinceEpoch(), localNow);
        QCOMPARE(label, expected);
        QCOMPARE(label.contains(u"/"_s), !timeOnly);
    }

    void shortTimeCarriesNoSeconds_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("C, a session without LANG") << QLocale::c() << u"23:43"_s;
        QTest::newRow("US English") << QLocale(QLocale::English, QLocale::UnitedStates) << u"11:43\u202FPM"_s;
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << u"23:43"_s;
    }

    void shortTimeCarriesNoSeconds()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, expected);
        QString shown = locale.toString(QTime(23, 43, 7), shortTimeFormat(locale));
        // Locale data differ in the space before AM/PM.
        shown.replace(u' ', u'\u202F');
        QCOMPARE(shown, expected);
    }

    void timeStampBelowOneIsEmpty()
    {
        QCOMPARE(relTime(0, QDateTime::currentDateTime()), QString());
        QCOMPARE(relTime(-1000, QDateTime::currentDateTime()), QString());
        QVERIFY(!relTime(1, QDateTime::currentDateTime()).isEmpty());
    }

private:
    QByteArray m_oldTz;
};

PAVONET_TEST_CLASS(TestRelTime)
#include "TestRelTime.moc"
