#include "menubar/CalendarTab.h"

#include "TestRegistry.h"
#include "base/WorkerRead.h"
#include "calendar/CalendarSource.h"
#include "calendar/MirrorCalendarSource.h"
#include "db/CalendarQueries.h"
#include "doubles/TempDatabase.h"
#include "menubar/CalendarTabController.h"
#include "menubar/DrawnRows.h"
#include "menubar/MenuBarPanelState.h"

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

namespace TestCalendarTabFile {
namespace {
using namespace Qt::StringLiterals;
using Body = CalendarTabController::Body;

// The calendar store's side of the tab, set by the test: the store itself is another area's.
class ScriptedCalendar final : public CalendarSource
{
public:
    Access access() const override { return m_access; }
    std::optional<QString> lastError() const override { return m_lastError; }
    std::shared_ptr<const UpcomingEvents> upcoming() const override { return m_upcoming; }
    QStringList excludedCalendars() const override { return m_excluded; }
    void toggleCalendar(const QString& name) override
    {
        if (!m_excluded.removeAll(name))
            m_excluded << name;
        emit changed();
    }
    void refresh() override { ++refreshes; }
    void requestAccess() override { ++accessRequests; }
    bool canOpenCalendarApp() const override { return true; }
    void openCalendarApp() override { }

    void set(Access access, std::optional<QString> lastError, QList<CalEvent> events)
    {
        m_access = access;
        m_lastError = std::move(lastError);
        m_upcoming = UpcomingEvents::make(std::move(events));
        emit changed();
    }

    int refreshes = 0;
    int accessRequests = 0;

private:
    Access m_access = Access::Unknown;
    std::optional<QString> m_lastError;
    std::shared_ptr<const UpcomingEvents> m_upcoming = UpcomingEvents::none();
    QStringList m_excluded;
};

const QDateTime now = QDateTime(QDate(2026, 3, 10), QTime(12, 0));

CalEvent makeEvent(const QString& id, const QString& title, int startMinutes, int endMinutes,
                   const QString& calendar = u"Work"_s)
{
    CalEvent e;
    e.id = id;
    e.title = title;
    e.start = now.addSecs(startMinutes * 60);
    e.end = now.addSecs(endMinutes * 60);
    e.calendar = calendar;
    return e;
}

QStringList ids(const QList<CalEvent>& events)
{
    QStringList list;
    for (const CalEvent& e : events)
        list << e.id;
    return list;
}
} // namespace

class TestCalendarTab final : public QObject
{
    Q_OBJECT

private slots:
    // A brief read still running on a worker would find its database folder gone and log after the test's log closed.
    void cleanup() { waitForWorkers(); }

    void bodyFollowsAccessErrorsAndEvents()
    {
        ScriptedCalendar calendar;
        MenuBarPanelState state;
        state.setNow(now);
        CalendarTabController controller(&calendar, nullptr, state);
        QList<CalEvent> twenty;
        for (int i = 0; i < 20; ++i)
            twenty << makeEvent(u"e%1"_s.arg(i), u"Meeting %1"_s.arg(i), 10 + i, 20 + i);

        calendar.set(CalendarSource::Access::Unknown, std::nullopt, twenty);
        QCOMPARE(controller.body(), Body::NotConnected);
        QCOMPARE(controller.bodySubtitle(), u"Connect the calendar to show meetings here."_s);
        const QString writeOnly
            = u"Pavonet has write-only Calendar access. Connect Calendar to grant full read access."_s;
        calendar.set(CalendarSource::Access::Unknown, writeOnly, twenty);
        QCOMPARE(controller.bodySubtitle(), writeOnly);
        calendar.set(CalendarSource::Access::Denied, std::nullopt, twenty);
        QCOMPARE(controller.body(), Body::Denied);
        QCOMPARE(controller.upcomingCount(), 20);
        calendar.set(CalendarSource::Access::Granted, u"boom"_s, twenty);
        QCOMPARE(controller.body(), Body::RefreshFailed);
        calendar.set(CalendarSource::Access::Granted, QString(), twenty);
        QCOMPARE(controller.body(), Body::Events);
        QCOMPARE(controller.rows().size(), 8);
        QCOMPARE(controller.moreCount(), 12);
        calendar.set(CalendarSource::Access::Granted, std::nullopt, {});
        QCOMPARE(controller.body(), Body::Empty);

        calendar.set(CalendarSource::Access::Denied, std::nullopt, twenty.mid(0, 9));
        CalendarTab tab(&controller, state);
        QVERIFY(!tab.findChild<QPushButton*>(u"refreshButton"_s)->isEnabled());
        tab.findChild<QPushButton*>(u"connectButton"_s)->click();
        QCOMPARE(calendar.accessRequests, 1);
        QCOMPARE(tab.findChild<QLabel*>(u"cardAccessory"_s)->text(), u"9 upcoming"_s);
        calendar.set(CalendarSource::Access::Granted, std::nullopt, twenty.mid(0, 9));
        QTRY_VERIFY(!tab.findChild<QPushButton*>(u"connectButton"_s));
        QCOMPARE(drawnRows(&tab, u"eventRow"_s).size(), 8);
        QCOMPARE(tab.findChild<QPushButton*>(u"showMoreButton"_s)->text(), u"Show 1 more in Calendar"_s);
    }

