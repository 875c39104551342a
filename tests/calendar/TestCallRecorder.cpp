#include "TestRegistry.h"

#include "calendar/CallRecorder.h"
#include "db/LocalDB.h"
#include "doubles/FakeAudioCapture.h"
#include "doubles/ManualMicrophonePermission.h"
#include "doubles/ManualScheduler.h"
#include "doubles/TempDatabase.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace TestCallRecorderFile {
namespace {

constexpr qint64 startMs = 1'760'000'000'000; // 2025-10-09

struct Fixture
{
    TempDatabase t;
    QTemporaryDir folder;
    ManualScheduler scheduler { startMs };
    ManualMicrophonePermission permission;
    FakeAudioCapture::Log micLog;
    FakeAudioCapture::Log systemLog;
    QStringList transcribed; // paths handed to the recognizer
    std::optional<Result<CallTranscript>> transcript = Result<CallTranscript>(
        CallTranscript { QStringLiteral("We agreed to ship on Friday."), QStringLiteral("pocketsphinx:en-us@0.8") });
    QList<std::pair<QString, QString>> asked; // instructions, prompt
    std::function<Result<QString>(const QString& prompt)> answer
        = [](const QString&) { return Result<QString>(QStringLiteral("Summary: Ship Friday.")); };
    QStringList mixes;
    QString mixError;
    std::unique_ptr<CallRecorder> recorder;

    Fixture()
    {
        t.db().setClock([this] { return scheduler.nowMs(); });
        CallRecorder::Services services;
        services.permission = &permission;
        services.microphone = FakeAudioCapture::factory(micLog);
        services.systemAudio = FakeAudioCapture::factory(systemLog);
        services.scheduler = &scheduler;
        services.callsFolder = folder.path();
        services.mixer = [this](const QStringList& inputs, const QString& output, QObject*,
                                std::function<void(const QString&)> done) {
            mixes << inputs.join(QLatin1Char('+')) + QStringLiteral("=") + QFileInfo(output).fileName();
            done(mixError);
        };
        services.transcriber = [this](const QString& path, QObject*, std::function<void(Result<CallTranscript>)> done) {
            transcribed << path;
            done(*transcript);
        };
        services.assistant = [this](const QString& instructions, const QString& prompt, QObject*,
                                    std::function<void(Result<QString>)> done) {
            asked.append({ instructions, prompt });
            done(answer(prompt));
        };
        recorder = std::make_unique<CallRecorder>(std::move(services));
        recorder->setDb(&t.db());
    }

    FakeAudioCapture* mic() { return micLog.made.isEmpty() ? nullptr : micLog.made.last().data(); }
    FakeAudioCapture* system() { return systemLog.made.isEmpty() ? nullptr : systemLog.made.last().data(); }

    QString row(const QString& columns)
    {
        return t
            .engineScalar(
                QStringLiteral("SELECT %1 FROM call_recording ORDER BY started_at DESC LIMIT 1;").arg(columns))
            .value_or(QStringLiteral("<none>"));
    }

    // Starts with the manual context and lets the permission through.
    void record(const QString& title = QStringLiteral("Weekly sync"),
                const CallRecordingContext& context = CallRecordingContext::manual())
    {
        recorder->start(title, context);
        permission.answer(true);
    }
};

} // namespace

class TestCallRecorder : public QObject
{
    Q_OBJECT

private slots:
    void init() { QSettings().remove(CallRecorder::systemAudioEnabledKey); }

