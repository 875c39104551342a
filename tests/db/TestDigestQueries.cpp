#include "TestRegistry.h"

#include "db/DigestQueries.h"
#include "db/DigestRows.h"
#include "doubles/TempDatabase.h"

#include <QSettings>
#include <QtTest>

namespace TestDigestQueriesFile {
namespace {

constexpr qint64 dayStart = 1700000000000;
constexpr qint64 hour = 3600000;
constexpr qint64 dayEnd = dayStart + 24 * hour;
const QString dayStartISO = QStringLiteral("2023-11-14T00:00:00Z");

void addEvent(TempDatabase& t, const QString& id, qint64 startMs, int allDay = 0)
{
    t.engineExec(QStringLiteral("INSERT INTO calendar_event(id, workspace_id, title, start_ms, end_ms, all_day, "
                                "updated_at) VALUES('%1', 'local', '%1', %2, %3, %4, 1);")
                     .arg(id)
                     .arg(startMs)
                     .arg(startMs + hour)
                     .arg(allDay));
}

// Contacts, conversations, messages, notes and deals for the attendee briefs and the inbox glance.
void addPeople(TempDatabase& t)
{
    t.engineExec(QStringLiteral(
        "INSERT INTO contact(id, workspace_id, display_name, updated_at, deleted_at) VALUES "
        "('ct:ann', 'local', 'Ann Smith', 1, NULL), ('ct:bob', 'local', 'Bob', 1, NULL),"
        "('ct:gone', 'local', 'Gone', 1, 5);"
        "INSERT INTO contact_identity(id, workspace_id, contact_id, channel, handle, email) VALUES "
        "('i1', 'local', 'ct:ann', 'GMAIL', 'Ann@Acme.com', 'Ann@Acme.com');"
        "INSERT INTO unified_conversation(id, workspace_id, contact_id, channel, title, external_id, unread, last_ts, "
        "archived_at, muted, deleted_at) VALUES "
        "('read-new', 'local', 'ct:ann', 'GMAIL', 'Ann thread', 'x1', 0, 50, NULL, 0, NULL),"
        "('unread-old', 'local', 'ct:bob', 'WHATSAPP', NULL, 'x2', 2, 10, NULL, 0, NULL),"
        "('unread-new', 'local', NULL, 'TELEGRAM', 'Group', 'x3', 1, 40, NULL, 0, NULL),"
        "('nameless', 'local', NULL, 'SLACK', '', NULL, 0, 5, NULL, 0, NULL),"
        "('muted', 'local', NULL, 'SLACK', 'M', 'x5', 3, 60, NULL, 1, NULL),"
        "('archived', 'local', NULL, 'SLACK', 'A', 'x6', 3, 60, 7, 0, NULL),"
        "('deleted', 'local', 'ct:ann', 'SLACK', 'D', 'x7', 3, 90, NULL, 0, 7),"
        "('elsewhere', 'other', NULL, 'SLACK', 'O', 'x8', 3, 60, NULL, 0, NULL);"
        "INSERT INTO unified_message(id, conversation_id, body, ts, deleted_at) VALUES "
        "('m1', 'read-new', 'Older', 1, NULL), ('m2', 'read-new', 'Newest', 3, NULL),"
        "('m3', 'read-new', '', 4, NULL), ('m4', 'read-new', 'Deleted', 5, 9);"
        "INSERT INTO contact_note(id, workspace_id, contact_id, body, ts) VALUES "
        "('n1', 'local', 'ct:ann', 'Old note', 1), ('n2', 'local', 'ct:ann', 'New note\nsecond line', 2);"
        "INSERT INTO crm_deal(id, workspace_id, name, company, stage, updated_at, deleted_at) VALUES "
        "('d1', 'local', 'Acme renewal', 'ACME Corp', 'Proposal', 2, NULL),"
        "('d2', 'local', 'Acme pilot', 'Acme', 'Won', 1, NULL),"
        "('d3', 'local', 'Initech', 'Initech', '', 1, NULL),"
        "('d4', 'other', 'Globex', 'Globex', 'Lead', 1, NULL),"
        "('d5', 'local', 'Xy deal', 'xy', 'Lead', 1, NULL);"));
}

} // namespace

class TestDigestQueries final : public QObject
{
    Q_OBJECT

private slots:
    void init() { QSettings().clear(); }