    void aRefreshDrawsAgainOnlyTheEventThatChanged()
    {
        ScriptedCalendar calendar;
        MenuBarPanelState state;
        state.setNow(now);
        CalendarTabController controller(&calendar, nullptr, state);
        QList<CalEvent> events { makeEvent(u"a"_s, u"A"_s, 10, 20), makeEvent(u"b"_s, u"B"_s, 30, 40),
                                 makeEvent(u"c"_s, u"C"_s, 50, 60) };
        calendar.set(CalendarSource::Access::Granted, std::nullopt, events);
        CalendarTab tab(&controller, state);
        const QList<QPointer<QWidget>> first = drawnRows(&tab, u"eventRow"_s);
        const QPointer<QPushButton> refresh = tab.findChild<QPushButton*>(u"refreshButton"_s);
        QCOMPARE(first.size(), 3);

        // The same events again, and a tick that moves no time: nothing is drawn again.
        calendar.set(CalendarSource::Access::Granted, std::nullopt, events);
        state.setNow(now.addSecs(1));
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QCOMPARE(drawnRows(&tab, u"eventRow"_s), first);
        QCOMPARE(tab.findChild<QPushButton*>(u"refreshButton"_s), refresh.data());

        events[1].title = u"B moved"_s;
        calendar.set(CalendarSource::Access::Granted, std::nullopt, events);
        QTRY_VERIFY(!first.at(1));
        const QList<QPointer<QWidget>> after = drawnRows(&tab, u"eventRow"_s);
        QCOMPARE(after.size(), 3);
        QCOMPARE(after.at(0), first.at(0));
        QCOMPARE(after.at(2), first.at(2));
        QVERIFY(after.at(1)->findChild<QLabel*>()->text() == u"B moved"_s);
        QCOMPARE(tab.findChild<QPushButton*>(u"refreshButton"_s), refresh.data());
    }

    void excludingACalendarHidesItsEventsButKeepsItsName()
    {
        ScriptedCalendar calendar;
        MenuBarPanelState state;
        state.setNow(now);
        CalendarTabController controller(&calendar, nullptr, state);
        calendar.set(CalendarSource::Access::Granted, std::nullopt,
                     { makeEvent(u"a"_s, u"A"_s, 10, 20, u"Work"_s), makeEvent(u"b"_s, u"B"_s, 10, 20, u"Home"_s),
                       makeEvent(u"c"_s, u"C"_s, 10, 20, QString()) });
        QCOMPARE(controller.calendarNames(), (QStringList { u"Home"_s, u"Work"_s }));
        controller.toggleCalendar(u"Home"_s);
        QCOMPARE(ids(controller.rows()), (QStringList { u"a"_s, u"c"_s }));
        QVERIFY(!controller.isIncluded(u"Home"_s));
        QCOMPARE(controller.calendarNames(), (QStringList { u"Home"_s, u"Work"_s }));
        controller.toggleCalendar(u"Home"_s);
        QCOMPARE(controller.upcomingCount(), 3);
    }

    void excludedCalendarsPersistAsAPreference()
    {
        MirrorCalendarSource first(nullptr);
        first.toggleCalendar(u"Work"_s);
        first.toggleCalendar(u"Birthdays"_s);
        MirrorCalendarSource second(nullptr);
        QCOMPARE(second.excludedCalendars(), (QStringList { u"Birthdays"_s, u"Work"_s }));
        second.toggleCalendar(u"Work"_s);
        second.toggleCalendar(u"Birthdays"_s);
        QVERIFY(first.excludedCalendars().isEmpty());
    }

