#include "menubar/MeetingPrepController.h"

#include "TestRegistry.h"
#include "db/KeptWrites.h"
#include "doubles/TempDatabase.h"
#include "menubar/CalendarTabController.h"
#include "menubar/MenuBarPanelState.h"

#include <QTimer>
#include <QtTest>

namespace TestMeetingPrepControllerFile {
namespace {
using namespace Qt::StringLiterals;

const QDateTime now = QDateTime::currentDateTime();

CalEvent meeting(const QString& title = u"Acme renewal"_s)
{
    CalEvent event;
    event.id = u"ev-1"_s;
    event.title = title;
    event.start = now.addSecs(3600);
    event.end = now.addSecs(5400);
    event.calendar = u"Work"_s;
    event.attendeeDetails = { { u"Me"_s, u"me@x.io"_s, true }, { u"Ann Smith"_s, u"ann@acme.com"_s, false } };
    event.attendees = 2;
    return event;
}

// An assistant that answers each request on the next turn of the event loop with the text set, or fails when none.
struct ScriptedAssistant
{
    std::optional<QString> name = u"Codex CLI"_s;
    std::optional<QString> answer;
    QStringList prompts;

    MenuBarAssistant hooks()
    {
        MenuBarAssistant assistant;
        assistant.availableName = [this] { return name; };
        assistant.respond
            = [this](const QString&, const QString& prompt, QObject* context, MenuBarAssistant::AnswerDone done) {
                  prompts << prompt;
                  QTimer::singleShot(0, context, [this, done] {
                      done(answer ? Result<QString>(*answer) : Result<QString>(Failure { u"codex exited"_s }));
                  });
                  return AssistantCall();
              };
        return assistant;
    }
};

struct PrepFixture
{
    TempDatabase database;
    MenuBarPanelState state;
    ScriptedAssistant assistant;
    MeetingPrepController controller { &database.db(), nullptr, state, assistant.hooks() };

    PrepFixture() { state.setNow(now); }

    bool prepare(const CalEvent& event, bool regenerate = false)
    {
        controller.prepare(event, regenerate);
        return QTest::qWaitFor([this] { return !state.preparingMeetingId(); }, 5000);
    }

    QString cached(const QString& column)
    {
        return database.engineScalar(u"SELECT %1 FROM meeting_prep_cache WHERE event_id='ev-1'"_s.arg(column))
            .value_or(u"no row"_s);
    }

    int count(const QString& table)
    {
        return database.engineScalar(u"SELECT COUNT(*) FROM %1"_s.arg(table)).value_or(u"-1"_s).toInt();
    }
};
} // namespace

class TestMeetingPrepController final : public QObject
{
    Q_OBJECT

private slots:
    void packetHasABlockPerExternalAttendeeWithFallbacks()
    {
        CalEvent event = meeting();
        event.location = u"Room 4"_s;
        event.notes = u"Bring numbers"_s;
        event.attendeeDetails << CalAttendee { u""_s, u"cfo@acme.com"_s, false }
                              << CalAttendee { u"Bo"_s, u"bo@acme.com"_s, false };
        const auto lookup = [](const CalAttendee& attendee) {
            MeetingPrepController::AttendeeFacts facts;
            if (attendee.email == u"ann@acme.com"_s)
                facts.brief = AttendeeBrief { u"ct:ann"_s,           u"Ann Smith"_s,
                                              u"See you Tuesday"_s,  now.addSecs(-7200).toMSecsSinceEpoch(),
                                              u"Prefers mornings"_s, u"Renewal \u00B7 Proposal"_s };
            if (attendee.email == u"bo@acme.com"_s) {
                facts.brief = AttendeeBrief { u"ct:bo"_s, u"Bo"_s, {}, 0, {}, std::nullopt };
            }
            return facts;
        };
        const QString expected = u"Meeting: Acme renewal\n\nWhen: "_s + CalendarTabController::timeRange(event, now)
            + u"\n\nCalendar: Work\n\n"_s
              u"Attendee: Ann Smith\nLast message: See you Tuesday\nLast touch: 2h ago\nOpen deal: Renewal \u00B7 "
              u"Proposal\nNotes: Prefers mornings\n\n\n"_s
              u"Attendee: cfo@acme.com\nNo history with cfo@acme.com yet.\n\n"_s
              u"Attendee: Bo\nLast message: No local messages yet.\nLast touch: No local timestamp yet.\nOpen deal: "
              u"No open deal found in LocalDB.\nNotes: No local notes yet.\n\n\n"_s
              u"Location/link: Room 4\n\nCalendar notes: Bring numbers"_s;
        QCOMPARE(MeetingPrepController::meetingPrepPacket(event, now, lookup), expected);

        CalEvent alone = meeting();
        alone.attendeeDetails = { { u"Me"_s, u"me@x.io"_s, true } };
        QVERIFY(MeetingPrepController::meetingPrepPacket(alone, now, lookup)
                    .endsWith(u"\n\nAttendees: No external attendees on the calendar event."_s));
    }

