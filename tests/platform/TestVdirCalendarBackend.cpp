#include "TestRegistry.h"

#include "platform/VdirCalendarBackend.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

namespace {

void write(const QString& path, const QByteArray& body)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + body + "END:VCALENDAR\r\n");
}

QDateTime utc(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone::utc());
}

const CalendarEntry* byId(const QList<CalendarEntry>& entries, const QString& id)
{
    for (const CalendarEntry& entry : entries) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

// Everything in the window, under a bound too wide to cut anything.
QList<CalendarEntry> vdirEntries(const VdirCalendarBackend& backend, const QDateTime& from, const QDateTime& to)
{
    const CalendarRead read = backend.events(from, to, { from, 1000, 10000 });
    return read.entries;
}

QStringList vdirSortedIds(const QList<CalendarEntry>& entries)
{
    QStringList ids;
    for (const CalendarEntry& entry : entries)
        ids << entry.id;
    ids.sort();
    return ids;
}

QByteArray vdirEvent(const QByteArray& uid, const QByteArray& lines)
{
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nSUMMARY:" + uid + "\r\n" + lines + "END:VEVENT\r\n";
}

} // namespace

class TestVdirCalendarBackend : public QObject
{
    Q_OBJECT

private slots:
    // A weekly series in a zone the file only names: one entry per occurrence, an excluded date left out, a moved
    // occurrence shown at its new time under the id of the one it replaces.
    void recurringSeriesGivesEachOccurrenceItsOwnId()
    {
        QTemporaryDir dir;
        write(dir.filePath(QStringLiteral("work/standup.ics")),
              "BEGIN:VEVENT\r\nUID:standup\r\nSUMMARY:Standup\r\n"
              "DTSTART;TZID=Europe/Berlin:20260105T090000\r\nDTEND;TZID=Europe/Berlin:20260105T091500\r\n"
              "RRULE:FREQ=WEEKLY;COUNT=5\r\nEXDATE;TZID=Europe/Berlin:20260112T090000\r\nEND:VEVENT\r\n"
              "BEGIN:VEVENT\r\nUID:standup\r\nSUMMARY:Standup (moved)\r\n"
              "RECURRENCE-ID;TZID=Europe/Berlin:20260119T090000\r\n"
              "DTSTART;TZID=Europe/Berlin:20260119T130000\r\nDTEND;TZID=Europe/Berlin:20260119T131500\r\n"
              "END:VEVENT\r\n");
        VdirCalendarBackend backend(dir.path());
        const QList<CalendarEntry> entries = vdirEntries(backend, utc(2026, 1, 1, 0, 0), utc(2026, 1, 31, 0, 0));
        QStringList ids;
        for (const CalendarEntry& entry : entries)
            ids << entry.id;
        // The fifth occurrence (Feb 2) lies outside the window.
        QCOMPARE(ids,
                 (QStringList { QStringLiteral("work/standup/20260105T080000Z"),
                                QStringLiteral("work/standup/20260119T080000Z"),
                                QStringLiteral("work/standup/20260126T080000Z") }));
        const CalendarEntry* moved = byId(entries, QStringLiteral("work/standup/20260119T080000Z"));
        QCOMPARE(moved->title, QStringLiteral("Standup (moved)"));
        QCOMPARE(*moved->start, utc(2026, 1, 19, 12, 0));
        const CalendarEntry& first = entries.first();
        QCOMPARE(*first.start, utc(2026, 1, 5, 8, 0));
        QCOMPARE(first.start->msecsTo(*first.end), 15 * 60 * 1000);
    }

    // A series that repeats every few minutes keeps, of the window, only the upcoming occurrences the bound allows
    // and as many just before; its file is named. The rule's grid holds after the jump over ten years, and a rule
    // with a count (walked, not jumped) ends the same way. An ordinary series beside it is whole.
    void runawaySeriesIsBoundedAndItsFileNamed_data()
    {
        QTest::addColumn<QByteArray>("rule");
        QTest::addColumn<QDateTime>("first");
        QTest::addColumn<int>("stepMinutes");
        QTest::newRow("every minute since yesterday") << QByteArray("FREQ=MINUTELY") << utc(2026, 3, 1, 12, 0) << 1;
        QTest::newRow("every seven minutes for ten years")
            << QByteArray("FREQ=MINUTELY;INTERVAL=7") << utc(2016, 1, 1, 0, 3) << 7;
        QTest::newRow("hourly with a count") << QByteArray("FREQ=HOURLY;COUNT=100000") << utc(2026, 2, 20, 9, 30) << 60;
    }

