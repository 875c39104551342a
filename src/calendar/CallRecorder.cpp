#include "calendar/CallRecorder.h"

#include "AI/JexAI.h"
#include "base/AppPaths.h"
#include "base/Graphemes.h"
#include "base/PrivateFiles.h"
#include "base/Scheduler.h"
#include "calendar/CallTranscriptChunker.h"
#include "calendar/SystemAudioCapture.h"
#include "db/CallQueries.h"
#include "db/KeptWrites.h"
#include "db/LocalDB.h"
#include "db/ProposalQueries.h"
#include "platform/FfmpegAudioCapture.h"
#include "platform/FfmpegAudioMixer.h"
#include "platform/MicrophonePermission.h"
#include "speech/SpeechModelManager.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRandomGenerator>
#include <QSettings>

namespace {

const QString micOnly = QStringLiteral("mic_only");
const QString micAndSystem = QStringLiteral("mic_and_system");
const QString micBackend = QStringLiteral("ffmpeg-pulse");
const QString micAndSystemBackend = QStringLiteral("ffmpeg-pulse+monitor");
const QString systemAudioOff = QStringLiteral("System audio capture is off.");

const QString mixedWarning = QStringLiteral("Microphone and system audio were mixed for the transcript.");
const QString systemWarning = QStringLiteral(
    "System audio was used as the primary transcript source; local microphone audio was retained separately.");
const QString micWarning = QStringLiteral("Mic-only recording. Remote-party audio may be incomplete.");

void deleteLaterOwned(std::unique_ptr<QObject> object)
{
    // It may be inside one of its own signals right now.
    if (object)
        object.release()->deleteLater();
}

} // namespace

// The recording being made: its row's values and the captures writing its files.
struct CallRecorder::Active
{
    QString callId;
    qint64 startedAtMs = 0;
    QString title;
    CallRecordingContext context;
    QString micPath;
    QString systemPath; // set once system audio runs
    std::unique_ptr<AudioCapture> mic;
    std::unique_ptr<SystemAudioCapture> system;
    bool micEnded = false;
    bool micComplete = false;
};

// A stopped recording whose files are being finished before it is processed.
struct CallRecorder::Pending
{
    QString callId;
    QString title;
    QString micPath;
    QString systemPath;
    std::unique_ptr<AudioCapture> mic;
    std::unique_ptr<SystemAudioCapture> system;
    bool micDone = false;
    bool micComplete = false;
    bool systemDone = true;
    std::optional<QString> systemError;
    bool processing = false;
};

CallRecorder::CallRecorder(QObject* parent)
    : CallRecorder(Services {}, parent)
{
}

CallRecorder::CallRecorder(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    if (!m_services.permission)
        m_services.permission = &MicrophonePermission::system();
    if (!m_services.scheduler)
        m_services.scheduler = &Scheduler::system();
    if (!m_services.microphone)
        m_services.microphone = [] { return std::make_unique<FfmpegAudioCapture>(FfmpegAudioCapture::pulseInput()); };
    if (!m_services.systemAudio) {
        m_services.systemAudio = &CallRecorder::systemAudioCapture;
    }
    if (!m_services.mixer) {
        m_services.mixer = [](const QStringList& inputs, const QString& output, QObject* context,
                              std::function<void(const QString&)> done) {
            auto* mixer = new FfmpegAudioMixer(QStringLiteral("ffmpeg"), context);
            connect(mixer, &FfmpegAudioMixer::finished, context, [mixer, done](const QString& error) {
                mixer->deleteLater();
                done(error);
            });
            mixer->mix(inputs, output);
        };
    }
    if (!m_services.assistant) {
        // The application hands in its assistant; without one no summary can be made.
        m_services.assistant
            = [](const QString&, const QString&, QObject* context, std::function<void(Result<QString>)> done) {
                  reportSoon<QString>(context, std::move(done), Failure { JexAI::unavailableText() });
              };
    }
    if (!m_services.transcriber) {
        m_services.transcriber
            = [](const QString&, QObject* context, std::function<void(Result<CallTranscript>)> done) {
                  QMetaObject::invokeMethod(
                      context,
                      [done] { done(Failure { QStringLiteral("Transcription is not available on this computer.") }); },
                      Qt::QueuedConnection);
              };
    }
    m_systemAudioEnabled = QSettings().value(systemAudioEnabledKey, false).toBool();
    m_clock.setInterval(clockIntervalMs);
    connect(&m_clock, &QTimer::timeout, this, [this] {
        if (!m_active || !m_active->mic)
            return;
        m_elapsed = m_active->mic->currentTime();
        emit changed();
    });
}