    void digestCountsTheDay()
    {
        TempDatabase t;
        LocalDB& db = t.db();
        addEvent(t, QStringLiteral("at-start"), dayStart);
        addEvent(t, QStringLiteral("all-day"), dayStart + hour, 1);
        addEvent(t, QStringLiteral("next"), dayStart + 13 * hour);
        addEvent(t, QStringLiteral("later"), dayStart + 15 * hour);
        addEvent(t, QStringLiteral("at-end"), dayEnd);
        addEvent(t, QStringLiteral("yesterday"), dayStart - 1);
        t.engineExec(QStringLiteral(
            "INSERT INTO work_item(id, status) VALUES ('w1', 'open'), ('w2', 'Done'), ('w3', 'done'), "
            "('w4', 'closed'), ('w5', 'rejected'), ('w6', NULL);"
            "INSERT INTO work_message(id, created_at) VALUES ('m1', '2023-11-14T08:00:00Z'), "
            "('m2', '2023-11-13T23:59:59Z');"
            "INSERT INTO work_evidence(id, created_at) VALUES ('e1', '2023-11-14T00:00:00Z'), "
            "('e2', '2023-11-14T09:00:00Z');"
            "INSERT INTO \"update\"(id, body, created_at) VALUES ('u1', 'Morning', '2023-11-14T07:00:00Z'), "
            "('u2', 'Noon', '2023-11-14T12:00:00Z'), ('u3', 'Yesterday', '2023-11-13T22:00:00Z');"));

        db.setClock([] { return dayStart + 12 * hour; });
        QCOMPARE(DigestQueries(db).todayDigest(dayStart, dayEnd, dayStartISO),
                 (TodayDigest { 3, QStringLiteral("next"), 2, 3, QStringLiteral("Noon") }));

        // Once every meeting of the day has started there is no next one, but they still count.
        db.setClock([] { return dayEnd - 1; });
        const TodayDigest late = DigestQueries(db).todayDigest(dayStart, dayEnd, dayStartISO);
        QCOMPARE(late.meetingsToday, 3);
        QVERIFY(!late.nextMeetingTitle);
    }

    void digestWithoutWorkTables()
    {
        TempDatabase t;
        t.engineExec(QStringLiteral("DROP TABLE work_item; DROP TABLE work_message; DROP TABLE work_evidence; "
                                    "DROP TABLE \"update\";"));
        QCOMPARE(DigestQueries(t.db()).todayDigest(dayStart, dayEnd, dayStartISO),
                 (TodayDigest { 0, std::nullopt, 0, 0, std::nullopt }));
    }

    void meetingBriefFindsContactOrDeal_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("contactId");
        QTest::addColumn<QString>("briefName");
        QTest::addColumn<QString>("deal"); // "-" for none

        QTest::newRow("e-mail in another letter case, company deal")
            << " ANN@acme.com "
            << "" << true << "ct:ann"
            << "ann@acme.com" << QString::fromUtf8("Acme renewal \u00B7 Proposal");
        QTest::newRow("name in another letter case, no e-mail") << ""
                                                                << " bob " << true << "ct:bob"
                                                                << "bob"
                                                                << "-";
        QTest::newRow("unknown person of a company with a deal") << "zed@initech.io"
                                                                 << "Zed" << true << ""
                                                                 << "Zed"
                                                                 << "Initech";
        QTest::newRow("company label of two characters looks up no deal") << "zed@xy.com"
                                                                          << "" << false << ""
                                                                          << ""
                                                                          << "-";
        QTest::newRow("deal of another workspace") << "zed@globex.com"
                                                   << "" << false << ""
                                                   << ""
                                                   << "-";
        QTest::newRow("deleted contact") << ""
                                         << "Gone" << false << ""
                                         << ""
                                         << "-";
        QTest::newRow("nothing given") << ""
                                       << "  " << false << ""
                                       << ""
                                       << "-";
    }

