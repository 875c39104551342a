#include "TestRegistry.h"

#include "calendar/CalendarStore.h"
#include "calendar/CallRecorder.h"
#include "calendar/MeetingAutoRecorder.h"
#include "db/CallRuleQueries.h"
#include "doubles/FakeAudioCapture.h"
#include "doubles/FakeCalendarBackend.h"
#include "doubles/FakeSystemNotifier.h"
#include "doubles/ManualMicrophonePermission.h"
#include "doubles/ManualScheduler.h"
#include "doubles/TempDatabase.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace TestMeetingAutoRecorderFile {
namespace {

constexpr qint64 now = 1'760'000'000'000;
constexpr qint64 minute = 60'000;

struct Fixture
{
    TempDatabase t;
    QTemporaryDir folder;
    ManualScheduler scheduler { now };
    ManualMicrophonePermission permission;
    FakeAudioCapture::Log micLog;
    FakeCalendarBackend* backend = nullptr;
    std::unique_ptr<CalendarStore> calendar;
    std::unique_ptr<CallRecorder> calls;
    QList<MeetingAppCandidate> apps;
    std::unique_ptr<MeetingAutoRecorder> auto_;

    // A meeting (another attendee) from `startMin` to `endMin` minutes from now.
    explicit Fixture(qint64 startMin = 1, qint64 endMin = 31)
    {
        t.db().setClock([this] { return scheduler.nowMs(); });
        auto fake = std::make_unique<FakeCalendarBackend>();
        backend = fake.get();
        CalendarEntry standup;
        standup.id = QStringLiteral("work/standup");
        standup.title = QStringLiteral("Standup");
        standup.start = QDateTime::fromMSecsSinceEpoch(now + startMin * minute);
        standup.end = QDateTime::fromMSecsSinceEpoch(now + endMin * minute);
        standup.participants = { { QStringLiteral("Sam"), QStringLiteral("mailto:sam@example.com"), false } };
        backend->entries = { standup };
        calendar = std::make_unique<CalendarStore>(std::move(fake), scheduler);
        calendar->bootstrap(&t.db());
        QTRY_COMPARE(calendar->events().size(), 1);

        CallRecorder::Services services;
        services.permission = &permission;
        services.microphone = FakeAudioCapture::factory(micLog);
        services.scheduler = &scheduler;
        services.callsFolder = folder.path();
        services.transcriber = [](const QString&, QObject*, std::function<void(Result<CallTranscript>)> done) {
            done(CallTranscript { QStringLiteral("hello"), QStringLiteral("m") });
        };
        services.assistant = [](const QString&, const QString&, QObject*, std::function<void(Result<QString>)> done) {
            done(QStringLiteral("summary"));
        };
        calls = std::make_unique<CallRecorder>(std::move(services));
        calls->setDb(&t.db());
        auto_ = std::make_unique<MeetingAutoRecorder>(
            scheduler, [this](QObject*, std::function<void(QList<MeetingAppCandidate>)> done) { done(apps); });
    }

    void attach() { auto_->attach(&t.db(), calendar.get(), calls.get()); }

    void enableWithoutConfirmation()
    {
        t.engineExec(QStringLiteral("UPDATE call_recording_rule SET enabled=1, consent_required=0;"));
        auto_->refresh();
    }

    QString state()
    {
        return t
            .engineScalar(QStringLiteral("SELECT status||'|'||COALESCE(call_id,'')||'|'||reason||'|'||"
                                         "(started_at IS NOT NULL)||(stopped_at IS NOT NULL) "
                                         "FROM call_auto_record_state WHERE calendar_event_id='work/standup';"))
            .value_or(QStringLiteral("<none>"));
    }

    // Moves the clock to `ms` after the start time, one evaluation interval at a time.
    void advanceTo(qint64 ms) { scheduler.advance(now + ms - scheduler.nowMs()); }
};

} // namespace

class TestMeetingAutoRecorder : public QObject
{
    Q_OBJECT

private slots:
    void defaultRuleRecordsNothing()
    {
        Fixture f(0, 30);
        MeetingAutoRecorder unattached(f.scheduler, {});
        QCOMPARE(unattached.statusText(), QStringLiteral("Auto-record is off."));
        QVERIFY(!unattached.rule().enabled);
        f.attach();
        QCOMPARE(f.t.engineScalar(QStringLiteral("SELECT id||'|'||enabled||'|'||consent_required FROM "
                                                 "call_recording_rule;")),
                 QStringLiteral("calendar-default|0|1"));
        QCOMPARE(f.auto_->statusText(), QStringLiteral("Auto-record is off."));
        QCOMPARE(f.permission.pendingCount(), 0);
    }