CallRecorder::~CallRecorder() = default;

std::unique_ptr<AudioCapture> CallRecorder::systemAudioCapture()
{
    return std::make_unique<FfmpegAudioCapture>(FfmpegAudioCapture::pulseMonitorInput(),
                                                FfmpegAudioCapture::Format { 2, 48000, 128000 });
}

void CallRecorder::setDb(LocalDB* db)
{
    m_db = db;
}

void CallRecorder::setTranscriber(Transcriber transcriber)
{
    m_services.transcriber = std::move(transcriber);
}

CallRecorder::Transcriber CallRecorder::speechTranscriber(SpeechModelManager* models)
{
    return [models = QPointer<SpeechModelManager>(models)](const QString& audioPath, QObject* context,
                                                           std::function<void(Result<CallTranscript>)> done) {
        if (!models) {
            done(Failure { SpeechTranscriberError::unavailableHereText });
            return;
        }
        models->transcribe(audioPath, std::nullopt, std::nullopt, context, [done](const SpeechOutcome& outcome) {
            if (const auto* result = std::get_if<SpeechTranscriptResult>(&outcome))
                done(CallTranscript { result->text, result->model.transcriptLabel() });
            else
                done(Failure { std::get<SpeechTranscriberError>(outcome).message });
        });
    };
}

QString CallRecorder::callDirectory(const QString& callId, qint64 startedAtMs) const
{
    const QString root = m_services.callsFolder.isEmpty() ? AppPaths::dataFolder() + QStringLiteral("/media/calls")
                                                          : m_services.callsFolder;
    const QDate day = QDateTime::fromMSecsSinceEpoch(startedAtMs).date();
    const int year = day.isValid() ? day.year() : 1970;
    const int month = day.isValid() ? day.month() : 1;
    return QStringLiteral("%1/%2/%3/%4").arg(root).arg(year).arg(month, 2, 10, QLatin1Char('0')).arg(callId);
}

void CallRecorder::fail(const QString& message)
{
    m_isRecording = false;
    m_phase = CallRecorderPhase::Failed;
    m_failureMessage = message;
    m_statusText = message;
    emit changed();
}

void CallRecorder::setPhase(CallRecorderPhase phase, const QString& message)
{
    m_phase = phase;
    m_failureMessage = phase == CallRecorderPhase::Failed ? message : QString();
    emit changed();
}

template<class Writes, class Then> bool CallRecorder::keep(const QString& action, Writes&& writes, Then&& then)
{
    return m_db && m_db->kept().write(action, std::forward<Writes>(writes), this, std::forward<Then>(then));
}

void CallRecorder::updateProcessing(const QString& callId, const QString& status, const QString& error)
{
    keep(
        QStringLiteral("Updating the call"),
        [callId, status, error](LocalDB& db) { return CallQueries(db).updateCallProcessing(callId, status, error); },
        [this](Result<void> stored) {
            stored.logIfFailed("CallRecorder.process");
            refresh();
        });
}

void CallRecorder::start(const QString& title, const CallRecordingContext& context)
{
    // One recording at a time, also while a start waits for the microphone or the sound server.
    if (m_isRecording || m_starting)
        return;
    if (!m_db) {
        fail(QStringLiteral("Local database is not ready."));
        return;
    }
    m_starting = true;
    m_services.permission->request(this, [this, title, context](bool granted) {
        if (!granted) {
            m_starting = false;
            fail(QStringLiteral("Microphone access is denied."));
            return;
        }
        begin(title, context);
    });
}

