#include "TestRegistry.h"

#include "db/CalEvent.h"

#include <QtTest>

namespace TestCalEventFile {
namespace {

CalAttendee other(const QString& name = QStringLiteral("Sam Lee"))
{
    return { name, QStringLiteral("sam@example.com"), false };
}

CalAttendee me()
{
    return { QStringLiteral("Me"), QStringLiteral("me@example.com"), true };
}

CalEvent calEvent(const QString& title, const QString& location = QString(), const QString& notes = QString())
{
    CalEvent e;
    e.id = QStringLiteral("e1");
    e.title = title;
    e.start = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    e.end = e.start.addSecs(1800);
    e.location = location;
    e.notes = notes;
    return e;
}

} // namespace

class TestCalEvent : public QObject
{
    Q_OBJECT

private slots:
    void meetingCandidate_data()
    {
        QTest::addColumn<CalEvent>("event");
        QTest::addColumn<bool>("candidate");

        CalEvent allDayCall = calEvent(QStringLiteral("Team call"));
        allDayCall.allDay = true;
        QTest::newRow("all-day call") << allDayCall << false;
        QTest::newRow("timed call") << calEvent(QStringLiteral("Team call")) << true;
        QTest::newRow("whole word lunch") << calEvent(QStringLiteral("Lunch with Sam")) << false;
        QTest::newRow("lunch before a comma does not block") << calEvent(QStringLiteral("Lunch, then call")) << true;
        QTest::newRow("word on its own line blocks")
            << calEvent(QStringLiteral("Call"), QString(), QStringLiteral("x\nooo\ny")) << false;
        QTest::newRow("breakout is no break and no meeting") << calEvent(QStringLiteral("Breakout planning")) << false;

        CalEvent focus = calEvent(QStringLiteral("Planning"), QString(), QStringLiteral("Focus time after"));
        focus.attendeeDetails = { other(), other(), other(), other(), other() };
        focus.attendees = 5;
        QTest::newRow("blocking phrase beats attendees") << focus << false;

        CalEvent asyncReview = calEvent(QStringLiteral("Async review"));
        asyncReview.attendeeDetails = { me() };
        asyncReview.attendees = 1;
        QTest::newRow("keyword inside a word") << asyncReview << true;

        CalEvent counted = calEvent(QStringLiteral("Planning"));
        counted.attendees = 2;
        QTest::newRow("stored count without details") << counted << true;

        CalEvent withOther = calEvent(QStringLiteral("Planning"));
        withOther.attendeeDetails = { me(), other() };
        withOther.attendees = 2;
        QTest::newRow("another attendee") << withOther << true;
    }

    void meetingCandidate()
    {
        QFETCH(CalEvent, event);
        QFETCH(bool, candidate);
        QCOMPARE(event.isMeetingCandidate(), candidate);
    }

    void placeholderLooksAtTheTitleOnly()
    {
        QVERIFY(calEvent(QStringLiteral("OUT OF OFFICE")).isPlaceholderBlock());
        QVERIFY(!calEvent(QStringLiteral("Review"), QStringLiteral("focus time")).isPlaceholderBlock());
    }

    void meetingURL_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("url");

        QTest::newRow("meeting host before the first web link")
            << QStringLiteral("https://example.com/office")
            << QStringLiteral("Join: https://us02web.zoom.us/j/123?pwd=x.")
            << QStringLiteral("https://us02web.zoom.us/j/123?pwd=x");
        QTest::newRow("plain web link from the second pass")
            << QStringLiteral("see www.example.com/room") << QString() << QStringLiteral("http://www.example.com/room");
        QTest::newRow("bare meeting host") << QStringLiteral("meet.google.com/abc-defg-hij") << QString()
                                           << QStringLiteral("http://meet.google.com/abc-defg-hij");
        QTest::newRow("host merely containing an entry") << QString() << QStringLiteral("https://myzoom.usgroup.org/x")
                                                         << QStringLiteral("https://myzoom.usgroup.org/x");
        QTest::newRow("host merely containing an entry comes first")
            << QStringLiteral("https://example.com/office") << QStringLiteral("https://zoom.us.example.org/x")
            << QStringLiteral("https://zoom.us.example.org/x");
        QTest::newRow("e-mail address is no join link") << QStringLiteral("ask ann@zoom.us") << QString() << QString();
        QTest::newRow("file names are no web links") << QStringLiteral("Agenda attached: Q3-plan.docx")
                                                     << QStringLiteral("see notes.txt, then www.example.com/doc")
                                                     << QStringLiteral("http://www.example.com/doc");
        QTest::newRow("only a file name") << QStringLiteral("Agenda attached: Q3-plan.docx") << QString() << QString();
        QTest::newRow("no link") << QStringLiteral("Room 4") << QStringLiteral("bring slides") << QString();
        QTest::newRow("other scheme only") << QStringLiteral("zoommtg://zoom.us/join?confno=1") << QString()
                                           << QStringLiteral("zoommtg://zoom.us/join?confno=1");
    }

    void meetingURL()
    {
        QFETCH(QString, location);
        QFETCH(QString, notes);
        QFETCH(QString, url);
        const std::optional<QUrl> found = calEvent(QStringLiteral("Sync"), location, notes).meetingURL();
        QCOMPARE(found ? found->toString() : QString(), url);
    }

    void compactTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("attendee");
        QTest::addColumn<QString>("compact");

        const QString forty = QStringLiteral("Quarterly planning review with the team");
        QCOMPARE(forty.size(), 39);
        const QString title40 = forty + QLatin1Char('!');
        QTest::newRow("shortened, then first name")
            << title40 << QStringLiteral("Priya  Nair")
            << QStringLiteral("Quarterly planning review with\u2026 \u00B7 Priya");
        QTest::newRow("title holds the name in another case")
            << (QStringLiteral("priya ") + title40) << QStringLiteral("Priya Nair")
            << QStringLiteral("priya Quarterly planning review\u2026");
        QTest::newRow("exactly 32 kept") << QString(32, QLatin1Char('a')) << QString() << QString(32, QLatin1Char('a'));
        QTest::newRow("33 shortened") << QString(33, QLatin1Char('a')) << QString()
                                      << QString(31, QLatin1Char('a')) + QChar(0x2026);
        QTest::newRow("emoji counted as one")
            << QString(31, QLatin1Char('a')) + QStringLiteral("\U0001F44D") << QString()
            << QString(31, QLatin1Char('a')) + QStringLiteral("\U0001F44D");
        QTest::newRow("attendee without a name")
            << QStringLiteral("  Sync  ") << QStringLiteral("   ") << QStringLiteral("Sync");
    }

    void compactTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, attendee);
        QFETCH(QString, compact);
        CalEvent e = calEvent(title);
        e.attendeeDetails = { me() };
        if (!attendee.isNull())
            e.attendeeDetails.append(other(attendee));
        QCOMPARE(e.compactTitle(), compact);
    }
};

PAVONET_TEST_CLASS(TestCalEvent)
} // namespace TestCalEventFile
#include "TestCalEvent.moc"
