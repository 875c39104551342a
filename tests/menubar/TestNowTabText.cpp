#include "menubar/NowTabText.h"

#include "TestRegistry.h"
#include "db/DigestRows.h"
#include "db/DraftRows.h"

#include <QTimeZone>
#include <QtTest>

namespace TestNowTabTextFile {
namespace {
using namespace Qt::StringLiterals;

const QDateTime now = QDateTime::fromString(u"2026-03-10T12:00:00Z"_s, Qt::ISODate);

QList<PendingDraft> drafts(const QStringList& statuses)
{
    QList<PendingDraft> list;
    for (const QString& status : statuses) {
        PendingDraft draft;
        draft.status = status;
        list << draft;
    }
    return list;
}
} // namespace

class TestNowTabText final : public QObject
{
    Q_OBJECT

private slots:
    void dayBoundsFollowTheLocalCalendarDay_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<qint64>("hours");
        QTest::addColumn<QString>("startISO");

        const QTimeZone berlin("Europe/Berlin");
        QTest::newRow("plain winter day, one hour east of UTC")
            << QDateTime(QDate(2026, 12, 12), QTime(15, 0), berlin) << qint64(24) << u"2026-12-11T23:00:00Z"_s;
        QTest::newRow("spring forward is 23 hours")
            << QDateTime(QDate(2026, 3, 29), QTime(1, 30), berlin) << qint64(23) << u"2026-03-28T23:00:00Z"_s;
        QTest::newRow("fall back is 25 hours, asked after the change")
            << QDateTime(QDate(2026, 10, 25), QTime(22, 0), berlin) << qint64(25) << u"2026-10-24T22:00:00Z"_s;
        QTest::newRow("UTC day") << QDateTime(QDate(2026, 10, 25), QTime(0, 0), QTimeZone::utc()) << qint64(24)
                                 << u"2026-10-25T00:00:00Z"_s;
    }

    void dayBoundsFollowTheLocalCalendarDay()
    {
        QFETCH(QDateTime, moment);
        QFETCH(qint64, hours);
        QFETCH(QString, startISO);
        const DayBounds day = NowTabText::dayBounds(moment);
        QCOMPARE(day.endMs - day.startMs, hours * 3600 * 1000);
        QCOMPARE(day.startISO, startISO);
        QCOMPARE(QDateTime::fromMSecsSinceEpoch(day.startMs, Qt::UTC).toString(Qt::ISODate), startISO);
        QVERIFY(day.startMs <= moment.toMSecsSinceEpoch() && moment.toMSecsSinceEpoch() < day.endMs);
    }

    void digestLinesKeepTheirOwnPluralsAndHideEmptyLines()
    {
        TodayDigest one { 1, u"Standup"_s, 1, 1, u""_s };
        const QList<DigestLine> few = NowTabText::digestLines(one, 1, 1);
        QStringList texts;
        for (const DigestLine& line : few)
            texts << line.text;
        QCOMPARE(texts,
                 (QStringList { u"1 meeting \u00B7 next: Standup"_s, u"1 waiting for your approval"_s,
                                u"1 unread messages"_s, u"1 open work items"_s, u"1 agent action today"_s }));
        QVERIFY(few.at(1).opensApprovals && few.at(1).tinted);
        QCOMPARE(few.at(1).symbol, u"checkmark.circle"_s);

        TodayDigest many { 3, std::nullopt, 0, 5, u"Shipped"_s };
        texts.clear();
        for (const DigestLine& line : NowTabText::digestLines(many, 0, 0))
            texts << line.text;
        QCOMPARE(texts, (QStringList { u"3 meetings"_s, u"5 agent actions today"_s, u"Shipped"_s }));

        texts.clear();
        for (const DigestLine& line : NowTabText::digestLines(TodayDigest {}, 0, 0))
            texts << line.text;
        QCOMPARE(texts, (QStringList { u"No meetings today"_s, u"No agent activity yet today"_s }));
    }

    void ageTexts_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("text");
        QTest::newRow("30 s") << qint64(30) << u"1m ago"_s;
        QTest::newRow("59 min") << qint64(59 * 60) << u"59m ago"_s;
        QTest::newRow("an hour") << qint64(3600) << u"1h ago"_s;
        QTest::newRow("25 h") << qint64(25 * 3600) << u"1d ago"_s;
        QTest::newRow("slightly ahead") << qint64(-20) << u"1m ago"_s;
        QTest::newRow("well ahead") << qint64(-7200) << u"1m ago"_s;
    }

    void ageTexts()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, text);
        QCOMPARE(NowTabText::agoLabel(now.toMSecsSinceEpoch() - secondsAgo * 1000, now), text);
    }

    void heartbeatTakesBothIsoFormsAndShowsADashOtherwise()
    {
        QCOMPARE(NowTabText::heartbeatAgo(u"2026-03-10T10:00:00.250Z"_s, now), u"1h ago"_s);
        QCOMPARE(NowTabText::heartbeatAgo(u"2026-03-10T11:30:00Z"_s, now), u"30m ago"_s);
        QCOMPARE(NowTabText::heartbeatAgo(u"2026-03-10T13:00:00+02:00"_s, now), u"1h ago"_s);
        for (const QString& bad : { u""_s, u"yesterday"_s, u"2026-03-10"_s, u"2026-03-10 11:00:00"_s })
            QCOMPARE(NowTabText::heartbeatAgo(bad, now), u"\u2014"_s);
    }

    void ruleSeconds()
    {
        const QList<std::pair<int, QString>> rules { { 0, u"0s"_s },    { 45, u"45s"_s }, { 59, u"59s"_s },
                                                     { 60, u"1m"_s },   { 90, u"1m"_s },  { 600, u"10m"_s },
                                                     { 1800, u"30m"_s } };
        for (const auto& [seconds, text] : rules)
            QCOMPARE(NowTabText::formatRuleSeconds(seconds), text);
    }

    void draftQueueAccessoryTakesFailedThenSendingThenPending()
    {
        QCOMPARE(NowTabText::draftQueueAccessory(drafts({ u"FAILED"_s, u"pending"_s, u"pending"_s, u"Pending"_s }), 2),
                 u"1 failed"_s);
        QCOMPARE(NowTabText::draftQueueAccessory(drafts({ u"sending"_s, u"pending"_s }), 2), u"1 sending"_s);
        QCOMPARE(NowTabText::draftQueueAccessory(drafts({ u"pending"_s, u"pending"_s, u"Pending"_s }), 2),
                 u"5 pending"_s);
        QCOMPARE(NowTabText::draftQueueAccessory(drafts({ u"placed"_s, u"placed"_s }), 0), u"clear"_s);
        QCOMPARE(NowTabText::draftQueueAccessory({}, 0), u"clear"_s);
    }

    void glanceTexts()
    {
        QCOMPARE(NowTabText::inboxAccessory(0), u"clear"_s);
        QCOMPARE(NowTabText::inboxAccessory(1), u"1 unread"_s);
        InboxGlanceRow row;
        row.channel = u"GMAIL"_s;
        QCOMPARE(NowTabText::glanceChannelLine(row), u"Email \u00B7 No text yet"_s);
        row.channel = u"whatsapp"_s;
        row.preview = u"See you"_s;
        QCOMPARE(NowTabText::glanceChannelLine(row), u"WhatsApp \u00B7 See you"_s);
    }
};

PAVONET_TEST_CLASS(TestNowTabText)
} // namespace TestNowTabTextFile
#include "TestNowTabText.moc"