void CallRecorder::begin(const QString& title, const CallRecordingContext& context)
{
    if (!m_db) {
        m_starting = false;
        fail(QStringLiteral("Local database is not ready."));
        return;
    }
    auto active = std::make_shared<Active>();
    active->startedAtMs = m_services.scheduler->nowMs();
    active->callId
        = QStringLiteral("call-%1-%2").arg(active->startedAtMs).arg(QRandomGenerator::system()->bounded(1000, 10000));
    const QString trimmed = title.trimmed();
    active->title = trimmed.isEmpty() ? QStringLiteral("Manual recording") : trimmed;
    active->context = context;

    const QString folder = callDirectory(active->callId, active->startedAtMs);
    if (!PrivateFiles::makeFolder(folder)) {
        m_starting = false;
        fail(QStringLiteral("Could not create the recording folder %1.").arg(folder));
        return;
    }
    active->micPath = QDir(folder).filePath(QStringLiteral("mic.m4a"));
    active->mic = m_services.microphone();
    AudioCapture* mic = active->mic.get();
    // The recording is known while it still starts: an end then fails the start instead of going unnoticed.
    const std::weak_ptr<Active> recording = active;
    connect(mic, &AudioCapture::ended, this,
            [this, recording, mic](bool complete) { microphoneEnded(recording, mic, complete); });
    if (!PrivateFiles::createFile(active->micPath) || !mic->start(active->micPath)) {
        m_starting = false;
        fail(QStringLiteral("Could not start the microphone recorder."));
        return;
    }

    if (!m_systemAudioEnabled) {
        finishBegin(active, std::nullopt);
        return;
    }
    // The microphone already records while the system audio starts.
    active->system = std::make_unique<SystemAudioCapture>(m_services.systemAudio());
    const QString systemPath = QDir(folder).filePath(QStringLiteral("system.m4a"));
    QPointer<CallRecorder> self(this);
    active->system->start(systemPath, [self, active, systemPath](Result<void> started) {
        if (!self)
            return;
        if (started.ok())
            active->systemPath = systemPath;
        self->finishBegin(active, started.ok() ? std::nullopt : std::optional(started.error()));
    });
}

void CallRecorder::finishBegin(std::shared_ptr<Active> active, std::optional<QString> systemError)
{
    m_starting = false;
    QString systemStatus = systemAudioOff;
    if (systemError) {
        // Ended on its own while the system audio started: nothing usable was recorded.
        active->system->cancel();
        deleteLaterOwned(std::move(active->system));
        systemStatus = QStringLiteral("System audio unavailable; mic fallback active. ") + *systemError;
    } else if (active->system) {
        systemStatus = QStringLiteral("System audio capturing.");
    }
    if (active->micEnded) {
        if (active->system)
            active->system->cancel();
        fail(QStringLiteral("Could not start the microphone recorder."));
        return;
    }
    const bool withSystem = !active->systemPath.isEmpty();
    const QString captureMode = withSystem ? micAndSystem : micOnly;
    const NewCallRecording row { active->callId,
                                 active->title,
                                 active->context,
                                 withSystem ? micAndSystemBackend : micBackend,
                                 captureMode,
                                 active->startedAtMs,
                                 withSystem ? active->systemPath : active->micPath,
                                 active->micPath,
                                 active->systemPath };
    const Result<void> inserted = m_db ? m_db->press(QStringLiteral("Saving the recording"),
                                                     [&] { return CallQueries(*m_db).insertCallRecording(row); })
                                       : Result<void>(Failure { QStringLiteral("Local database is not ready.") });
    if (!inserted.ok()) {
        // Without its row the recording could never be found, processed or cleaned up.
        active->mic->abort();
        if (active->system)
            active->system->cancel();
        fail(inserted.error());
        return;
    }

    m_active = active;
    m_activeCallId = active->callId;
    m_activeCalendarEventId
        = active->context.calendarEventId.isEmpty() ? std::nullopt : std::optional(active->context.calendarEventId);
    m_activeStartMode = active->context.startMode;
    m_activeCaptureMode = captureMode;
    m_activeTitle = active->title;
    m_elapsed = 0;
    m_isRecording = true;
    m_phase = CallRecorderPhase::Recording;
    m_failureMessage.clear();
    m_systemAudioStatus = systemStatus;
    m_statusText = (active->context.startMode == QLatin1String("calendar_auto") ? QStringLiteral("Auto-recording ")
                                                                                : QStringLiteral("Recording "))
        + active->title + QLatin1Char('.')
        + (withSystem ? QStringLiteral(" Mic and system audio stay on this computer.")
                      : QStringLiteral(" Audio stays on this computer."));
    m_clock.start();
    emit changed();
    refresh();
}

