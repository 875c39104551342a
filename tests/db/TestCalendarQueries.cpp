#include "TestRegistry.h"

#include "db/CalEvent.h"
#include "db/CalendarQueries.h"
#include "db/CalendarRows.h"
#include "db/MatchingRows.h"
#include "db/ProposalQueries.h"
#include "db/ProposalRows.h"
#include "doubles/TempDatabase.h"

#include <QRegularExpression>
#include <QSettings>
#include <QtTest>

namespace TestCalendarQueriesFile {
namespace {

constexpr qint64 baseTime = 1700000000000;
constexpr qint64 minute = 60000;

CalEvent calEvent(const QString& id, qint64 startMs, qint64 endMs, const QString& title = QStringLiteral("Meeting"))
{
    CalEvent e;
    e.id = id;
    e.title = title;
    e.start = QDateTime::fromMSecsSinceEpoch(startMs);
    e.end = QDateTime::fromMSecsSinceEpoch(endMs);
    e.calendar = QStringLiteral("Work");
    return e;
}

// A mirrored row as another writer could have left it.
void addMirrored(TempDatabase& t, const QString& id, const QString& workspace,
                 const QString& title = QStringLiteral("Old"), qint64 startMs = baseTime,
                 const QString& allDay = QStringLiteral("0"), const QString& attendeesJson = QStringLiteral("[]"))
{
    t.engineExec(
        QStringLiteral("INSERT INTO calendar_event(id, workspace_id, title, start_ms, end_ms, all_day, "
                       "attendees, attendees_json, updated_at) VALUES('%1', '%2', '%3', %4, %5, %6, 2, '%7', 1);")
            .arg(id, workspace, title)
            .arg(startMs)
            .arg(startMs + 30 * minute)
            .arg(allDay, attendeesJson));
}

QStringList mirroredIds(TempDatabase& t, const QString& workspace)
{
    return t
        .engineScalar(QStringLiteral("SELECT group_concat(id || '=' || title, ',') FROM (SELECT id, title FROM "
                                     "calendar_event WHERE workspace_id='%1' ORDER BY id);")
                          .arg(workspace))
        .value_or(QString())
        .split(',', Qt::SkipEmptyParts);
}

// Ten words of which a text naming seven scores 0.7: enough for a call, too little for a meeting.
const QString tenWords = QStringLiteral("Alpha Bravo Charlie Delta Echo Foxtrot Golf Hotel India Juliet");
const QString sevenOfTen = QStringLiteral("alpha bravo charlie delta echo foxtrot golf");

// Contacts with names and e-mail identities: Anna's address is stored in mixed case, Maria's only on a deleted
// identity, the user's own address belongs to a contact too, and another workspace knows a fourth address.
void addPeople(TempDatabase& t)
{
    t.engineExec(
        QStringLiteral("INSERT INTO contact(id, workspace_id, display_name, updated_at) VALUES"
                       "('ct:maria', 'local', 'Maria Lopez', 40), ('ct:anna', 'local', 'Anna Berg', 30),"
                       "('ct:me', 'local', 'Sam Rivers', 20), ('ct:ten', 'local', '%1', 10),"
                       "('ct:other', 'other', 'Olga Other', 50);"
                       "INSERT INTO contact_identity(id, workspace_id, contact_id, channel, handle, email, updated_at, "
                       "deleted_at) "
                       "VALUES"
                       "('id:EMAIL:anna', 'local', 'ct:anna', 'EMAIL', 'anna', 'Ann.Berg@Example.com', 5, NULL),"
                       "('id:EMAIL:maria', 'local', 'ct:maria', 'EMAIL', 'maria', 'maria@old.com', 5, 9),"
                       "('id:EMAIL:me', 'local', 'ct:me', 'EMAIL', 'me', 'me@x.com', 5, NULL),"
                       "('id:EMAIL:olga', 'other', 'ct:other', 'EMAIL', 'olga', 'olga@x.com', 5, NULL),"
                       "('id:EMAIL:anna-old', 'local', 'ct:maria', 'EMAIL', 'anna2', 'ann.berg@example.com', 1, NULL);")
            .arg(tenWords));
}

// Attendees written as "name|email" with a trailing "|me" for the user's own attendance.
QList<CalAttendee> attendees(const QStringList& written)
{
    QList<CalAttendee> list;
    for (const QString& line : written) {
        const QStringList parts = line.split(QLatin1Char('|'));
        list << CalAttendee { parts.value(0), parts.value(1), parts.value(2) == QLatin1String("me") };
    }
    return list;
}
} // namespace

class TestCalendarQueries final : public QObject
{
    Q_OBJECT

private slots:
    void init() { QSettings().clear(); }

