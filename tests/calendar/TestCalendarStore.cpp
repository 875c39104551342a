#include "TestRegistry.h"

#include "calendar/CalendarStore.h"
#include "db/CalendarQueries.h"
#include "doubles/FakeCalendarBackend.h"
#include "doubles/ManualScheduler.h"
#include "doubles/TempDatabase.h"

#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

namespace TestCalendarStoreFile {
namespace {

constexpr qint64 now = 1'700'000'000'000;
constexpr qint64 minute = 60'000;

CalendarEntry entry(const QString& id, qint64 startMs, const QString& title = QStringLiteral("Sync"))
{
    CalendarEntry e;
    e.id = id;
    e.title = title;
    e.start = QDateTime::fromMSecsSinceEpoch(startMs);
    e.end = QDateTime::fromMSecsSinceEpoch(startMs + 30 * minute);
    e.calendarTitle = QStringLiteral("Work");
    return e;
}

struct Fixture
{
    TempDatabase t;
    ManualScheduler scheduler { now };
    FakeCalendarBackend* backend = nullptr;
    std::unique_ptr<CalendarStore> store;

    Fixture()
    {
        t.db().setClock([this] { return scheduler.nowMs(); });
        auto fake = std::make_unique<FakeCalendarBackend>();
        backend = fake.get();
        store = std::make_unique<CalendarStore>(std::move(fake), scheduler);
    }

    QStringList mirror()
    {
        return t
            .engineScalar(QStringLiteral("SELECT group_concat(id, ',') FROM (SELECT id FROM calendar_event "
                                         "ORDER BY start_ms, id);"))
            .value_or(QString())
            .split(QLatin1Char(','), Qt::SkipEmptyParts);
    }

    void addCommand(const QString& id, qint64 createdAt, const QString& workspace = QStringLiteral("local"),
                    qint64 startMs = now, qint64 endMs = now + 30 * minute, const QString& calendar = QString())
    {
        t.engineExec(QStringLiteral("INSERT INTO calendar_command(id, workspace_id, title, start_ms, end_ms, notes, "
                                    "location, calendar, status, created_at) VALUES('%1','%2','Title %1',%3,%4,NULL,"
                                    "'','%5','pending',%6);")
                         .arg(id, workspace)
                         .arg(startMs)
                         .arg(endMs)
                         .arg(calendar)
                         .arg(createdAt));
    }

    QString command(const QString& id)
    {
        return t
            .engineScalar(QStringLiteral("SELECT status || '|' || COALESCE(event_id,'NULL') || '|' || "
                                         "COALESCE(error,'NULL') FROM calendar_command WHERE id='%1';")
                              .arg(id))
            .value_or(QString());
    }
};

QStringList ids(const QList<CalEvent>& events)
{
    QStringList list;
    for (const CalEvent& e : events)
        list << e.id;
    return list;
}

} // namespace

class TestCalendarStore : public QObject
{
    Q_OBJECT

private slots:
    void init() { QSettings().remove(CalendarStore::excludedCalendarsKey); }

    void bootstrapShowsTheMirrorThenReplacesItWithTheCalendar()
    {
        Fixture f;
        // Mirrored earlier: one ended 59 minutes ago (read back), one 61 minutes ago (not).
        QVERIFY(
            CalendarQueries(f.t.db())
                .replaceCalendarEvents(
                    { CalendarStore::eventFromEntry(entry(QStringLiteral("recent"), now - 89 * minute), QDateTime()),
                      CalendarStore::eventFromEntry(entry(QStringLiteral("old"), now - 91 * minute), QDateTime()) })
                .ok());
        f.backend->entries = { entry(QStringLiteral("b"), now + 60 * minute), entry(QStringLiteral("a1"), now),
                               entry(QStringLiteral("a2"), now) };
        QSignalSpy published(f.store.get(), &CalendarStore::eventsChanged);
        f.store->bootstrap(&f.t.db());
        QCOMPARE(ids(f.store->events()), QStringList { QStringLiteral("recent") });
        QCOMPARE(f.store->access(), CalendarStore::Access::Granted);

        QTRY_COMPARE(published.size(), 2);
        // Same start keeps the calendar's order.
        QCOMPARE(ids(f.store->events()),
                 (QStringList { QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("b") }));
        QCOMPARE(f.mirror(), (QStringList { QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("b") }));
    }