void CallRecorder::microphoneEnded(const std::weak_ptr<Active>& recording, AudioCapture* capture, bool complete)
{
    if (const std::shared_ptr<Active> active = recording.lock(); active && active->mic.get() == capture) {
        active->micEnded = true;
        active->micComplete = complete;
        // Ended before any sound reached the file: there never was a microphone to record (no input, no sound
        // server), so there is no call to process either.
        if (active == m_active && m_isRecording && !complete && capture->currentTime() <= 0) {
            microphoneFailedToStart(active, capture->failureReason());
            return;
        }
        // The microphone stopped on its own: the recording ends here and what was written is processed.
        if (active == m_active && m_isRecording) {
            qWarning("CallRecorder: the microphone recording ended on its own; stopping the call");
            stop();
        }
        return;
    }
    for (const std::shared_ptr<Pending>& candidate : m_pending) {
        if (candidate->mic.get() == capture) {
            // A copy: processing takes it off the list being walked.
            const std::shared_ptr<Pending> pending = candidate;
            pending->micDone = true;
            pending->micComplete = complete;
            maybeProcess(pending);
            return;
        }
    }
}

void CallRecorder::microphoneFailedToStart(std::shared_ptr<Active> active, const QString& reason)
{
    m_active.reset();
    m_clock.stop();
    m_isRecording = false;
    if (active->system)
        active->system->cancel();
    deleteLaterOwned(std::move(active->mic));
    if (m_db)
        CallQueries(*m_db).deleteCallRecording(active->callId).logIfFailed("CallRecorder.microphoneEnded");
    QDir(QFileInfo(active->micPath).path()).removeRecursively();
    clearActiveFields();
    m_elapsed = 0;
    fail(QStringLiteral("Could not start the microphone\n")
         + (reason.isEmpty() ? QStringLiteral("No sound input could be opened.")
                             : QStringLiteral("No sound input could be opened (%1).").arg(reason)));
    refresh();
}

void CallRecorder::stop()
{
    if (!m_isRecording || !m_activeCallId || !m_active)
        return;
    std::shared_ptr<Active> active = std::exchange(m_active, nullptr);
    m_clock.stop();

    auto pending = std::make_shared<Pending>();
    pending->callId = active->callId;
    pending->title = active->title;
    pending->micPath = active->micPath;
    pending->systemPath = active->systemPath;
    pending->mic = std::move(active->mic);
    pending->system = std::move(active->system);
    pending->micDone = active->micEnded;
    pending->micComplete = active->micComplete;
    pending->systemDone = !pending->system;
    m_pending.append(pending);

    m_isRecording = false;
    m_phase = CallRecorderPhase::Transcribing;
    m_statusText = QStringLiteral("Recording saved. Starting local transcript.");
    emit changed();

    const qint64 endedAt = m_services.scheduler->nowMs();
    keep(
        QStringLiteral("Finishing the call"),
        [callId = pending->callId, endedAt,
         durationMs = std::max<qint64>(0, endedAt - active->startedAtMs)](LocalDB& db) {
            return CallQueries(db).finishCallRecording(callId, endedAt, durationMs, QStringLiteral("transcribing"));
        },
        [this](Result<void> stored) {
            stored.logIfFailed("CallRecorder.stop");
            refresh();
        });
    refresh();

    if (!pending->micDone)
        pending->mic->stop();
    if (pending->system) {
        QPointer<CallRecorder> self(this);
        pending->system->stop([self, pending](Result<QString> stopped) {
            if (!self)
                return;
            pending->systemDone = true;
            if (!stopped.ok())
                pending->systemError = stopped.error();
            self->maybeProcess(pending);
        });
    } else {
        maybeProcess(pending);
    }
}