    void packetAppendsCuratedMemoryToTheKnownAttendee()
    {
        const auto lookup = [](const CalAttendee&) {
            return MeetingPrepController::AttendeeFacts {
                AttendeeBrief { u"ct:ann"_s, u"Ann"_s, {}, 0, {}, std::nullopt }, u"\n\nKNOWN CONTEXT: likes tea"_s
            };
        };
        QVERIFY(MeetingPrepController::meetingPrepPacket(meeting(), now, lookup)
                    .endsWith(u"Notes: No local notes yet.\n\n\nKNOWN CONTEXT: likes tea"_s));
    }

    void outboundWording_data()
    {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<bool>("outbound");
        QTest::newRow("capital follow-up") << u"Goal: Follow-Up on pricing"_s << true;
        QTest::newRow("follow up") << u"then follow up"_s << true;
        QTest::newRow("send with a space") << u"Send the deck"_s << true;
        QTest::newRow("reply") << u"reply to Ann"_s << true;
        QTest::newRow("email") << u"Email Bo"_s << true;
        QTest::newRow("draft") << u"draft a note"_s << true;
        QTest::newRow("message with a space") << u"message them"_s << true;
        QTest::newRow("plural messages alone") << u"Read her messages"_s << false;
        QTest::newRow("word at the very end") << u"we should send"_s << false;
        QTest::newRow("sender is not send") << u"the sender knows"_s << false;
        QTest::newRow("nothing outbound") << u"Who: Ann\nOne risk: budget"_s << false;
    }

    void outboundWording()
    {
        QFETCH(QString, summary);
        QFETCH(bool, outbound);
        QCOMPARE(MeetingPrepController::hasOutboundWording(summary), outbound);
    }

    void withoutAnAssistantThePacketIsCachedAndRegenerateSaysSo()
    {
        PrepFixture t;
        t.assistant.name.reset();
        QVERIFY(t.prepare(meeting()));
        QCOMPARE(t.cached(u"model"_s), MeetingPrepController::rawModel);
        QCOMPARE(t.cached(u"ai_summary"_s), t.cached(u"raw_brief"_s));
        QVERIFY(t.cached(u"raw_brief"_s).startsWith(u"Meeting: Acme renewal\n\nWhen: "_s));
        QCOMPARE(t.cached(u"workspace_id"_s), u"local"_s);
        QVERIFY(t.state.meetingPrepNotice()->contains(u"unavailable \u2014 showing the raw local brief."_s));
        QVERIFY(t.assistant.prompts.isEmpty());

        QVERIFY(t.prepare(meeting(), true));
        QCOMPARE(t.state.meetingPrepNotice(), std::optional(u"Brief regenerated."_s));
        QCOMPARE(t.count(u"meeting_prep_cache"_s), 1);
        QCOMPARE(t.count(u"work_decision"_s), 0);
    }

    void anAnswerIsCachedWithTheBackEndsNameAndAFailureFallsBack()
    {
        PrepFixture t;
        t.assistant.answer = u"Who: Ann\nSuggested goal: agree terms"_s;
        QVERIFY(t.prepare(meeting()));
        QCOMPARE(t.cached(u"ai_summary"_s), *t.assistant.answer);
        QCOMPARE(t.cached(u"model"_s), u"Codex CLI"_s);
        QVERIFY(!t.state.meetingPrepNotice());
        QCOMPARE(t.assistant.prompts.size(), 1);
        QCOMPARE(t.assistant.prompts.first(), t.cached(u"raw_brief"_s));

        t.assistant.answer.reset();
        QVERIFY(t.prepare(meeting()));
        QCOMPARE(t.state.meetingPrepNotice(), std::optional(u"JexAI failed \u2014 showing the raw local brief."_s));
        QCOMPARE(t.cached(u"model"_s), MeetingPrepController::rawModel);
    }

    void onePreparationAtATimeAndBlankTitlesAreNotCached()
    {
        PrepFixture t;
        t.assistant.answer = u"ok"_s;
        t.controller.prepare(meeting(), false);
        t.controller.prepare(meeting(u"Other"_s), false);
        QVERIFY(QTest::qWaitFor([&t] { return !t.state.preparingMeetingId(); }, 5000));
        QCOMPARE(t.assistant.prompts.size(), 1);
        QCOMPARE(t.cached(u"title"_s), u"Acme renewal"_s);

        t.database.engineExec(u"DELETE FROM meeting_prep_cache"_s);
        QVERIFY(t.prepare(meeting(u"  \n"_s)));
        QCOMPARE(t.state.meetingPrepNotice(), std::optional(u"Could not cache this meeting brief."_s));
        QCOMPARE(t.count(u"meeting_prep_cache"_s), 0);
    }