    void accessStates_data()
    {
        QTest::addColumn<CalendarBackend::Authorization>("status");
        QTest::addColumn<CalendarStore::Access>("access");
        QTest::addColumn<QString>("lastError");
        QTest::addColumn<bool>("reads");

        using A = CalendarBackend::Authorization;
        QTest::newRow("not determined") << A::NotDetermined << CalendarStore::Access::Unknown << QString() << false;
        QTest::newRow("write-only") << A::WriteOnly << CalendarStore::Access::Unknown << CalendarStore::writeOnlyNotice
                                    << false;
        QTest::newRow("denied keeps the earlier notice")
            << A::Denied << CalendarStore::Access::Denied << QStringLiteral("earlier") << false;
        QTest::newRow("full") << A::FullAccess << CalendarStore::Access::Granted << QString() << true;
    }

    void accessStates()
    {
        QFETCH(CalendarBackend::Authorization, status);
        QFETCH(CalendarStore::Access, access);
        QFETCH(QString, lastError);
        QFETCH(bool, reads);
        Fixture f;
        f.addCommand(QStringLiteral("c1"), 1);
        // An earlier failed request left a notice.
        f.backend->answer = { false, QStringLiteral("earlier") };
        f.store->requestAccess();
        QTRY_VERIFY(f.store->lastError().has_value());

        f.backend->status = status;
        f.store->bootstrap(&f.t.db());
        QCOMPARE(f.store->access(), access);
        QCOMPARE(f.store->lastError().value_or(QString()), lastError);
        QCOMPARE(f.scheduler.pendingCount(), reads ? 1 : 0);
        QCOMPARE(f.command(QStringLiteral("c1")).section(QLatin1Char('|'), 0, 0),
                 reads ? QStringLiteral("done") : QStringLiteral("pending"));
    }

    void accessRequestGrantsAndRefuses()
    {
        Fixture f;
        f.backend->status = CalendarBackend::Authorization::NotDetermined;
        f.backend->answer = { false, QString() };
        f.store->bootstrap(&f.t.db());
        f.store->requestAccess();
        QTRY_COMPARE(f.store->access(), CalendarStore::Access::Denied);
        QCOMPARE(f.store->lastError(), QStringLiteral("Calendar full access was not granted."));

        f.backend->answer = { true, QString() };
        f.backend->entries = { entry(QStringLiteral("x"), now) };
        f.store->requestAccess();
        QTRY_COMPARE(ids(f.store->events()), QStringList { QStringLiteral("x") });
        QCOMPARE(f.store->lastError(), std::nullopt);
        QCOMPARE(f.scheduler.pendingCount(), 1);
    }

    void accessRecheckReadsTheCalendarNotTheMirror()
    {
        Fixture f;
        f.backend->status = CalendarBackend::Authorization::NotDetermined;
        f.store->bootstrap(&f.t.db());
        QCOMPARE(f.scheduler.pendingCount(), 0);

        // Access granted since: the recheck reads the calendar and starts the command watch.
        f.backend->status = CalendarBackend::Authorization::FullAccess;
        f.backend->entries = { entry(QStringLiteral("x"), now) };
        f.store->recheckAccess();
        QCOMPARE(f.store->access(), CalendarStore::Access::Granted);
        QTRY_COMPARE(ids(f.store->events()), QStringList { QStringLiteral("x") });
        QCOMPARE(f.scheduler.pendingCount(), 1);

        // A mirror row written meanwhile never shows over the calendar's events.
        QVERIFY(CalendarQueries(f.t.db())
                    .replaceCalendarEvents(
                        { CalendarStore::eventFromEntry(entry(QStringLiteral("stale"), now), QDateTime()) })
                    .ok());
        f.backend->entries = { entry(QStringLiteral("y"), now) };
        QSignalSpy published(f.store.get(), &CalendarStore::eventsChanged);
        f.store->recheckAccess();
        QCOMPARE(ids(f.store->events()), QStringList { QStringLiteral("x") });
        QTRY_COMPARE(ids(f.store->events()), QStringList { QStringLiteral("y") });
        QCOMPARE(published.size(), 1);
        QCOMPARE(f.scheduler.pendingCount(), 1);
    }