void CallRecorder::maybeProcess(std::shared_ptr<Pending> pending)
{
    if (!pending->micDone || !pending->systemDone || pending->processing)
        return;
    pending->processing = true;
    m_pending.removeAll(pending);
    deleteLaterOwned(std::move(pending->mic));
    deleteLaterOwned(std::move(pending->system));

    if (pending->systemPath.isEmpty()) {
        process(pending->callId, pending->title, pending->micPath, micOnly, {});
    } else if (pending->systemError) {
        const QString text = QStringLiteral("System audio failed; using mic recording. ") + *pending->systemError;
        m_systemAudioStatus = text;
        emit changed();
        updateProcessing(pending->callId, QStringLiteral("transcribing"), text);
        process(pending->callId, pending->title, pending->micPath, micOnly, {});
    } else {
        m_systemAudioStatus = QStringLiteral("System audio saved.");
        emit changed();
        // An unfinished microphone file cannot be mixed: the far side alone is transcribed.
        const QStringList mix
            = pending->micComplete ? QStringList { pending->micPath, pending->systemPath } : QStringList();
        process(pending->callId, pending->title, pending->systemPath, micAndSystem, mix);
    }
}

void CallRecorder::process(const QString& callId, const QString& title, const QString& audioPath,
                           const QString& captureMode, const QStringList& mixInputs)
{
    updateProcessing(callId, QStringLiteral("transcribing"));
    if (mixInputs.isEmpty()) {
        transcribe(callId, title, audioPath, captureMode, false);
        return;
    }
    const QString mixedPath = QFileInfo(audioPath).dir().filePath(QStringLiteral("mixed.m4a"));
    if (!PrivateFiles::createFile(mixedPath) && !QFileInfo::exists(mixedPath)) {
        transcribe(callId, title, audioPath, captureMode, false);
        return;
    }
    m_services.mixer(mixInputs, mixedPath, this,
                     [this, callId, title, audioPath, captureMode, mixedPath](const QString& error) {
                         if (!error.isEmpty()) {
                             qWarning().noquote() << "CallRecorder: transcribing the system audio alone:" << error;
                             QFile::remove(mixedPath);
                             transcribe(callId, title, audioPath, captureMode, false);
                             return;
                         }
                         keep(
                             QStringLiteral("Storing the mixed audio"),
                             [callId, mixedPath](LocalDB& db) {
                                 return CallQueries(db).updateCallAudio(callId, mixedPath, mixedPath);
                             },
                             [](Result<void> stored) { stored.logIfFailed("CallRecorder.process"); });
                         transcribe(callId, title, mixedPath, captureMode, true);
                     });
}

void CallRecorder::transcribe(const QString& callId, const QString& title, const QString& audioPath,
                              const QString& captureMode, bool mixed)
{
    m_services.transcriber(audioPath, this, [this, callId, title, captureMode, mixed](Result<CallTranscript> result) {
        if (!result.ok()) {
            updateProcessing(callId, QStringLiteral("failed"), result.error());
            if (showsCall(callId))
                fail(result.error());
            refresh();
            return;
        }
        if (!m_db) {
            transcriptStored(callId, title, result->text, captureMode, mixed, {});
            return;
        }
        const bool withSystem = captureMode == micAndSystem;
        const CallTranscriptSegment segment {
            callId,
            withSystem ? QStringLiteral("Meeting audio") : QStringLiteral("Me"),
            withSystem ? QStringLiteral("mixed") : QStringLiteral("me"),
            withSystem ? (mixed ? QStringLiteral("mixed") : QStringLiteral("system")) : QStringLiteral("mic"),
            result->text,
            result->model,
        };
        const bool kept = keep(
            QStringLiteral("Storing the call transcript"),
            [segment](LocalDB& db) { return CallQueries(db).replaceCallTranscript(segment); },
            [this, callId, title, text = result->text, captureMode, mixed](Result<void> stored) {
                transcriptStored(callId, title, text, captureMode, mixed, stored);
            });
        if (kept && showsCall(callId)) {
            m_statusText = QStringLiteral("Transcript ready. Waiting to save it: another program is writing.");
            emit changed();
        }
    });
}