    void mirrorReadsBackWhatWasStored()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        db.setClock([] { return baseTime; });
        CalEvent review = calEvent(QStringLiteral("review"), baseTime + 60 * minute, baseTime + 90 * minute);
        review.location = QStringLiteral("Room 4");
        review.notes = QStringLiteral("Bring \"numbers\"\nand slides");
        review.attendees = 3;
        review.attendeeDetails = { { QStringLiteral("Ann"), QStringLiteral("ann@acme.com"), false },
                                   { QStringLiteral("Me"), QStringLiteral("me@home.org"), true } };
        CalEvent holiday = calEvent(QStringLiteral("holiday"), baseTime - 120 * minute, baseTime + 600 * minute,
                                    QStringLiteral("Holiday"));
        holiday.allDay = true;

        QVERIFY(CalendarQueries(db).replaceCalendarEvents({ review, holiday }).ok());
        QCOMPARE(CalendarQueries(db).fetchMirroredCalendarEvents(200), (QList<CalEvent> { holiday, review }));
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT all_day || ' ' || attendees_json FROM calendar_event WHERE "
                                               "id='review';")),
                 QStringLiteral("0 [{\"currentUser\":false,\"email\":\"ann@acme.com\",\"name\":\"Ann\"},"
                                "{\"currentUser\":true,\"email\":\"me@home.org\",\"name\":\"Me\"}]"));
        QCOMPARE(CalendarQueries(db).fetchMirroredCalendarEvents(1).size(), 1);
    }

    void replacingTouchesOnlyTheActiveWorkspace()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        addMirrored(t, QStringLiteral("gone"), QStringLiteral("local"));
        addMirrored(t, QStringLiteral("theirs"), QStringLiteral("other"));
        addMirrored(t, QStringLiteral("shared"), QStringLiteral("other"));

        QVERIFY(CalendarQueries(db)
                    .replaceCalendarEvents(
                        { calEvent(QStringLiteral("a"), baseTime, baseTime + minute, QStringLiteral("v1")),
                          calEvent(QStringLiteral("shared"), baseTime, baseTime + minute, QStringLiteral("moved")),
                          calEvent(QStringLiteral("a"), baseTime, baseTime + minute, QStringLiteral("v2")) })
                    .ok());
        // The same id twice keeps the later event; an id mirrored by another workspace moves to this one.
        QCOMPARE(mirroredIds(t, QStringLiteral("local")), (QStringList { "a=v2", "shared=moved" }));
        QCOMPARE(mirroredIds(t, QStringLiteral("other")), (QStringList { "theirs=Old" }));

        QVERIFY(CalendarQueries(db).replaceCalendarEvents({}).ok());
        QCOMPARE(mirroredIds(t, QStringLiteral("local")), QStringList());
        QCOMPARE(mirroredIds(t, QStringLiteral("other")), (QStringList { "theirs=Old" }));
    }

    void mirrorReadLooksBackOneHour()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        db.setClock([] { return baseTime; });
        QVERIFY(CalendarQueries(db)
                    .replaceCalendarEvents(
                        { calEvent(QStringLiteral("ended-61"), baseTime - 120 * minute, baseTime - 61 * minute),
                          calEvent(QStringLiteral("later"), baseTime + 10 * minute, baseTime + 20 * minute),
                          calEvent(QStringLiteral("ended-59"), baseTime - 90 * minute, baseTime - 59 * minute) })
                    .ok());
        QStringList ids;
        for (const CalEvent& e : CalendarQueries(db).fetchMirroredCalendarEvents(200))
            ids << e.id;
        QCOMPARE(ids, (QStringList { "ended-59", "later" }));
    }

    void storedValuesAreReadStrictly_data()
    {
        QTest::addColumn<QString>("allDay");
        QTest::addColumn<QString>("attendeesJson");
        QTest::addColumn<bool>("readsAllDay");
        QTest::addColumn<int>("details");

        QTest::newRow("all day") << "1"
                                 << "[]" << true << 0;
        QTest::newRow("other flag values read as timed") << "2"
                                                         << "[]" << false << 0;
        QTest::newRow("attendees") << "0"
                                   << R"([{"name":"A","email":"a@x","currentUser":false}])" << false << 1;
        QTest::newRow("not JSON") << "0"
                                  << "[{" << false << 0;
        QTest::newRow("a key missing") << "0"
                                       << R"([{"name":"A","email":"a@x"}])" << false << 0;
        QTest::newRow("own attendance not a flag") << "0"
                                                   << R"([{"name":"A","email":"a@x","currentUser":1}])" << false << 0;
        QTest::newRow("one bad element spoils the list")
            << "0"
            << R"([{"name":"A","email":"a@x","currentUser":true},7])" << false << 0;
    }

    void storedValuesAreReadStrictly()
    {
        QFETCH(QString, allDay);
        QFETCH(QString, attendeesJson);
        QFETCH(bool, readsAllDay);
        QFETCH(int, details);
        TempDatabase t;
        t.db().setClock([] { return baseTime; });
        addMirrored(t, QStringLiteral("e"), QStringLiteral("local"), QStringLiteral("Old"), baseTime, allDay,
                    attendeesJson);
        const QList<CalEvent> events = CalendarQueries(t.db()).fetchMirroredCalendarEvents(200);
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.at(0).allDay, readsAllDay);
        QCOMPARE(events.at(0).attendeeDetails.size(), details);
        QCOMPARE(events.at(0).attendees, 2); // the stored count stands even when the details cannot be read
    }

    void otherConnectionsSeeTheOldMirrorOrTheNew()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        addMirrored(t, QStringLiteral("old-1"), QStringLiteral("local"));
        addMirrored(t, QStringLiteral("old-2"), QStringLiteral("local"));
        // The clock is read for every row written; each reading looks at the file through the engine's connection.
        QStringList seenByEngine;
        db.setClock([&t, &seenByEngine] {
            seenByEngine << mirroredIds(t, QStringLiteral("local")).join(' ');
            return baseTime;
        });
        QVERIFY(CalendarQueries(db)
                    .replaceCalendarEvents({ calEvent(QStringLiteral("new-1"), baseTime, baseTime + minute),
                                             calEvent(QStringLiteral("new-2"), baseTime, baseTime + minute),
                                             calEvent(QStringLiteral("new-3"), baseTime, baseTime + minute) })
                    .ok());
        QVERIFY(seenByEngine.size() >= 3);
        for (const QString& seen : seenByEngine)
            QCOMPARE(seen, QStringLiteral("old-1=Old old-2=Old"));
        QCOMPARE(mirroredIds(t, QStringLiteral("local")),
                 (QStringList { "new-1=Meeting", "new-2=Meeting", "new-3=Meeting" }));
    }

    void failedReplacementKeepsTheOldMirror()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        addMirrored(t, QStringLiteral("old-1"), QStringLiteral("local"));
        t.engineExec(QStringLiteral("CREATE TRIGGER refuse_boom BEFORE INSERT ON calendar_event WHEN NEW.title='boom' "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("LocalDB.run step failed .*refused.*"));
        QVERIFY(!CalendarQueries(db)
                     .replaceCalendarEvents(
                         { calEvent(QStringLiteral("new-1"), baseTime, baseTime + minute),
                           calEvent(QStringLiteral("new-2"), baseTime, baseTime + minute, QStringLiteral("boom")) })
                     .ok());
        QCOMPARE(mirroredIds(t, QStringLiteral("local")), (QStringList { "old-1=Old" }));
        // No transaction is left open: the engine writes at once.
        QVERIFY(t.engineExec(QStringLiteral("DELETE FROM calendar_event;")));
    }

    void replacementFollowsARepairedWorkspace()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        // The selection is empty while another workspace has conversations: the first question for the workspace
        // switches it, writing the selection with a transaction of its own.
        t.engineExec(QStringLiteral("INSERT INTO sync_workspace_selection(key, workspace_id, updated_at) "
                                    "VALUES('active', 'ws-empty', 1);"));
        t.engineExec(
            QStringLiteral("INSERT INTO unified_conversation(id, workspace_id, last_ts) VALUES('c1', 'ws-b', 1);"));

        QVERIFY(CalendarQueries(db)
                    .replaceCalendarEvents({ calEvent(QStringLiteral("e1"), baseTime, baseTime + minute) })
                    .ok());
        QCOMPARE(mirroredIds(t, QStringLiteral("ws-b")), (QStringList { "e1=Meeting" }));
        QCOMPARE(t.engineScalar(QStringLiteral("SELECT workspace_id FROM sync_workspace_selection;")),
                 QStringLiteral("ws-b"));
        QVERIFY(t.engineExec(QStringLiteral("DELETE FROM calendar_event;")));
    }

    void pendingCommandsComeOldestFirst()
    {
        TempDatabase t;
        t.engineExec(QStringLiteral("INSERT INTO calendar_command(id, workspace_id, title, start_ms, end_ms, notes, "
                                    "location, calendar, status, "
                                    "created_at) VALUES "
                                    "('c1', 'local', 'Third', 10, 20, 'n', 'l', 'Work', 'pending', 3),"
                                    "('c2', 'local', 'First', 11, 21, 'n', 'l', 'Work', 'pending', 1),"
                                    "('c3', 'local', 'Done', 12, 22, 'n', 'l', 'Work', 'done', 0),"
                                    "('c4', 'other', 'Elsewhere', 13, 23, 'n', 'l', 'Work', 'pending', 0),"
                                    "('c5', 'local', 'Second', 14, 24, NULL, NULL, NULL, 'pending', 2);"));
        LocalDB& db = t.db();
        QCOMPARE(CalendarQueries(db).fetchPendingCalendarCommands(20),
                 (QList<CalCommand> { { "c2", "First", 11, 21, "n", "l", "Work" },
                                      { "c5", "Second", 14, 24, "", "", "" },
                                      { "c1", "Third", 10, 20, "n", "l", "Work" } }));
        QCOMPARE(CalendarQueries(db).fetchPendingCalendarCommands(1).size(), 1);
        // Reading does not consume a command.
        QCOMPARE(CalendarQueries(db).fetchPendingCalendarCommands(20).size(), 3);
    }

    void calendarEventFindsItsContact_data()
    {
        QTest::addColumn<QStringList>("people");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("contactId");
        QTest::addColumn<double>("confidence");
        QTest::addColumn<QString>("reason");

        const QString byName = QStringLiteral("attendee/title name match");
        QTest::newRow("address in another case, newest identity wins")
            << QStringList { "Someone| ANN.BERG@example.COM \n" } << "Sync"
            << ""
            << "ct:anna" << 0.99 << "attendee email ann.berg@example.com";
        QTest::newRow("the first attendee with a known address wins")
            << QStringList { "X|unknown@x.com", "Sam|me@x.com", "Anna|ann.berg@example.com" } << "Sync"
            << ""
            << "ct:me" << 0.99 << "attendee email me@x.com";
        QTest::newRow("the user's own address is never used") << QStringList { "Sam|me@x.com|me" } << "Sync"
                                                              << ""
                                                              << "" << 0.0 << "";
        QTest::newRow("deleted identities and other workspaces give way to names")
            << QStringList { "Maria Lopez|maria@old.com", "|olga@x.com" } << "Intro"
            << ""
            << "ct:maria" << 1.0 << byName;
        QTest::newRow("a blank address is skipped") << QStringList { "Anna Berg| \t " } << "Intro"
                                                    << ""
                                                    << "ct:anna" << 1.0 << byName;
        QTest::newRow("title and notes together") << QStringList {} << "Call with Anna"
                                                  << "Berg wants pricing"
                                                  << "ct:anna" << 1.0 << byName;
        QTest::newRow("the user's own name does not count") << QStringList { "Anna Berg|anna@new.com|me" } << "Weekly"
                                                            << ""
                                                            << "" << 0.0 << "";
        QTest::newRow("a score of 0.7 is too little for a meeting") << QStringList {} << sevenOfTen << ""
                                                                    << "" << 0.0 << "";
        QTest::newRow("nothing known") << QStringList { "Zed|zed@x.com" } << "Lunch"
                                       << ""
                                       << "" << 0.0 << "";
    }

    void calendarEventFindsItsContact()
    {
        QFETCH(QStringList, people);
        QFETCH(QString, title);
        QFETCH(QString, notes);
        QFETCH(QString, contactId);
        QFETCH(double, confidence);
        QFETCH(QString, reason);

        TempDatabase t;
        addPeople(t);
        CalEvent event;
        event.title = title;
        event.notes = notes;
        event.attendeeDetails = attendees(people);
        const CalendarContactMatch match = CalendarQueries(t.db()).calendarContactMatch(event);
        QCOMPARE(match.contactId, contactId);
        QCOMPARE(match.confidence, confidence);
        QCOMPARE(match.reason, reason);
    }

    void callMatchAcceptsWhatAMeetingRefuses()
    {
        TempDatabase t;
        addPeople(t);
        const ContactMatch call = ProposalQueries(t.db()).bestContactMatch(sevenOfTen, QString());
        QCOMPARE(call.contactId, QStringLiteral("ct:ten"));
        QCOMPARE(call.confidence, 0.7);
    }
};

PAVONET_TEST_CLASS(TestCalendarQueries)
} // namespace TestCalendarQueriesFile
#include "TestCalendarQueries.moc"