    void runawaySeriesIsBoundedAndItsFileNamed()
    {
        QFETCH(QByteArray, rule);
        QFETCH(QDateTime, first);
        QFETCH(int, stepMinutes);
        QTemporaryDir dir;
        write(dir.filePath(QStringLiteral("work/runaway.ics")),
              vdirEvent("runaway",
                        "DTSTART:" + first.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1()
                            + "\r\nDURATION:PT1M\r\nRRULE:" + rule + "\r\n"));
        write(dir.filePath(QStringLiteral("work/weekly.ics")),
              vdirEvent("weekly", "DTSTART:20260302T090000Z\r\nDURATION:PT30M\r\nRRULE:FREQ=WEEKLY\r\n"));

        const QDateTime upcomingFrom = utc(2026, 3, 2, 11, 0);
        const CalendarRead read = VdirCalendarBackend(dir.path())
                                      .events(utc(2026, 3, 1, 12, 0), utc(2026, 4, 1, 0, 0), { upcomingFrom, 5, 100 });
        QCOMPARE(read.cutShort, QStringList { QStringLiteral("work/runaway.ics") });

        // The first occurrence that ends at or after upcomingFrom, on the rule's grid.
        const qint64 step = stepMinutes * 60;
        const qint64 k = (first.secsTo(upcomingFrom) - 60 + step - 1) / step;
        const QDateTime firstUpcoming = first.addSecs(k * step);
        QStringList expected;
        for (int i = -5; i < 5; ++i)
            expected << QStringLiteral("work/runaway/")
                    + firstUpcoming.addSecs(i * step).toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
        for (const char* day : { "0302", "0309", "0316", "0323", "0330" })
            expected << QStringLiteral("work/weekly/2026%1T090000Z").arg(QLatin1String(day));
        expected.sort();
        QCOMPARE(vdirSortedIds(read.entries), expected);
    }

    // Of the whole read, the earliest upcoming occurrences the total allows are kept, and the files that lost any
    // are named; a file whose occurrences all fit is not.
    void totalBoundKeepsTheEarliestAndNamesWhatItCut()
    {
        QTemporaryDir dir;
        write(dir.filePath(QStringLiteral("a/early.ics")),
              vdirEvent("early", "DTSTART:20260302T080000Z\r\nDURATION:PT30M\r\nRRULE:FREQ=DAILY;COUNT=2\r\n"));
        write(dir.filePath(QStringLiteral("a/daily.ics")),
              vdirEvent("daily", "DTSTART:20260302T090000Z\r\nDURATION:PT30M\r\nRRULE:FREQ=DAILY\r\n"));
        write(dir.filePath(QStringLiteral("b/hourly.ics")),
              vdirEvent("hourly", "DTSTART:20260302T093000Z\r\nDURATION:PT10M\r\nRRULE:FREQ=HOURLY\r\n"));
        const CalendarRead read
            = VdirCalendarBackend(dir.path())
                  .events(utc(2026, 3, 2, 0, 0), utc(2026, 3, 9, 0, 0), { utc(2026, 3, 2, 0, 0), 50, 5 });
        QCOMPARE(
            vdirSortedIds(read.entries),
            (QStringList { QStringLiteral("a/daily/20260302T090000Z"), QStringLiteral("a/early/20260302T080000Z"),
                           QStringLiteral("b/hourly/20260302T093000Z"), QStringLiteral("b/hourly/20260302T103000Z"),
                           QStringLiteral("b/hourly/20260302T113000Z") }));
        QCOMPARE(read.cutShort,
                 (QStringList { QStringLiteral("a/daily.ics"), QStringLiteral("a/early.ics"),
                                QStringLiteral("b/hourly.ics") }));
    }