    void outboundSuggestionsFileANewDecisionUnderOneMeetingContext()
    {
        PrepFixture t;
        t.assistant.answer = u"Suggested goal: send the revised quote"_s;
        QVERIFY(t.prepare(meeting()));
        QCOMPARE(t.count(u"work_context"_s), 1);
        QCOMPARE(t.count(u"work_decision"_s), 1);
        const QString contextId = t.database.engineScalar(u"SELECT id FROM work_context"_s).value_or(QString());
        QCOMPARE(contextId, u"ctx:gtm:meeting-ev-1"_s);
        QCOMPARE(t.database.engineScalar(u"SELECT created_at FROM work_context"_s).value_or(QString()).size(), 20);
        QCOMPARE(
            t.database.engineScalar(u"SELECT context_id || '|' || status || '|' || risk || '|' || decided_by || "
                                    "'|' || title FROM work_decision"_s),
            std::optional(u"ctx:gtm:meeting-ev-1|proposed|external||Review outbound follow-up for Acme renewal"_s));
        QVERIFY(t.database.engineScalar(u"SELECT proposal FROM work_decision"_s)
                    ->endsWith(u"approved.\n\nSuggested goal: send the revised quote"_s));

        // A context made elsewhere for the same meeting keeps its own id; the second brief adds a second decision.
        t.database.engineExec(u"UPDATE work_context SET id='ctx:older', created_at='2020-01-01T00:00:00Z'"_s);
        QVERIFY(t.prepare(meeting(u"Acme renewal v2"_s)));
        QCOMPARE(t.count(u"work_context"_s), 1);
        QCOMPARE(t.database.engineScalar(u"SELECT id || '|' || created_at || '|' || title FROM work_context"_s),
                 std::optional(u"ctx:older|2020-01-01T00:00:00Z|Acme renewal v2"_s));
        QCOMPARE(t.count(u"work_decision"_s), 2);
        QCOMPARE(
            t.database.engineScalar(u"SELECT COUNT(DISTINCT id) FROM work_decision WHERE context_id='ctx:older'"_s),
            std::optional(u"1"_s));
    }

    // The brief comes while another program writes: the preparation waits with a notice rather than losing it, and
    // the brief and its suggestion are stored once the lock is free.
    void aBriefUnderAHeldLockIsCachedWhenFree()
    {
        PrepFixture t;
        t.database.db().setBusyTimeout(100);
        t.assistant.answer = u"Suggested goal: send the revised quote"_s;
        QVERIFY(t.database.engineExec(u"BEGIN IMMEDIATE;"_s));
        t.controller.prepare(meeting(), false);
        QTRY_COMPARE(t.database.db().kept().pendingCount(), 1);
        QVERIFY(t.state.preparingMeetingId());
        QCOMPARE(t.state.meetingPrepNotice(), u"Brief ready. Waiting to save it: another program is writing."_s);
        QVERIFY(t.database.engineExec(u"COMMIT;"_s));
        QTRY_VERIFY(!t.state.preparingMeetingId());
        QCOMPARE(t.cached(u"ai_summary"_s), u"Suggested goal: send the revised quote"_s);
        QCOMPARE(t.count(u"work_decision"_s), 1);
        QCOMPARE(t.state.meetingPrepNotice(), std::nullopt);
    }

    void withoutTheContextTableTheDecisionHasNoContext()
    {
        PrepFixture t;
        t.database.engineExec(u"DROP TABLE work_context"_s);
        t.assistant.answer = u"Reply to Ann about pricing"_s;
        QVERIFY(t.prepare(meeting()));
        QCOMPARE(t.count(u"work_decision"_s), 1);
        QCOMPARE(t.database.engineScalar(u"SELECT COALESCE(context_id, 'null') FROM work_decision"_s),
                 std::optional(u"null"_s));
    }

    void loadReadsTheBriefsOfTheFirstThreeExternalAttendeesAndTheCache()
    {
        PrepFixture t;
        t.database.engineExec(u"INSERT INTO contact(id, workspace_id, display_name, updated_at) VALUES "
                              "('ct:ann', 'local', 'Ann Smith', 1), ('ct:dan', 'local', 'Dan', 1);"
                              "INSERT INTO contact_identity(id, workspace_id, contact_id, channel, handle, email) "
                              "VALUES ('i1', 'local', 'ct:ann', 'EMAIL', 'ann@acme.com', 'ann@acme.com'),"
                              "('i2', 'local', 'ct:dan', 'EMAIL', 'dan@acme.com', 'dan@acme.com');"_s);
        CalEvent event = meeting();
        event.attendeeDetails << CalAttendee { u"Nobody"_s, u"nobody@x.io"_s, false }
                              << CalAttendee { u"Cy"_s, u"cy@x.io"_s, false }
                              << CalAttendee { u"Dan"_s, u"dan@acme.com"_s, false };
        QSignalSpy loaded(&t.controller, &MeetingPrepController::loaded);
        t.controller.load(event);
        QVERIFY(loaded.wait(TestWait::timeoutMs));
        QCOMPARE(t.controller.briefs().size(), 1);
        QCOMPARE(t.controller.briefs().first().contactId, u"ct:ann"_s);
        QVERIFY(!t.controller.cached());

        t.assistant.name.reset();
        QVERIFY(t.prepare(event));
        t.controller.load(std::nullopt);
        t.controller.load(event);
        QTRY_VERIFY(t.controller.cached().has_value());
        QCOMPARE(t.controller.cached()->model, MeetingPrepController::rawModel);
    }
};

PAVONET_TEST_CLASS(TestMeetingPrepController)
} // namespace TestMeetingPrepControllerFile
#include "TestMeetingPrepController.moc"