    void microphoneRecordingFromStartToProposals()
    {
        Fixture f;
        f.record(QStringLiteral("  Weekly sync \n"));
        QVERIFY(f.recorder->isRecording());
        QCOMPARE(f.recorder->statusText(), QStringLiteral("Recording Weekly sync. Audio stays on this computer."));
        const QString callId = *f.recorder->activeCallId();
        QVERIFY(QRegularExpression(QStringLiteral("^call-%1-[1-9][0-9]{3}$").arg(startMs)).match(callId).hasMatch());
        const QString folder = f.folder.filePath(QStringLiteral("2025/10/") + callId);
        QCOMPARE(f.mic()->path(), folder + QStringLiteral("/mic.m4a"));
        QCOMPARE(QFileInfo(folder).permissions() & 0x0077, 0);
        QCOMPARE(
            f.row(QStringLiteral("title||'|'||capture_backend||'|'||capture_mode||'|'||(audio_path=mic_audio_path)"
                                 "||'|'||system_audio_path||'|'||calendar_event_id||'|'||COALESCE(contact_id,'NULL')"
                                 "||'|'||consent_required||consent_granted||'|'||processing_status")),
            QStringLiteral("Weekly sync|ffmpeg-pulse|mic_only|1|||NULL|10|recording"));
        QCOMPARE(f.recorder->recentCalls().size(), 1);

        f.mic()->setCurrentTime(2.5);
        QTRY_COMPARE(f.recorder->elapsed(), 2.5);
        f.scheduler.advance(90'000);
        f.recorder->stop();
        f.recorder->stop();
        QCOMPARE(f.transcribed, QStringList { folder + QStringLiteral("/mic.m4a") });
        QCOMPARE(f.row(QStringLiteral(
                     "processing_status||'|'||processing_error||'|'||duration_ms||'|'||(ended_at-started_at)")),
                 QStringLiteral("ready||90000|90000"));
        QCOMPARE(
            f.t.engineScalar(
                QStringLiteral("SELECT id||'|'||speaker_label||'|'||speaker_kind||'|'||track||'|'||text||'|'||model "
                               "FROM call_transcript;")),
            QStringLiteral("ctseg:%1:0|Me|me|mic|We agreed to ship on Friday.|pocketsphinx:en-us@0.8").arg(callId));
        QCOMPARE(f.t.engineScalar(QStringLiteral("SELECT summary||'|'||model||'|'||warnings_json FROM call_summary;")),
                 QStringLiteral(
                     "Summary: Ship Friday.|JexAI|[\"Mic-only recording. Remote-party audio may be incomplete.\"]"));
        QCOMPARE(f.asked.size(), 1);
        QVERIFY(f.asked.first().second.startsWith(QStringLiteral("Summarize Weekly sync.\n\nReturn exactly:\n")));
        QVERIFY(f.asked.first().second.endsWith(QStringLiteral("Transcript:\nWe agreed to ship on Friday.")));
        QCOMPARE(f.recorder->pendingProposals().size(), 2);
        QCOMPARE(f.recorder->phase(), CallRecorderPhase::Ready);
        QCOMPARE(f.recorder->statusText(), QStringLiteral("Call transcript, summary, and CRM proposals are ready."));
        QVERIFY(!f.recorder->activeCallId());
        QCOMPARE(f.recorder->activeTitle(), QString());
        QCOMPARE(f.recorder->elapsed(), 2.5);
    }

    // Another program holds the write lock while the call is processed: nothing waits on it and nothing is lost. The
    // transcript shows as waiting to be saved; once the lock is free the call is stored, once, and completes.
    void processingUnderAHeldLockCompletesWhenFree()
    {
        Fixture f;
        f.t.db().setBusyTimeout(100);
        f.record();
        QVERIFY(f.t.engineExec(QStringLiteral("BEGIN IMMEDIATE;")));
        f.recorder->stop();
        QCOMPARE(f.transcribed.size(), 1);
        QCOMPARE(f.recorder->statusText(),
                 QStringLiteral("Transcript ready. Waiting to save it: another program is writing."));
        QVERIFY(f.asked.isEmpty());
        QCOMPARE(f.row(QStringLiteral("processing_status")), QStringLiteral("recording"));

        QVERIFY(f.t.engineExec(QStringLiteral("COMMIT;")));
        QTRY_COMPARE(f.recorder->phase(), CallRecorderPhase::Ready);
        QTRY_COMPARE(f.row(QStringLiteral("processing_status")), QStringLiteral("ready"));
        QCOMPARE(f.t.engineScalar(QStringLiteral("SELECT (SELECT count(*) FROM call_transcript) || '|' || "
                                                 "(SELECT count(*) FROM call_summary);")),
                 QStringLiteral("1|1"));
        QCOMPARE(f.asked.size(), 1);
        QCOMPARE(f.recorder->pendingProposals().size(), 2);
    }

    void blankTitleAndAutomaticStart()
    {
        Fixture f;
        CallRecordingContext context = CallRecordingContext::manual();
        context.startMode = QStringLiteral("calendar_auto");
        context.calendarEventId = QStringLiteral("work/standup");
        f.record(QStringLiteral(" \n "), context);
        QCOMPARE(f.recorder->activeTitle(), QStringLiteral("Manual recording"));
        QCOMPARE(f.recorder->activeCalendarEventId(), QStringLiteral("work/standup"));
        QVERIFY(f.recorder->statusText().startsWith(QStringLiteral("Auto-recording Manual recording.")));
    }

    void systemAudioIsRecordedAndMixed()
    {
        Fixture f;
        f.recorder->setSystemAudioEnabled(true);
        f.systemLog.finishOnStop = false;
        f.recorder->start(QStringLiteral("Call"), CallRecordingContext::manual());
        f.permission.answer(true);
        // Not recording until the system audio reports its first sound.
        QVERIFY(!f.recorder->isRecording());
        f.recorder->start(QStringLiteral("Second"), CallRecordingContext::manual());
        QCOMPARE(f.permission.pendingCount(), 0);
        f.system()->announceRecording();
        QVERIFY(f.recorder->isRecording());
        QCOMPARE(f.micLog.made.size(), 1);
        QCOMPARE(f.recorder->activeCaptureMode(), QStringLiteral("mic_and_system"));
        QCOMPARE(f.recorder->systemAudioStatus(), QStringLiteral("System audio capturing."));
        QVERIFY(f.recorder->statusText().endsWith(QStringLiteral(" Mic and system audio stay on this computer.")));
        QCOMPARE(f.row(QStringLiteral(
                     "capture_backend||'|'||(audio_path=system_audio_path)||'|'||substr(system_audio_path,-10)")),
                 QStringLiteral("ffmpeg-pulse+monitor|1|system.m4a"));

        f.recorder->stop();
        QCOMPARE(f.recorder->phase(), CallRecorderPhase::Transcribing);
        QVERIFY(f.transcribed.isEmpty()); // the system file is still being finished
        f.system()->finish(true);
        QCOMPARE(f.mixes.size(), 1);
        QVERIFY(
            f.mixes.first().endsWith(QStringLiteral("mic.m4a+") + f.system()->path() + QStringLiteral("=mixed.m4a")));
        QVERIFY(f.transcribed.first().endsWith(QStringLiteral("/mixed.m4a")));
        QCOMPARE(f.t.engineScalar(
                     QStringLiteral("SELECT speaker_label||'|'||speaker_kind||'|'||track FROM call_transcript;")),
                 QStringLiteral("Meeting audio|mixed|mixed"));
        QVERIFY(f.row(QStringLiteral("mixed_audio_path")).endsWith(QStringLiteral("/mixed.m4a")));
        QCOMPARE(f.recorder->systemAudioStatus(), QStringLiteral("System audio saved."));
    }

    void systemAudioFailuresFallBackToTheMicrophone()
    {
        Fixture f;
        f.recorder->setSystemAudioEnabled(true);
        f.systemLog.startSucceeds = false;
        f.record();
        QVERIFY(f.recorder->isRecording());
        QCOMPARE(f.recorder->activeCaptureMode(), QStringLiteral("mic_only"));
        QVERIFY(f.recorder->systemAudioStatus().startsWith(
            QStringLiteral("System audio unavailable; mic fallback active. Could not prepare system audio writer: ")));
        QCOMPARE(f.row(QStringLiteral(
                     "capture_backend||'|'||capture_mode||'|'||system_audio_path||'|'||(audio_path=mic_audio_path)")),
                 QStringLiteral("ffmpeg-pulse|mic_only||1"));
        QVERIFY(f.recorder->statusText().endsWith(QStringLiteral(" Audio stays on this computer.")));
        f.recorder->cancelActiveRecording();

        // Captured, but the file cannot be finished: the microphone is transcribed as mic-only.
        f.systemLog.startSucceeds = true;
        f.systemLog.finishOnStop = false;
        f.scheduler.advance(1000);
        f.record();
        f.system()->announceRecording();
        f.recorder->stop();
        f.system()->finish(false);
        QVERIFY(f.transcribed.last().endsWith(QStringLiteral("/mic.m4a")));
        QVERIFY(
            f.recorder->systemAudioStatus().startsWith(QStringLiteral("System audio failed; using mic recording. ")));
        QCOMPARE(f.t.engineScalar(QStringLiteral("SELECT track FROM call_transcript;")), QStringLiteral("mic"));
        QCOMPARE(f.row(QStringLiteral("capture_mode||'|'||processing_status")), QStringLiteral("mic_and_system|ready"));
    }

    // The microphone dies while the system audio is still starting: the start fails instead of recording a call
    // whose microphone never reports its end (a row left "transcribing" for good).
    void microphoneEndingWhileSystemAudioStartsFailsTheStart()
    {
        Fixture f;
        f.recorder->setSystemAudioEnabled(true);
        f.record();
        QVERIFY(!f.recorder->isRecording());
        f.mic()->finish(false);
        f.system()->announceRecording();
        QVERIFY(!f.recorder->isRecording());
        QCOMPARE(f.recorder->phase(), CallRecorderPhase::Failed);
        QCOMPARE(f.recorder->statusText(), QStringLiteral("Could not start the microphone recorder."));
        QCOMPARE(f.row(QStringLiteral("COUNT(*)")), QStringLiteral("0"));
        QVERIFY(f.transcribed.isEmpty());

        // The next start records normally.
        f.scheduler.advance(1000);
        f.record();
        f.system()->announceRecording();
        QVERIFY(f.recorder->isRecording());
    }

    // No input device or sound server: the capture starts, then ends before any sound. That is a microphone that
    // could not start, said as such, not a failed call.
    void microphoneThatNeverRecordsFailsTheStartWithItsReason()
    {
        Fixture f;
        f.record();
        QVERIFY(f.recorder->isRecording());
        const QString folder = QFileInfo(f.mic()->path()).path();
        f.mic()->setFailureReason(QStringLiteral("default: No such process"));
        f.mic()->finish(false);
        QVERIFY(!f.recorder->isRecording());
        QCOMPARE(f.recorder->phase(), CallRecorderPhase::Failed);
        QCOMPARE(f.recorder->statusText(),
                 QStringLiteral("Could not start the microphone\nNo sound input could be opened (default: No such "
                                "process)."));
        QCOMPARE(f.row(QStringLiteral("COUNT(*)")), QStringLiteral("0"));
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(f.transcribed.isEmpty());
        QCOMPARE(f.recorder->activeCallId(), std::nullopt);
    }

    void processingOutcomes_data()
    {
        QTest::addColumn<bool>("transcribes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("summarizes");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("activeKept");

        QTest::newRow("recognizer fails") << false << QString() << true << "failed|No speech model."
                                          << "No speech model." << true;
        QTest::newRow("blank transcript")
            << true << QStringLiteral("  \n") << true << "failed|Transcript was empty; summary skipped."
            << "Transcript was empty. Summary skipped." << true;
        QTest::newRow("no assistant") << true << QStringLiteral("Hello there") << false
                                      << "transcribed|Summary not ready: No assistant."
                                      << "Transcript ready. CRM proposals created from transcript. Summary needs the "
                                         "on-device model or Codex CLI."
                                      << false;
    }

    void processingOutcomes()
    {
        QFETCH(bool, transcribes);
        QFETCH(QString, text);
        QFETCH(bool, summarizes);
        QFETCH(QString, row);
        QFETCH(QString, status);
        QFETCH(bool, activeKept);
        Fixture f;
        if (!transcribes)
            f.transcript = Result<CallTranscript>(Failure { QStringLiteral("No speech model.") });
        else
            f.transcript = Result<CallTranscript>(CallTranscript { text, QStringLiteral("m") });
        if (!summarizes)
            f.answer = [](const QString&) { return Result<QString>(Failure { QStringLiteral("No assistant.") }); };
        f.record();
        f.recorder->stop();
        QCOMPARE(f.row(QStringLiteral("processing_status||'|'||processing_error")), row);
        QCOMPARE(f.recorder->statusText(), status);
        QCOMPARE(f.recorder->activeCallId().has_value(), activeKept);
        // A blank transcript is stored as it came; proposals exist whenever there was a transcript.
        QCOMPARE(f.t.engineScalar(QStringLiteral("SELECT COUNT(*) FROM call_transcript;")),
                 transcribes ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(f.recorder->pendingProposals().size(), transcribes && !text.trimmed().isEmpty() ? 2 : 0);
        QCOMPARE(f.t.engineScalar(QStringLiteral("SELECT COUNT(*) FROM call_summary;")), QStringLiteral("0"));
    }

    // A call whose transcript, summary or proposals the database refused is never announced as ready.
    void refusedStoreIsNotReady_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("proposals");
        QTest::newRow("transcript") << "call_transcript"
                                    << "failed|Saving the call transcript failed: refused"
                                    << "Saving the call transcript failed: refused" << 0;
        QTest::newRow("summary") << "call_summary"
                                 << "transcribed|Summary not ready: Saving the call summary failed: refused"
                                 << "Saving the call summary failed: refused" << 2;
        QTest::newRow("proposals") << "crm_update_proposal"
                                   << "ready|"
                                   << "Call transcript and summary are ready. Proposing the call's CRM updates "
                                      "failed: refused"
                                   << 0;
    }

    void refusedStoreIsNotReady()
    {
        QFETCH(QString, table);
        QFETCH(QString, row);
        QFETCH(QString, message);
        QFETCH(int, proposals);
        Fixture f;
        f.t.engineExec(
            QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                .arg(table));
        f.record();
        f.recorder->stop();
        QCOMPARE(f.row(QStringLiteral("processing_status||'|'||processing_error")), row);
        QCOMPARE(f.recorder->phase(), CallRecorderPhase::Failed);
        QCOMPARE(f.recorder->statusText(), message);
        QCOMPARE(f.recorder->pendingProposals().size(), proposals);
    }

    void longTranscriptIsSummarizedSegmentBySegment()
    {
        Fixture f;
        QString transcript;
        for (int i = 0; i < 3; ++i)
            transcript += QStringLiteral("Speaker %1: ").arg(i) + QString(4000, QChar(u'a' + i)) + QLatin1Char('\n');
        f.transcript = Result<CallTranscript>(CallTranscript { transcript, QStringLiteral("m") });
        f.answer = [](const QString& prompt) {
            if (prompt.startsWith(QStringLiteral("Summarize segment 2 of 3")))
                return Result<QString>(Failure { QStringLiteral("busy") });
            return Result<QString>(QStringLiteral("notes"));
        };
        f.record();
        f.recorder->stop();
        QCOMPARE(f.asked.size(), 4);
        QVERIFY(f.asked[0].second.startsWith(QStringLiteral("Summarize segment 1 of 3 for map-reduce call notes.\n\n"
                                                            "Segment transcript:\nSpeaker 0: aaa")));
        const QString input = f.asked[3].second.section(QStringLiteral("Transcript:\n"), 1);
        const QStringList entries = input.split(QStringLiteral("\n\n"));
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0], QStringLiteral("Segment 1/3:\nnotes"));
        QCOMPARE(entries[1],
                 QStringLiteral("Segment 2/3:\n[unsummarized segment] JexAI chunk summary failed: busy\n")
                     + (QStringLiteral("Speaker 1: ") + QString(4000, QLatin1Char('b'))).left(1200));
        QCOMPARE(f.row(QStringLiteral("processing_status")), QStringLiteral("ready"));
    }