    void recordsAMeetingFromLeadToEndPlusGrace()
    {
        Fixture f(2, 32);
        f.attach();
        f.enableWithoutConfirmation();
        QCOMPARE(f.auto_->statusText(), QStringLiteral("Watching calendar for eligible meetings."));

        f.advanceTo(MeetingAutoRecorder::intervalMs * 4); // one minute before the start: inside the lead
        QCOMPARE(f.auto_->statusText(), QStringLiteral("Starting auto-record for Standup."));
        QCOMPARE(f.state(), QStringLiteral("started||Calendar rule matched.|10"));
        // While the microphone question is open no recording runs: that evaluation writes "stopped".
        f.scheduler.advance(MeetingAutoRecorder::intervalMs);
        QVERIFY(f.state().startsWith(QStringLiteral("stopped|")));
        f.permission.answer(true);
        QVERIFY(f.calls->isRecording());
        QCOMPARE(f.calls->activeCalendarEventId(), QStringLiteral("work/standup"));
        f.scheduler.advance(MeetingAutoRecorder::intervalMs);
        QCOMPARE(f.state(), QStringLiteral("recording|%1|Recording is active.|11").arg(*f.calls->activeCallId()));
        QCOMPARE(f.auto_->statusText(), QStringLiteral("Auto-recording Standup."));

        // Rule switched off meanwhile: the running recording is still followed and stopped.
        f.auto_->setEnabled(false);
        const QString callId = *f.calls->activeCallId();
        f.advanceTo(32 * minute + 120'000 - 1000);
        QVERIFY(f.calls->isRecording());
        f.advanceTo(32 * minute + 120'000 + MeetingAutoRecorder::intervalMs);
        QVERIFY(!f.calls->isRecording());
        QCOMPARE(f.state(), QStringLiteral("completed|%1|Event ended and stop grace elapsed.|11").arg(callId));
        QCOMPARE(f.t.engineScalar(QStringLiteral("SELECT calendar_event_id||'|'||source_app||'|'||consent_note FROM "
                                                 "call_recording;")),
                 QStringLiteral("work/standup|Calendar|") + MeetingAutoRecorder::consentNote);
    }

    void consentIsAskedBeforeAnyAutomaticStart()
    {
        Fixture f(0, 30);
        f.attach();
        QSignalSpy asked(f.auto_.get(), &MeetingAutoRecorder::confirmationRequested);
        f.auto_->setEnabled(true);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(f.auto_->awaitingConfirmationEventId(), QStringLiteral("work/standup"));
        QCOMPARE(f.auto_->statusText(), QStringLiteral("Confirm recording Standup: tell the participants first."));
        f.scheduler.advance(MeetingAutoRecorder::intervalMs);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(f.permission.pendingCount(), 0);
        QCOMPARE(f.state(), QStringLiteral("<none>"));

        f.auto_->skipRecording(QStringLiteral("work/standup"));
        QVERIFY(f.state().startsWith(QStringLiteral("skipped|")));
        QCOMPARE(f.auto_->statusText(), QStringLiteral("Already handled Standup for this calendar event."));

        // Asked on the desktop too; its Record button starts the recording.
        Fixture g(0, 30);
        FakeSystemNotifier desktop;
        g.auto_->setNotifier(&desktop);
        g.attach();
        g.auto_->setEnabled(true);
        QCOMPARE(desktop.posted().size(), 1);
        QCOMPARE(desktop.posted().first().title, QStringLiteral("Record Standup?"));
        QVERIFY(desktop.respond(QStringLiteral("auto-record:work/standup"), MeetingAutoRecorder::recordAction));
        QCOMPARE(g.permission.pendingCount(), 1);
        QCOMPARE(g.auto_->statusText(), QStringLiteral("Starting auto-record for Standup."));
    }

    void restartDuringARecordingMarksItInterrupted()
    {
        Fixture f(-5, 25);
        f.t.engineExec(QStringLiteral("INSERT INTO call_auto_record_state(id, workspace_id, calendar_event_id, title, "
                                      "status, call_id, started_at, updated_at) VALUES('auto:work/standup','local',"
                                      "'work/standup','Standup','recording','call-1',1,1);"));
        f.attach();
        f.enableWithoutConfirmation();
        QCOMPARE(f.auto_->statusText(), QStringLiteral("Previous auto-record for Standup was interrupted."));
        QCOMPARE(f.state(),
                 QStringLiteral("interrupted|call-1|Previous auto-record state was active but no recording "
                                "is running.|11"));
        f.scheduler.advance(MeetingAutoRecorder::intervalMs);
        QCOMPARE(f.auto_->statusText(), QStringLiteral("Already handled Standup for this calendar event."));
        QCOMPARE(f.permission.pendingCount(), 0);
    }

    void ruleSettersClampAndWaitingStates()
    {
        Fixture f(0, 30);
        MeetingAutoRecorder detached(f.scheduler, {});
        detached.setStartLeadSeconds(700);
        QCOMPARE(detached.rule().startLeadSeconds, 60);

        f.attach();
        f.auto_->setStartLeadSeconds(700);
        f.auto_->setStopGraceSeconds(-5);
        QCOMPARE(f.t.engineScalar(QStringLiteral("SELECT start_lead_seconds||'|'||stop_grace_seconds FROM "
                                                 "call_recording_rule;")),
                 QStringLiteral("600|0"));
        // Another program holds the write lock: a change waits for it no longer than a press, stores nothing and
        // says why; the rule in force is the stored one.
        f.t.db().setBusyTimeout(100);
        QVERIFY(f.t.engineExec(QStringLiteral("BEGIN IMMEDIATE;")));
        QTest::ignoreMessage(QtWarningMsg,
                             "MeetingAutoRecorder.setRule: Saving the recording rule failed: the database is busy "
                             "(another program is writing)");
        f.auto_->setStopGraceSeconds(90);
        QVERIFY(f.t.engineExec(QStringLiteral("COMMIT;")));
        QCOMPARE(f.auto_->rule().stopGraceSeconds, 0);
        QCOMPARE(f.t.db().busyTimeout(), 100);
        f.t.db().setBusyTimeout(5000);

        f.auto_->setRequireMeetingApp(true);
        f.enableWithoutConfirmation();
        QCOMPARE(f.auto_->statusText(), QStringLiteral("Waiting for a meeting app before recording Standup."));
        f.apps = MeetingAutoRecorder::meetingApps(
            { QStringLiteral("zoom"), QStringLiteral("bash"), QStringLiteral("chrome"), QStringLiteral("chrome") });
        QCOMPARE(f.apps,
                 (QList<MeetingAppCandidate> { { QStringLiteral("chrome"), QStringLiteral("Google Chrome") },
                                               { QStringLiteral("zoom"), QStringLiteral("Zoom") } }));
        f.auto_->refresh();
        QCOMPARE(f.permission.pendingCount(), 1);
        QVERIFY2(f.state().startsWith(QStringLiteral("started||Calendar rule matched.")), qPrintable(f.state()));
        QCOMPARE(f.t.engineScalar(QStringLiteral("SELECT source_app FROM call_auto_record_state;")),
                 QStringLiteral("Google Chrome"));
    }

    // A recording the user started holds the recorder: the meeting waits for it instead of being marked started
    // (and then terminally stopped when the user's recording ends).
    void aRunningRecordingDefersTheMeeting()
    {
        Fixture f(0, 30);
        f.attach();
        f.calls->start(QStringLiteral("Mine"), CallRecordingContext::manual());
        f.permission.answer(true);
        f.enableWithoutConfirmation();
        QCOMPARE(f.auto_->statusText(), QStringLiteral("A recording is already running."));
        f.scheduler.advance(MeetingAutoRecorder::intervalMs);
        QCOMPARE(f.state(), QStringLiteral("<none>"));
        QCOMPARE(f.calls->activeTitle(), QStringLiteral("Mine"));

        f.calls->stop();
        f.scheduler.advance(MeetingAutoRecorder::intervalMs);
        QCOMPARE(f.auto_->statusText(), QStringLiteral("Starting auto-record for Standup."));
        QVERIFY2(f.state().startsWith(QStringLiteral("started||")), qPrintable(f.state()));
        QCOMPARE(f.permission.pendingCount(), 1);
    }

    void userRecordingIsNeverStoppedAndAccessIsRequired()
    {
        Fixture f(5, 30);
        f.attach();
        f.enableWithoutConfirmation();
        f.calls->start(QStringLiteral("Mine"), CallRecordingContext::manual());
        f.permission.answer(true);
        QCOMPARE(f.calls->activeTitle(), QStringLiteral("Mine"));
        f.advanceTo(40 * minute);
        QVERIFY(f.calls->isRecording());
        QCOMPARE(f.calls->activeTitle(), QStringLiteral("Mine"));

        Fixture g(0, 30);
        g.backend->status = CalendarBackend::Authorization::Denied;
        g.calendar->bootstrap(&g.t.db());
        g.attach();
        g.enableWithoutConfirmation();
        QCOMPARE(g.auto_->statusText(), QStringLiteral("Connect Calendar before auto-record can watch meetings."));
    }
};

PAVONET_TEST_CLASS(TestMeetingAutoRecorder)
} // namespace TestMeetingAutoRecorderFile
#include "TestMeetingAutoRecorder.moc"