bool CallRecorder::showsCall(const QString& callId) const
{
    // Published fields follow a call only while it is still the one shown; its row always does.
    return m_activeCallId == callId && !m_isRecording;
}

void CallRecorder::transcriptStored(const QString& callId, const QString& title, const QString& text,
                                    const QString& captureMode, bool mixed, const Result<void>& stored)
{
    const bool shown = showsCall(callId);
    // Without its transcript the call has nothing to summarise or to show: it failed.
    if (!stored.logIfFailed("CallRecorder.process")) {
        updateProcessing(callId, QStringLiteral("failed"), stored.error());
        if (shown)
            fail(stored.error());
        refresh();
        return;
    }
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        const QString error = QStringLiteral("Transcript was empty; summary skipped.");
        updateProcessing(callId, QStringLiteral("failed"), error);
        if (shown) {
            setPhase(CallRecorderPhase::Failed, error);
            m_statusText = QStringLiteral("Transcript was empty. Summary skipped.");
            emit changed();
        }
        refresh();
        return;
    }
    if (shown) {
        m_phase = CallRecorderPhase::Summarizing;
        m_statusText = QStringLiteral("Transcript ready. Running JexAI summary.");
        emit changed();
    }
    refresh();
    const bool withSystem = captureMode == micAndSystem;
    const QString warning = !withSystem ? micWarning : (mixed ? mixedWarning : systemWarning);
    summaryInput(trimmed,
                 [this, callId, title, warning](const QString& input) { summarize(callId, title, input, warning); });
}

void CallRecorder::summarize(const QString& callId, const QString& title, const QString& input, const QString& warning)
{
    m_services.assistant(
        summaryInstructions(), summaryPrompt(title, input.trimmed()), this,
        [this, callId, title, input, warning](Result<QString> summary) {
            if (!m_db) {
                finishSummary(callId, summary, {}, {});
                return;
            }
            // The summary and the proposals are stored together; each write's own failure is kept apart (summary,
            // proposals), since the proposals stand without the summary.
            const bool kept = keep(
                QStringLiteral("Storing the call summary"),
                [callId, title, summary, input, warning](LocalDB& db) -> Result<std::pair<Result<void>, Result<void>>> {
                    Result<void> stored;
                    if (summary.ok())
                        stored = CallQueries(db).storeCallSummary(callId, summary.value(), summaryModel, { warning });
                    stored.logIfFailed("CallRecorder.summarize");
                    Result<void> proposals = ProposalQueries(db).createCRMProposalsForCall(
                        callId, title, summary.valueOr(QString()), input);
                    proposals.logIfFailed("CallRecorder.summarize");
                    return std::pair { stored, proposals };
                },
                [this, callId, summary](Result<std::pair<Result<void>, Result<void>>> stored) {
                    if (stored.ok())
                        finishSummary(callId, summary, stored.value().first, stored.value().second);
                    else
                        finishSummary(callId, summary, Failure { stored.error() }, {});
                });
            if (kept && showsCall(callId)) {
                m_statusText = QStringLiteral("Summary ready. Waiting to save it: another program is writing.");
                emit changed();
            }
        });
}