    void mirrorIsReadFromTheDatabaseOffTheGuiThread()
    {
        TempDatabase database;
        const QDateTime start = QDateTime::currentDateTime().addSecs(3600);
        CalEvent mirrored = makeEvent(u"m1"_s, u"Design review"_s, 0, 30);
        mirrored.start = start;
        mirrored.end = start.addSecs(1800);
        QVERIFY(CalendarQueries(database.db()).replaceCalendarEvents({ mirrored }).ok());
        MirrorCalendarSource source(&database.db());
        QSignalSpy changed(&source, &CalendarSource::changed);
        source.refresh();
        QVERIFY(changed.wait(TestWait::timeoutMs));
        QCOMPARE(source.events().size(), 1);
        QCOMPARE(source.events().constFirst().title, u"Design review"_s);
        QCOMPARE(source.access(), CalendarSource::Access::Unknown);
    }

    void onePreparationAtATimeAndCachedBriefsRegenerate()
    {
        TempDatabase database;
        database.engineExec(u"INSERT INTO meeting_prep_cache(event_id, workspace_id, title, raw_brief, ai_summary, "
                            "model, generated_at) VALUES('b', '%1', 'B', 'raw', '', 'Raw LocalDB brief', 1);"_s.arg(
                                database.db().activeWorkspaceId()));
        ScriptedCalendar calendar;
        MenuBarPanelState state;
        state.setNow(now);
        CalendarTabController controller(&calendar, &database.db(), state);
        calendar.set(CalendarSource::Access::Granted, std::nullopt,
                     { makeEvent(u"a"_s, u"A"_s, 10, 20), makeEvent(u"b"_s, u"B"_s, 30, 40) });
        QTRY_VERIFY(controller.hasCachedBrief(u"b"_s));
        QVERIFY(!controller.hasCachedBrief(u"a"_s));
        QVERIFY(!controller.canPrepare());

        QList<std::pair<QString, bool>> started;
        controller.setMeetingPrepRunner([&started](const CalEvent& e, bool regenerate) {
            started.append({ e.id, regenerate });
        });
        CalendarTab tab(&controller, state);
        QStringList titles;
        for (QPushButton* button : tab.findChildren<QPushButton*>(u"briefButton"_s))
            titles << button->text();
        QCOMPARE(titles, (QStringList { u"Prepare"_s, u"Regenerate"_s }));

        state.setMeetingPrepNotice(u"old notice"_s);
        // Pressed in the tab: the row is rebuilt after the click, not inside it.
        tab.findChildren<QPushButton*>(u"briefButton"_s).at(1)->click();
        controller.prepare(controller.rows().at(0), false);
        QCOMPARE(started, (QList<std::pair<QString, bool>> { { u"b"_s, true } }));
        QCOMPARE(state.preparingMeetingId(), std::optional<QString>(u"b"_s));
        QVERIFY(!state.meetingPrepNotice());
        QTRY_VERIFY(!tab.findChildren<QPushButton*>(u"briefButton"_s).constFirst()->isEnabled());
        for (QPushButton* button : tab.findChildren<QPushButton*>(u"briefButton"_s))
            QVERIFY(!button->isEnabled());
    }

    void attendeesAndTimesReadAsPeopleExpect()
    {
        CalEvent e = makeEvent(u"x"_s, u"X"_s, 60, 90);
        e.attendeeDetails = { { u"Me"_s, u"me@x.org"_s, true },    { u"  "_s, u" ann@x.org "_s, false },
                              { u"Bob"_s, u"bob@x.org"_s, false }, { QString(), QString(), false },
                              { u"Cy"_s, QString(), false },       { u"Di"_s, QString(), false } };
        QCOMPARE(CalendarTabController::attendeeSummary(e), u"ann@x.org \u00B7 Bob \u00B7 Cy"_s);
        e.attendeeDetails = { { u"Me"_s, u"me@x.org"_s, true } };
        QVERIFY(CalendarTabController::attendeeSummary(e).isEmpty());

        // Hours and minutes, also in the C locale (a session without LANG), whose short time carries seconds.
        const QLocale previous;
        QLocale::setDefault(QLocale::c());
        const auto restore = qScopeGuard([&previous] { QLocale::setDefault(previous); });
        const QString hm = u"HH:mm"_s;
        QCOMPARE(CalendarTabController::timeRange(e, now),
                 e.start.toLocalTime().toString(hm) + u'-' + e.end.toLocalTime().toString(hm));
        const CalEvent tomorrow = makeEvent(u"y"_s, u"Y"_s, 24 * 60, 24 * 60 + 30);
        QCOMPARE(CalendarTabController::timeRange(tomorrow, now),
                 QLocale::c().toString(tomorrow.start.toLocalTime().date(), QLocale::ShortFormat) + u' '
                     + tomorrow.start.toLocalTime().toString(hm) + u'-' + tomorrow.end.toLocalTime().toString(hm));
    }
};

PAVONET_TEST_CLASS(TestCalendarTab)
} // namespace TestCalendarTabFile
#include "TestCalendarTab.moc"