    // The read is bounded to the upcoming events the mirror's readers keep; files cut short are named (the first
    // three), and the next read that cuts nothing clears the notice. The access line stays free of it.
    void cutShortFilesAreNamedUntilAReadCutsNothing()
    {
        Fixture f;
        f.backend->entries = { entry(QStringLiteral("x"), now) };
        f.backend->cutShort = { QStringLiteral("work/minutely.ics"), QStringLiteral("work/b.ics"),
                                QStringLiteral("home/c.ics"), QStringLiteral("home/d.ics") };
        QSignalSpy published(f.store.get(), &CalendarStore::eventsChanged);
        f.store->bootstrap(&f.t.db());
        QTRY_COMPARE(published.size(), 1);
        QCOMPARE(f.backend->lastBound.upcomingFrom, QDateTime::fromMSecsSinceEpoch(now - 60 * minute));
        QCOMPARE(f.backend->lastBound.perSeries, CalendarStore::mirrorReadLimit);
        QCOMPARE(
            f.store->notice().value_or(QString()),
            QStringLiteral("Some occurrences were left out: \u201Cwork/minutely.ics\u201D, \u201Cwork/b.ics\u201D, "
                           "\u201Chome/c.ics\u201D and 1 more repeat too often to show them all."));
        QVERIFY(!f.store->lastError());
        QCOMPARE(f.mirror(), QStringList { QStringLiteral("x") });

        f.backend->cutShort.clear();
        f.store->refresh();
        QTRY_COMPARE(published.size(), 2);
        QVERIFY(!f.store->notice());
    }

    void entriesBecomeEvents()
    {
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(now);
        CalendarEntry bare;
        bare.start = at.addSecs(600);
        bare.participants
            = { { QString(), QString(), false },
                { QStringLiteral("  Ann "), QStringLiteral("MAILTO:Ann.Lee%40Example.COM?subject=x"), false },
                { QString(), QStringLiteral("mailto:me@example.com"), true } };
        const CalEvent event = CalendarStore::eventFromEntry(bare, at);
        QCOMPARE(event.title, QStringLiteral("(no title)"));
        QCOMPARE(event.calendar, QStringLiteral("Calendar"));
        QCOMPARE(event.end, bare.start);
        QVERIFY(!event.id.isEmpty());
        QCOMPARE(event.id, event.id.toUpper());
        // Without an id of its own an event keeps one id across reads; another start or title is another event.
        QCOMPARE(CalendarStore::eventFromEntry(bare, at.addSecs(300)).id, event.id);
        CalendarEntry moved = bare;
        moved.start = at.addSecs(1200);
        CalendarEntry renamed = bare;
        renamed.title = QStringLiteral("Sync");
        CalendarEntry elsewhere = bare;
        elsewhere.calendarTitle = QStringLiteral("Home");
        QCOMPARE((QSet<QString> { event.id, CalendarStore::eventFromEntry(moved, at).id,
                                  CalendarStore::eventFromEntry(renamed, at).id,
                                  CalendarStore::eventFromEntry(elsewhere, at).id })
                     .size(),
                 4);
        QCOMPARE(event.attendees, 2);
        QCOMPARE(event.attendeeDetails.at(0),
                 (CalAttendee { QStringLiteral("Ann"), QStringLiteral("ann.lee@example.com"), false }));
        QCOMPARE(event.attendeeDetails.at(1), (CalAttendee { QString(), QStringLiteral("me@example.com"), true }));

        const CalEvent timeless = CalendarStore::eventFromEntry(CalendarEntry {}, at);
        QCOMPARE(timeless.start, at);
        QCOMPARE(timeless.end, at);
    }

