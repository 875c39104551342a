#include "TestRegistry.h"

#include "db/LocalDB.h"
#include "db/MeetingPrepQueries.h"
#include "doubles/TempDatabase.h"

#include <QRegularExpression>
#include <QtTest>

namespace TestMeetingPrepQueriesFile {
namespace {
using namespace Qt::StringLiterals;
const QString now = u"2025-03-05T12:00:00Z"_s;
} // namespace

class TestMeetingPrepQueries final : public QObject
{
    Q_OBJECT

private slots:
    void blankEventOrTitleMakesNoContext_data()
    {
        QTest::addColumn<QString>("eventId");
        QTest::addColumn<QString>("title");
        QTest::newRow("blank event id") << u" \n"_s << u"Sync"_s;
        QTest::newRow("blank title") << u"ev1"_s << u"  "_s;
    }

    void blankEventOrTitleMakesNoContext()
    {
        QFETCH(QString, eventId);
        QFETCH(QString, title);
        TempDatabase t;
        QVERIFY(!MeetingPrepQueries(t.db()).upsertMeetingContext(eventId, title, u"10:00"_s, now));
        QCOMPARE(t.db().scalar(u"SELECT COUNT(*) FROM work_context;"_s), std::optional(u"0"_s));
        QCOMPARE(MeetingPrepQueries(t.db()).upsertMeetingContext(u"EV1 "_s, u"Sync"_s, u"10:00"_s, now),
                 std::optional(u"ctx:gtm:meeting-ev1"_s));
    }

    void failedDecisionStillStampsTheContext()
    {
        TempDatabase t;
        MeetingPrepQueries queries(t.db());
        const std::optional<QString> context = queries.upsertMeetingContext(u"ev1"_s, u"Sync"_s, u"10:00"_s, now);
        QVERIFY(context);
        t.engineExec(u"CREATE TRIGGER refuse BEFORE INSERT ON work_decision BEGIN SELECT RAISE(ABORT, 'no'); END;"_s);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^LocalDB\\.run step failed"_s));
        const QString later = u"2025-03-05T13:00:00Z"_s;
        QVERIFY(!queries.insertProposedDecision(context, u"Review"_s, u"p"_s, u"r"_s, later));
        QCOMPARE(t.db().scalar(u"SELECT updated_at FROM work_context WHERE id=?;"_s, { *context }),
                 std::optional(later));
    }

    // A refused second write must not hand back what the first one stored as if it were new.
    void refusedWriteGivesNothing_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("meeting brief") << u"meeting_prep_cache"_s;
        QTest::newRow("meeting context") << u"work_context"_s;
    }

    void refusedWriteGivesNothing()
    {
        QFETCH(QString, table);
        TempDatabase t;
        MeetingPrepQueries queries(t.db());
        const auto store = [&queries, &table](const QString& text) {
            return table == u"work_context"_s
                ? queries.upsertMeetingContext(u"ev1"_s, text, u"10:00"_s, now).has_value()
                : queries.storeMeetingPrepCache(u"ev1"_s, u"Sync"_s, text, text, u"model"_s, 1).has_value();
        };
        QVERIFY(store(u"first"_s));
        t.engineExec(u"CREATE TRIGGER refuse BEFORE INSERT ON "_s + table
                     + u" BEGIN SELECT RAISE(ABORT, 'disk says no'); END;"_s);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^LocalDB\\.run step failed"_s));
        if (table == u"work_context"_s)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^MeetingPrepQueries.*disk says no"_s));
        QVERIFY(!store(u"second"_s));
    }
};

PAVONET_TEST_CLASS(TestMeetingPrepQueries)
} // namespace TestMeetingPrepQueriesFile
#include "TestMeetingPrepQueries.moc"