    void meetingBriefFindsContactOrDeal()
    {
        QFETCH(QString, email);
        QFETCH(QString, name);
        QFETCH(bool, found);
        QFETCH(QString, contactId);
        QFETCH(QString, briefName);
        QFETCH(QString, deal);
        TempDatabase t;
        addPeople(t);
        const std::optional<AttendeeBrief> brief = DigestQueries(t.db()).meetingBrief(email, name);
        QCOMPARE(brief.has_value(), found);
        if (!found)
            return;
        QCOMPARE(brief->contactId, contactId);
        QCOMPARE(brief->name, briefName);
        QCOMPARE(brief->deal, deal == QLatin1String("-") ? std::nullopt : std::optional<QString>(deal));
        QCOMPARE(brief->id(), contactId.isEmpty() ? briefName : contactId);
        if (contactId.isEmpty())
            QCOMPARE(brief->lastTs, qint64(0));
    }

    void meetingBriefOfAContact()
    {
        TempDatabase t;
        addPeople(t);
        const std::optional<AttendeeBrief> brief
            = DigestQueries(t.db()).meetingBrief(QStringLiteral("ann@acme.com"), QStringLiteral("Ann S."));
        QVERIFY(brief);
        QCOMPARE(*brief,
                 (AttendeeBrief { "ct:ann", "Ann S.", "Newest", 50, "New note\nsecond line",
                                  QString::fromUtf8("Acme renewal \u00B7 Proposal") }));
    }

    void meetingPrepCacheOfTheActiveWorkspace()
    {
        TempDatabase t;
        t.engineExec(QStringLiteral("INSERT INTO meeting_prep_cache(event_id, workspace_id, title, raw_brief, "
                                    "ai_summary, model, generated_at) VALUES "
                                    "('ev1', 'local', 'Sync', 'raw', 'summary', 'm', 42),"
                                    "('ev2', 'other', 'Other', 'raw', 'summary', 'm', 43);"));
        LocalDB& db = t.db();
        QCOMPARE(DigestQueries(db).fetchMeetingPrepCache(QStringLiteral(" ev1\n")),
                 (MeetingPrepCacheRow { "ev1", "Sync", "raw", "summary", "m", 42 }));
        QVERIFY(!DigestQueries(db).fetchMeetingPrepCache(QStringLiteral("ev2")));
        QVERIFY(!DigestQueries(db).fetchMeetingPrepCache(QStringLiteral("   ")));
        t.engineExec(QStringLiteral("DROP TABLE meeting_prep_cache;"));
        QVERIFY(!DigestQueries(db).fetchMeetingPrepCache(QStringLiteral("ev1")));
    }

    void inboxGlanceShowsUnreadFirst()
    {
        TempDatabase t;
        addPeople(t);
        const QList<InboxGlanceRow> rows = DigestQueries(t.db()).fetchInboxGlance(10);
        QCOMPARE(rows,
                 (QList<InboxGlanceRow> { { "unread-new", "", "Group", "TELEGRAM", 1, 40, "" },
                                          { "unread-old", "ct:bob", "Bob", "WHATSAPP", 2, 10, "" },
                                          { "read-new", "ct:ann", "Ann Smith", "GMAIL", 0, 50, "Newest" },
                                          { "nameless", "", "?", "SLACK", 0, 5, "" } }));
        QCOMPARE(DigestQueries(t.db()).fetchInboxGlance(2).size(), 2);
    }
};

PAVONET_TEST_CLASS(TestDigestQueries)
} // namespace TestDigestQueriesFile
#include "TestDigestQueries.moc"