    void hiddenCalendarsAreDisplayOnly()
    {
        Fixture f;
        CalendarEntry home = entry(QStringLiteral("h"), now);
        home.calendarTitle = QStringLiteral("Home");
        CalendarEntry blank = entry(QStringLiteral("n"), now);
        blank.calendarTitle = QStringLiteral("Work");
        f.backend->entries = { entry(QStringLiteral("w"), now), home, blank };
        f.store->bootstrap(&f.t.db());
        QTRY_COMPARE(f.store->events().size(), 3);
        QCOMPARE(f.store->calendarNames(), (QStringList { QStringLiteral("Home"), QStringLiteral("Work") }));
        QCOMPARE(CalendarStore::visible(f.store->events()), f.store->events());

        QSignalSpy changed(f.store.get(), &CalendarStore::excludedCalendarsChanged);
        f.store->toggleCalendar(QStringLiteral("Work"));
        f.store->toggleCalendar(QStringLiteral("Archive"));
        QCOMPARE(changed.size(), 2);
        QCOMPARE(QSettings().value(CalendarStore::excludedCalendarsKey).toStringList(),
                 (QStringList { QStringLiteral("Archive"), QStringLiteral("Work") }));
        QVERIFY(!f.store->isCalendarIncluded(QStringLiteral("Work")));
        QCOMPARE(ids(CalendarStore::visible(f.store->events())), QStringList { QStringLiteral("h") });
        QCOMPARE(f.mirror().size(), 3);

        f.store->toggleCalendar(QStringLiteral("Work"));
        QCOMPARE(QSettings().value(CalendarStore::excludedCalendarsKey).toStringList(),
                 QStringList { QStringLiteral("Archive") });
    }

    void commandsRunOldestFirstTwentyAPassInTheActiveWorkspace()
    {
        Fixture f;
        f.backend->status = CalendarBackend::Authorization::NotDetermined;
        f.store->bootstrap(&f.t.db());
        for (int i = 0; i < 25; ++i)
            f.addCommand(QStringLiteral("c%1").arg(i, 2, 10, QLatin1Char('0')), 100 - i);
        f.addCommand(QStringLiteral("other"), 1, QStringLiteral("elsewhere"));
        f.store->processPendingCommands();
        QCOMPARE(f.backend->saved.size(), 0);

        f.backend->status = CalendarBackend::Authorization::FullAccess;
        f.store->bootstrap(&f.t.db());
        QCOMPARE(f.backend->saved.size(), 20);
        // The oldest by created_at are c24 (76) .. c05 (95).
        QCOMPARE(f.command(QStringLiteral("c24")), QStringLiteral("done|fake-1|"));
        QCOMPARE(f.command(QStringLiteral("c04")).section(QLatin1Char('|'), 0, 0), QStringLiteral("pending"));
        QVERIFY(f.backend->saved.first().first.notes.isEmpty());

        f.scheduler.advance(CalendarStore::commandIntervalMs);
        QCOMPARE(f.backend->saved.size(), 25);
        QCOMPARE(f.command(QStringLiteral("other")).section(QLatin1Char('|'), 0, 0), QStringLiteral("pending"));
        // Restarting the watch keeps one timer.
        f.store->startCommandWatch();
        f.store->startCommandWatch();
        QCOMPARE(f.scheduler.pendingCount(), 1);
    }

    void refusedCommandFailsAndCalendarFallsBackToTheDefault()
    {
        Fixture f;
        f.backend->calendarList = { { QStringLiteral("ro"), QStringLiteral("Shared"), false },
                                    { QStringLiteral("work"), QStringLiteral("Work"), true } };
        f.addCommand(QStringLiteral("backwards"), 1, QStringLiteral("local"), now, now - minute);
        f.addCommand(QStringLiteral("readonly"), 2, QStringLiteral("local"), now, now + minute,
                     QStringLiteral("Shared"));
        f.store->bootstrap(&f.t.db());
        QCOMPARE(f.command(QStringLiteral("backwards")),
                 QStringLiteral("failed||The start date must be before the end date."));
        QCOMPARE(f.command(QStringLiteral("readonly")), QStringLiteral("done|fake-1|"));
        QCOMPARE(f.backend->saved.first().second, QStringLiteral("work"));
    }

    // Two copies of the application watch one file: while one is creating an event, the other runs a pass; each
    // command becomes exactly one event.
    void twoClaimersCarryOutEachCommandOnce()
    {
        Fixture a;
        LocalDB second(a.t.path());
        second.setClock([&a] { return a.scheduler.nowMs(); });
        auto fakeB = std::make_unique<FakeCalendarBackend>();
        FakeCalendarBackend* backendB = fakeB.get();
        CalendarStore storeB(std::move(fakeB), a.scheduler);
        for (int i = 0; i < 4; ++i)
            a.addCommand(QStringLiteral("c%1").arg(i), i);
        bool interleaved = false;
        a.backend->beforeSave = [&] {
            if (std::exchange(interleaved, true))
                return;
            storeB.bootstrap(&second);
        };
        a.store->bootstrap(&a.t.db());
        QVERIFY(interleaved);
        QCOMPARE(a.backend->saved.size() + backendB->saved.size(), 4);
        QCOMPARE(a.backend->saved.size(), 1);
        QCOMPARE(a.t.engineScalar(QStringLiteral("SELECT COUNT(*) FROM calendar_command WHERE status='done';")),
                 QStringLiteral("4"));
    }