    // An occurrence moved into the window from a date beyond it is kept; extra dates (RDATE, also as a period with
    // its own length, and on a series without a rule) are occurrences, one that the rule gives as well only once.
    void movedOccurrencesAndExtraDatesAreKept()
    {
        QTemporaryDir dir;
        write(dir.filePath(QStringLiteral("work/review.ics")),
              vdirEvent("review",
                        "DTSTART:20260105T090000Z\r\nDURATION:PT30M\r\nRRULE:FREQ=WEEKLY\r\n"
                        "RDATE:20260114T100000Z,20260112T090000Z\r\nRDATE;VALUE=PERIOD:20260121T100000Z/PT2H\r\n"
                        "RDATE:20260210T100000Z\r\n")
                  + vdirEvent("review",
                              "RECURRENCE-ID:20260302T090000Z\r\nDTSTART:20260128T150000Z\r\nDURATION:PT30M\r\n"));
        write(dir.filePath(QStringLiteral("work/trip.ics")),
              vdirEvent("trip", "DTSTART:20260103T080000Z\r\nDURATION:PT1H\r\nRDATE:20260120T080000Z\r\n"));
        const QList<CalendarEntry> entries
            = vdirEntries(VdirCalendarBackend(dir.path()), utc(2026, 1, 1, 0, 0), utc(2026, 1, 31, 0, 0));
        QCOMPARE(vdirSortedIds(entries),
                 (QStringList {
                     QStringLiteral("work/review/20260105T090000Z"), QStringLiteral("work/review/20260112T090000Z"),
                     QStringLiteral("work/review/20260114T100000Z"), QStringLiteral("work/review/20260119T090000Z"),
                     QStringLiteral("work/review/20260121T100000Z"), QStringLiteral("work/review/20260126T090000Z"),
                     QStringLiteral("work/review/20260302T090000Z"), QStringLiteral("work/trip/20260103T080000Z"),
                     QStringLiteral("work/trip/20260120T080000Z") }));
        const CalendarEntry* moved = byId(entries, QStringLiteral("work/review/20260302T090000Z"));
        QCOMPARE(*moved->start, utc(2026, 1, 28, 15, 0));
        const CalendarEntry* period = byId(entries, QStringLiteral("work/review/20260121T100000Z"));
        QCOMPARE(*period->end, utc(2026, 1, 21, 12, 0));
        const CalendarEntry* extra = byId(entries, QStringLiteral("work/trip/20260120T080000Z"));
        QCOMPARE(*extra->end, utc(2026, 1, 20, 9, 0));
    }