void CallRecorder::finishSummary(const QString& callId, const Result<QString>& summary, const Result<void>& stored,
                                 const Result<void>& proposals)
{
    const bool shown = showsCall(callId);
    if (!stored.ok()) {
        // The transcript and proposals stand; the call is not ready without its summary.
        updateProcessing(callId, QStringLiteral("transcribed"), QStringLiteral("Summary not ready: ") + stored.error());
        if (shown)
            fail(stored.error());
        refresh();
        return;
    }
    if (summary.ok()) {
        updateProcessing(callId, QStringLiteral("ready"));
    } else {
        updateProcessing(callId, QStringLiteral("transcribed"),
                         QStringLiteral("Summary not ready: ") + summary.error());
    }
    if (shown && !proposals.ok()) {
        // What was stored stands; the proposals the user waits for are not there, and that is no success.
        fail((summary.ok() ? QStringLiteral("Call transcript and summary are ready. ")
                           : QStringLiteral("Transcript ready. Summary needs the on-device model or Codex CLI. "))
             + proposals.error());
    } else if (shown) {
        m_phase = CallRecorderPhase::Ready;
        m_statusText = summary.ok()
            ? QStringLiteral("Call transcript, summary, and CRM proposals are ready.")
            : QStringLiteral("Transcript ready. CRM proposals created from transcript. Summary needs the "
                             "on-device model or Codex CLI.");
        resetActiveIf(callId);
        emit changed();
    }
    refresh();
}

void CallRecorder::summaryInput(const QString& transcript, std::function<void(QString)> done)
{
    const QString trimmed = transcript.trimmed();
    if (Graphemes::count(trimmed) < chunkingThreshold) {
        done(trimmed);
        return;
    }
    auto segments = std::make_shared<QStringList>(CallTranscriptChunker::chunks(trimmed, segmentSize));
    summarizeSegments(segments, std::make_shared<QStringList>(), 0, std::move(done));
}

void CallRecorder::summarizeSegments(std::shared_ptr<QStringList> segments, std::shared_ptr<QStringList> entries,
                                     int index, std::function<void(QString)> done)
{
    const int count = int(segments->size());
    if (index >= count) {
        done(entries->join(QStringLiteral("\n\n")));
        return;
    }
    const QString segment = segments->at(index);
    // One request at a time, in order, so the notes come out in transcript order.
    m_services.assistant(segmentInstructions(), segmentPrompt(segment, index + 1, count), this,
                         [this, segments, entries, index, count, segment, done](Result<QString> notes) {
                             QString entry = QStringLiteral("Segment %1/%2:\n").arg(index + 1).arg(count);
                             if (notes.ok()) {
                                 entry += notes.value();
                             } else {
                                 entry += QStringLiteral("[unsummarized segment] JexAI chunk summary failed: ")
                                     + notes.error() + QLatin1Char('\n')
                                     + Graphemes::left(segment, failedSegmentExcerpt);
                             }
                             entries->append(entry);
                             summarizeSegments(segments, entries, index + 1, done);
                         });
}

QString CallRecorder::segmentInstructions()
{
    return QStringLiteral("You summarize one private local meeting transcript segment inside Pavonet. Use only this "
                          "segment.\n"
                          "Write notes for a colleague: decisions, asks, numbers, names, dates, blockers, exact "
                          "figures, and exact quotes.\n"
                          "Do not invent context from missing segments. Keep uncertainty explicit.");
}

QString CallRecorder::segmentPrompt(const QString& segment, int index, int count)
{
    return QStringLiteral("Summarize segment %1 of %2 for map-reduce call notes.\n\nSegment transcript:\n")
               .arg(index)
               .arg(count)
        + segment;
}

QString CallRecorder::summaryInstructions()
{
    return QStringLiteral("You summarize a private local meeting transcript inside Pavonet. Use only the transcript.\n"
                          "Do not invent decisions, promises, names, dates, or tasks. If the transcript is mic-only "
                          "or unclear, say so.\n"
                          "Keep the output compact and useful for CRM notes.");
}

QString CallRecorder::summaryPrompt(const QString& title, const QString& summaryInput)
{
    const QString shown = title.isEmpty() ? QStringLiteral("this call") : title;
    return QStringLiteral("Summarize ") + shown
        + QStringLiteral(".\n\nReturn exactly:\n"
                         "Summary: 1-2 sentences.\n"
                         "Decisions: bullet list, or \"None clear\".\n"
                         "Action items: bullet list, or \"None clear\".\n"
                         "Follow-up: one practical next step, or \"No clear follow-up\".\n"
                         "Warning: mention this is mic-only if the remote side is not clear.\n\n"
                         "Transcript:\n")
        + summaryInput;
}

