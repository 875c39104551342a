#include "TestRegistry.h"

#include "calendar/UpcomingEvents.h"

#include <QtTest>

namespace TestUpcomingEventsFile {
namespace {
using namespace Qt::StringLiterals;

const QDateTime now = QDateTime(QDate(2026, 3, 10), QTime(12, 0));

// A timed event from `startMinutes` to `endMinutes` after now; with `guest`, another attendee makes it a meeting.
CalEvent makeEvent(const QString& id, const QString& title, int startMinutes, int endMinutes, bool guest = true,
                   const QString& calendar = u"Work"_s)
{
    CalEvent e;
    e.id = id;
    e.title = title;
    e.start = now.addSecs(startMinutes * 60);
    e.end = now.addSecs(endMinutes * 60);
    e.calendar = calendar;
    if (guest)
        e.attendeeDetails = { { u"Sam"_s, u"sam@example.com"_s, false } };
    return e;
}

QStringList ids(const QList<CalEvent>& events)
{
    QStringList list;
    for (const CalEvent& e : events)
        list << e.id;
    return list;
}

QString idOf(const std::optional<CalEvent>& event)
{
    return event ? event->id : u"<none>"_s;
}
} // namespace

class TestUpcomingEvents final : public QObject
{
    Q_OBJECT

private slots:
    void listIsInStartOrderWithItsCalendars()
    {
        const UpcomingEvents list({ makeEvent(u"late"_s, u"B"_s, 60, 90, true, u"Work"_s),
                                    makeEvent(u"tieA"_s, u"A"_s, 30, 40, true, u"Home"_s),
                                    makeEvent(u"tieB"_s, u"A"_s, 30, 45, true, QString()),
                                    makeEvent(u"early"_s, u"C"_s, -30, -10, true, u"Work"_s) });
        QCOMPARE(ids(list.events()), (QStringList { u"early"_s, u"tieA"_s, u"tieB"_s, u"late"_s }));
        QCOMPARE(list.calendarNames(), (QStringList { u"Home"_s, u"Work"_s }));
        QCOMPARE(idOf(list.find(u"tieB"_s)), u"tieB"_s);
        QVERIFY(!list.find(u"missing"_s));
    }

    void shownKeepsRecentVisibleRealEventsInStartOrder()
    {
        const UpcomingEvents list({
            makeEvent(u"ended59"_s, u"Standup"_s, -90, -59),
            makeEvent(u"ended61"_s, u"Old"_s, -120, -61),
            makeEvent(u"focus"_s, u"Focus Time"_s, 10, 60),
            makeEvent(u"ooo"_s, u"OUT OF OFFICE until Monday"_s, 10, 60),
            makeEvent(u"lunch"_s, u"Lunch"_s, 60, 120, false),
            makeEvent(u"hidden"_s, u"Private"_s, 5, 20, true, u"Home"_s),
            makeEvent(u"tieA"_s, u"Tie A"_s, 30, 40),
            makeEvent(u"tieB"_s, u"Tie B"_s, 30, 45),
        });
        const UpcomingEvents::Shown all = list.shown({ u"Home"_s }, now, 100);
        QCOMPARE(ids(all.first), (QStringList { u"ended59"_s, u"tieA"_s, u"tieB"_s, u"lunch"_s }));
        QCOMPARE(all.total, 4);
        const UpcomingEvents::Shown two = list.shown({}, now, 2);
        QCOMPARE(ids(two.first), (QStringList { u"ended59"_s, u"hidden"_s }));
        QCOMPARE(two.total, 5);
    }

    void nextMeetingIsTheFirstByStartThatHasNotEnded()
    {
        CalEvent endedJustNow = makeEvent(u"ended"_s, u"Call"_s, -30, 0);
        endedJustNow.end = now.addSecs(-1);
        const UpcomingEvents list({ makeEvent(u"later"_s, u"Demo"_s, 60, 90), endedJustNow,
                                    makeEvent(u"focus"_s, u"Focus block call"_s, 5, 30),
                                    makeEvent(u"solo"_s, u"Gym"_s, 2, 30, false),
                                    makeEvent(u"home"_s, u"Parents"_s, -10, 20, true, u"Home"_s),
                                    makeEvent(u"running"_s, u"Standup"_s, -5, 10) });
        QCOMPARE(idOf(list.nextMeeting({}, now)), u"home"_s);
        QCOMPARE(idOf(list.nextMeeting({ u"Home"_s }, now)), u"running"_s);
        // Later on the same list, as the tray's clock reads it.
        QCOMPARE(idOf(list.nextMeeting({ u"Home"_s }, now.addSecs(11 * 60))), u"later"_s);
        QCOMPARE(idOf(list.nextMeeting({}, now.addSecs(91 * 60))), u"<none>"_s);
    }

    void autoRecordTakesTheFirstTimedMeetingStartingInTime()
    {
        CalEvent allDay = makeEvent(u"allDay"_s, u"Offsite call"_s, -60, 600);
        allDay.allDay = true;
        const UpcomingEvents list(
            { allDay, makeEvent(u"ended"_s, u"Review"_s, -30, 0), makeEvent(u"solo"_s, u"Gym"_s, 0, 30, false),
              makeEvent(u"soon"_s, u"Standup"_s, 2, 30, true, u"Home"_s), makeEvent(u"later"_s, u"Demo"_s, 20, 50) });
        QCOMPARE(idOf(list.firstMeetingStartingBy(now.addSecs(60), now)), u"<none>"_s);
        // Hidden calendars are still recorded: hiding is for the views.
        QCOMPARE(idOf(list.firstMeetingStartingBy(now.addSecs(120), now)), u"soon"_s);
        QCOMPARE(idOf(list.firstMeetingStartingBy(now.addSecs(40 * 60), now.addSecs(30 * 60))), u"later"_s);
    }
};

PAVONET_TEST_CLASS(TestUpcomingEvents)
} // namespace TestUpcomingEventsFile
#include "TestUpcomingEvents.moc"
