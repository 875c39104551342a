#include "TestRegistry.h"

#include "db/CalEvent.h"
#include "db/MatchingRows.h"
#include "db/ProposalRows.h"
#include "doubles/TempDatabase.h"

#include <QSettings>
#include <QtTest>

namespace {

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

class TestLocalDBMatching final : public QObject
{
    Q_OBJECT

private slots:
    void init() { QSettings().clear(); }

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
        const CalendarContactMatch match = t.db().calendarContactMatch(event);
        QCOMPARE(match.contactId, contactId);
        QCOMPARE(match.confidence, confidence);
        QCOMPARE(match.reason, reason);
    }

    void callMatchAcceptsWhatAMeetingRefuses()
    {
        TempDatabase t;
        addPeople(t);
        const ContactMatch call = t.db().bestContactMatch(sevenOfTen, QString());
        QCOMPARE(call.contactId, QStringLiteral("ct:ten"));
        QCOMPARE(call.confidence, 0.7);
    }
};

PAVONET_TEST_CLASS(TestLocalDBMatching)
#include "TestLocalDBMatching.moc"