void CallRecorder::resetActiveIf(const QString& callId)
{
    if (m_activeCallId != callId || m_isRecording)
        return;
    clearActiveFields();
}

void CallRecorder::clearActiveFields()
{
    m_activeCallId.reset();
    m_activeCalendarEventId.reset();
    m_activeStartMode = QStringLiteral("manual");
    m_activeCaptureMode = micOnly;
    m_activeTitle.clear();
}

void CallRecorder::stopForQuit()
{
    if (!m_isRecording || !m_activeCallId || !m_active) {
        qInfo("CallRecorder.stopForQuit: no recording running");
        return;
    }
    qInfo("CallRecorder.stopForQuit: marking %s interrupted", qPrintable(*m_activeCallId));
    // Let go of it first: the microphone's end must not start the processing of a stopped call.
    std::shared_ptr<Active> active = std::exchange(m_active, nullptr);
    m_isRecording = false;
    m_clock.stop();
    if (active->system)
        active->system->cancel();
    if (!active->micEnded)
        active->mic->stop();
    // Kept until the recorder goes, so the microphone file can still be finished while the application quits.
    m_quitting.push_back(active);
    setPhase(CallRecorderPhase::Failed, QStringLiteral("Interrupted"));
    // While another program writes, kept for the last try as the database closes.
    const qint64 endedAt = m_services.scheduler->nowMs();
    keep(
        QStringLiteral("Marking the call interrupted"),
        [callId = active->callId, endedAt,
         durationMs = std::max<qint64>(0, endedAt - active->startedAtMs)](LocalDB& db) -> Result<void> {
            CallQueries calls(db);
            calls.finishCallRecording(callId, endedAt, durationMs, QStringLiteral("interrupted"))
                .logIfFailed("CallRecorder.stopForQuit");
            return calls.updateCallProcessing(callId, QStringLiteral("interrupted"),
                                              QStringLiteral("Pavonet quit while recording."));
        },
        [](Result<void> stored) { stored.logIfFailed("CallRecorder.stopForQuit"); });
}

void CallRecorder::cancelActiveRecording()
{
    if (!m_isRecording || !m_active)
        return;
    std::shared_ptr<Active> active = std::exchange(m_active, nullptr);
    active->mic->abort();
    m_clock.stop();
    m_isRecording = false;
    m_phase = CallRecorderPhase::Idle;
    m_statusText = QStringLiteral("Recording cancelled.");
    QFile::remove(active->micPath);
    if (!active->systemPath.isEmpty())
        QFile::remove(active->systemPath);
    if (active->system)
        active->system->cancel();
    if (m_activeCallId)
        updateProcessing(*m_activeCallId, QStringLiteral("cancelled"),
                         QStringLiteral("User cancelled before processing."));
    clearActiveFields();
    m_elapsed = 0;
    emit changed();
    refresh();
}

void CallRecorder::setSystemAudioEnabled(bool enabled)
{
    m_systemAudioEnabled = enabled;
    QSettings().setValue(systemAudioEnabledKey, enabled);
    m_systemAudioStatus = enabled
        ? QStringLiteral("System audio will be captured when the sound server's output can be recorded.")
        : systemAudioOff;
    emit changed();
}

void CallRecorder::refresh()
{
    QList<CallRecordingRow> recent;
    QList<CRMUpdateProposalRow> proposals;
    if (m_db) {
        recent = CallQueries(*m_db).recentCallRecordings(recentCallLimit);
        proposals = ProposalQueries(*m_db).fetchCRMUpdateProposals(QStringLiteral("pending"), pendingProposalLimit);
    }
    if (recent != m_recentCalls) {
        m_recentCalls = recent;
        emit recentCallsChanged();
    }
    if (proposals != m_pendingProposals) {
        m_pendingProposals = proposals;
        emit pendingProposalsChanged();
    }
}