    void cancelAndQuit()
    {
        Fixture f;
        f.record();
        const QString mic = f.mic()->path();
        QVERIFY(QFile::exists(mic));
        f.recorder->cancelActiveRecording();
        QVERIFY(!QFile::exists(mic));
        QVERIFY(QFileInfo::exists(QFileInfo(mic).path()));
        QCOMPARE(f.row(QStringLiteral("processing_status||'|'||processing_error||'|'||COALESCE(ended_at,'NULL')")),
                 QStringLiteral("cancelled|User cancelled before processing.|NULL"));
        QCOMPARE(f.recorder->statusText(), QStringLiteral("Recording cancelled."));

        f.scheduler.advance(1000);
        f.record();
        f.scheduler.advance(5000);
        f.recorder->stopForQuit();
        QCOMPARE(f.row(QStringLiteral("processing_status||'|'||processing_error||'|'||duration_ms")),
                 QStringLiteral("interrupted|Pavonet quit while recording.|5000"));
        QCOMPARE(f.recorder->phase(), CallRecorderPhase::Failed);
        QCOMPARE(f.recorder->failureMessage(), QStringLiteral("Interrupted"));
        QVERIFY(f.transcribed.isEmpty());
    }

    void startsThatCannotRecord()
    {
        Fixture f;
        f.recorder->setDb(nullptr);
        f.recorder->start(QString(), CallRecordingContext::manual());
        QCOMPARE(f.recorder->statusText(), QStringLiteral("Local database is not ready."));
        f.recorder->setDb(&f.t.db());

        f.recorder->start(QString(), CallRecordingContext::manual());
        f.permission.answer(false);
        QCOMPARE(f.recorder->statusText(), QStringLiteral("Microphone access is denied."));

        f.micLog.startSucceeds = false;
        f.record();
        QCOMPARE(f.recorder->statusText(), QStringLiteral("Could not start the microphone recorder."));

        // A row that cannot be written (a contact that does not exist) stops the recording instead of running
        // without one.
        f.micLog.startSucceeds = true;
        CallRecordingContext unknown = CallRecordingContext::manual();
        unknown.contactId = QStringLiteral("nobody");
        f.record(QStringLiteral("X"), unknown);
        QVERIFY(!f.recorder->isRecording());
        QVERIFY(f.recorder->statusText().startsWith(QStringLiteral("Saving the recording failed")));
        QVERIFY(!f.mic()); // stopped and let go
        QCOMPARE(f.row(QStringLiteral("COUNT(*)")), QStringLiteral("0"));

        // Another program holds the write lock: the start waits for it no longer than a press, and records nothing.
        f.t.db().setBusyTimeout(100);
        QVERIFY(f.t.engineExec(QStringLiteral("BEGIN IMMEDIATE;")));
        f.record(QStringLiteral("Y"));
        QVERIFY(f.t.engineExec(QStringLiteral("COMMIT;")));
        QVERIFY(!f.recorder->isRecording());
        QCOMPARE(f.recorder->statusText(),
                 QStringLiteral("Saving the recording failed: the database is busy (another program is writing)"));
        QVERIFY(!f.mic());
        QCOMPARE(f.row(QStringLiteral("COUNT(*)")), QStringLiteral("0"));
    }

    // Call A is still being finished and processed when B starts: A's end leaves B's fields alone.
    void earlierCallsProcessingLeavesTheRunningRecordingAlone()
    {
        Fixture f;
        f.micLog.finishOnStop = false;
        f.record(QStringLiteral("A"));
        f.recorder->stop();
        f.scheduler.advance(1000);
        f.record(QStringLiteral("B"));
        QVERIFY(f.recorder->isRecording());
        const QString callB = *f.recorder->activeCallId();
        const QString statusB = f.recorder->statusText();

        f.micLog.made.first()->finish(true);
        QCOMPARE(f.t.engineScalar(QStringLiteral("SELECT processing_status FROM call_recording WHERE title='A';")),
                 QStringLiteral("ready"));
        QVERIFY(f.recorder->isRecording());
        QCOMPARE(f.recorder->activeCallId(), callB);
        QCOMPARE(f.recorder->activeTitle(), QStringLiteral("B"));
        QCOMPARE(f.recorder->statusText(), statusB);
        QCOMPARE(f.recorder->phase(), CallRecorderPhase::Recording);
    }
};

PAVONET_TEST_CLASS(TestCallRecorder)
} // namespace TestCallRecorderFile
#include "TestCallRecorder.moc"