    void timesAllDayAndAttendees()
    {
        QTemporaryDir dir;
        write(dir.filePath(QStringLiteral("home/a.ics")),
              "BEGIN:VEVENT\r\nUID:holiday\r\nSUMMARY:Holiday\r\nDTSTART;VALUE=DATE:20260110\r\n"
              "DTEND;VALUE=DATE:20260111\r\nEND:VEVENT\r\n"
              "BEGIN:VTIMEZONE\r\nTZID:Custom/Plus2\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
              "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0200\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
              "BEGIN:VEVENT\r\nUID:zoned\r\nSUMMARY:Zoned\r\nDTSTART;TZID=Custom/Plus2:20260110T100000\r\n"
              "DURATION:PT45M\r\nLOCATION:Room 1\r\nDESCRIPTION:Agenda\r\n"
              "ATTENDEE;CN=Ann Lee:mailto:ann@example.com\r\nATTENDEE;CN=Me:MAILTO:Me@Example.com\r\n"
              "END:VEVENT\r\n"
              "BEGIN:VEVENT\r\nUID:outside\r\nSUMMARY:Later\r\nDTSTART:20260301T100000Z\r\nEND:VEVENT\r\n");
        QFile name(dir.filePath(QStringLiteral("home/displayname")));
        QVERIFY(name.open(QIODevice::WriteOnly));
        name.write("Family\n");
        name.close();
        write(dir.filePath(QStringLiteral("home/broken.ics")), "BEGIN:VEVENT\r\nthis is not");

        VdirCalendarBackend backend(dir.path(), { QStringLiteral(" me@example.COM ") });
        const QList<CalendarEntry> entries = vdirEntries(backend, utc(2026, 1, 9, 0, 0), utc(2026, 1, 12, 0, 0));
        QCOMPARE(entries.size(), 2);
        const CalendarEntry* holiday = byId(entries, QStringLiteral("home/holiday"));
        QVERIFY(holiday && holiday->allDay);
        QCOMPARE(*holiday->start, QDateTime(QDate(2026, 1, 10), QTime(0, 0)));
        QCOMPARE(holiday->calendarTitle, QStringLiteral("Family"));

        const CalendarEntry* zoned = byId(entries, QStringLiteral("home/zoned"));
        QVERIFY(zoned && !zoned->allDay);
        QCOMPARE(*zoned->start, utc(2026, 1, 10, 8, 0));
        QCOMPARE(*zoned->end, utc(2026, 1, 10, 8, 45));
        QCOMPARE(zoned->location, QStringLiteral("Room 1"));
        QCOMPARE(zoned->notes, QStringLiteral("Agenda"));
        QCOMPARE(zoned->participants.size(), 2);
        QCOMPARE(zoned->participants[0].name, QStringLiteral("Ann Lee"));
        QCOMPARE(zoned->participants[0].url, QStringLiteral("mailto:ann@example.com"));
        QVERIFY(!zoned->participants[0].isCurrentUser);
        QVERIFY(zoned->participants[1].isCurrentUser);
    }

    void accessFollowsTheFolder()
    {
        QTemporaryDir dir;
        VdirCalendarBackend missing(dir.filePath(QStringLiteral("calendars")));
        QCOMPARE(missing.authorizationStatus(), CalendarBackend::Authorization::NotDetermined);
        QVERIFY(missing.requestFullAccess().granted);
        QCOMPARE(missing.authorizationStatus(), CalendarBackend::Authorization::FullAccess);
        QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("calendars"))).permissions() & 0x0077, 0);

        QFile plain(dir.filePath(QStringLiteral("file")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        QCOMPARE(VdirCalendarBackend(plain.fileName()).authorizationStatus(),
                 CalendarBackend::Authorization::Restricted);
    }

    void savedEventIsReadBackUnderItsId()
    {
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath(QStringLiteral("b-personal")));
        QDir().mkpath(dir.filePath(QStringLiteral("a-team")));
        VdirCalendarBackend backend(dir.path());
        QCOMPARE(backend.defaultCalendarForNewEvents()->id, QStringLiteral("a-team"));

        const NewCalendarEvent event { QStringLiteral("Review"), utc(2026, 2, 1, 10, 0), utc(2026, 2, 1, 10, 30),
                                       QString(), QStringLiteral("Room 2") };
        const Result<QString> saved = backend.saveEvent(
            event, CalendarInfo { QStringLiteral("b-personal"), QStringLiteral("b-personal"), true });
        QVERIFY2(saved.ok(), qPrintable(saved.error()));
        QVERIFY(saved.value().startsWith(QLatin1String("b-personal/")));
        const QList<CalendarEntry> entries = vdirEntries(backend, utc(2026, 2, 1, 0, 0), utc(2026, 2, 2, 0, 0));
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().id, saved.value());
        QCOMPARE(*entries.first().start, event.start);
        QCOMPARE(entries.first().location, QStringLiteral("Room 2"));
        QVERIFY(entries.first().notes.isEmpty());

        const Result<QString> backwards
            = backend.saveEvent({ QStringLiteral("X"), event.end, event.start, QString(), QString() }, std::nullopt);
        QCOMPARE(backwards.error(), QStringLiteral("The start date must be before the end date."));
        QCOMPARE(VdirCalendarBackend(dir.filePath(QStringLiteral("none"))).saveEvent(event, std::nullopt).error(),
                 QStringLiteral("No calendar has been set for saving the event."));
    }
};

PAVONET_TEST_CLASS(TestVdirCalendarBackend)
#include "TestVdirCalendarBackend.moc"