    void claimedCommandLeftBehindIsFailedNotRepeated()
    {
        Fixture f;
        f.t.engineExec(QStringLiteral("INSERT INTO calendar_command(id, workspace_id, title, start_ms, end_ms, status, "
                                      "created_at, updated_at) VALUES('stuck','local','T',1,2,'processing',1,%1);")
                           .arg(now - CalendarStore::staleCommandMs - 1));
        f.store->bootstrap(&f.t.db());
        QVERIFY(f.command(QStringLiteral("stuck")).startsWith(QStringLiteral("failed||")));
        QCOMPARE(f.backend->saved.size(), 0);
    }

    void countdownTexts_data()
    {
        QTest::addColumn<qint64>("aheadMs");
        QTest::addColumn<QString>("countdown");
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("headline");

        QTest::newRow("60 s") << qint64(60'000) << "Now"
                              << "now"
                              << "Meeting starts now";
        QTest::newRow("61 s") << qint64(61'000) << "2m"
                              << "in 2m"
                              << "Next meeting in 2m";
        QTest::newRow("fraction") << qint64(200) << "Now"
                                  << "now"
                                  << "Meeting starts now";
        QTest::newRow("started 60 s ago") << qint64(-60'000) << "Now"
                                          << "now"
                                          << "Meeting starts now";
        QTest::newRow("started 61 s ago") << qint64(-61'000) << "Now"
                                          << "started"
                                          << "Meeting already started";
        QTest::newRow("60 minutes") << qint64(3'541'000) << "1h"
                                    << "in 1h"
                                    << "Next meeting in 1h";
        QTest::newRow("62 minutes") << qint64(3'661'000) << "1h2m"
                                    << "in 1h 2m"
                                    << "Next meeting in 1h 2m";
        QTest::newRow("600 minutes") << qint64(35'941'000) << "10h"
                                     << "in 10h"
                                     << "Next meeting in 10h";
        QTest::newRow("719 minutes") << qint64(43'140'000) << "11h"
                                     << "in 11h 59m"
                                     << "Next meeting in 11h 59m";
        QTest::newRow("720 minutes") << qint64(43'200'000) << "12h"
                                     << "in 12h"
                                     << "Next meeting in 12h";
        QTest::newRow("25 hours") << qint64(90'000'000) << "2d"
                                  << "in 2d"
                                  << "Next meeting in 2d";
        QTest::newRow("8699 minutes") << qint64(8699LL * 60'000) << "6d"
                                      << "in 6d"
                                      << "Next meeting in 6d";
    }

    void countdownTexts()
    {
        QFETCH(qint64, aheadMs);
        QFETCH(QString, countdown);
        QFETCH(QString, relative);
        QFETCH(QString, headline);
        const QDateTime from = QDateTime::fromMSecsSinceEpoch(now);
        const QDateTime target = from.addMSecs(aheadMs);
        QCOMPARE(CalendarStore::compactCountdown(target, from), countdown);
        QCOMPARE(CalendarStore::relativeStart(target, from), relative);
        CalEvent e;
        e.start = target;
        QCOMPARE(CalendarStore::nextMeetingHeadline(e, from), headline);
    }

    void farStartNamesTheDay()
    {
        const QDateTime from(QDate(2026, 3, 1), QTime(9, 0));
        const QDateTime start = from.addSecs(8700 * 60);
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        QCOMPARE(CalendarStore::relativeStart(start, from), QStringLiteral("on Mar 7"));
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        QCOMPARE(CalendarStore::relativeStart(start, from), QStringLiteral("on 7. März"));
        QLocale::setDefault(QLocale::c());
    }
};

PAVONET_TEST_CLASS(TestCalendarStore)
} // namespace TestCalendarStoreFile
#include "TestCalendarStore.moc"
