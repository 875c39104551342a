#include "calendar/MeetingAutoRecorder.h"

#include "base/Scheduler.h"
#include "base/WorkerRead.h"
#include "calendar/CalendarStore.h"
#include "calendar/CallRecorder.h"
#include "db/CalendarQueries.h"
#include "db/CallRuleQueries.h"
#include "db/LocalDB.h"
#include "platform/ProcProcessTable.h"
#include "platform/SystemNotifier.h"

#include <QFileInfo>

#include <algorithm>

namespace {

const QStringList terminalStatuses { QStringLiteral("completed"), QStringLiteral("stopped"), QStringLiteral("skipped"),
                                     QStringLiteral("failed"), QStringLiteral("interrupted") };

// Programs that hold calls on Linux, by the name they run under.
const QList<std::pair<QString, QString>> meetingPrograms {
    { QStringLiteral("zoom"), QStringLiteral("Zoom") },
    { QStringLiteral("ZoomLauncher"), QStringLiteral("Zoom") },
    { QStringLiteral("teams"), QStringLiteral("Microsoft Teams") },
    { QStringLiteral("teams-for-linux"), QStringLiteral("Microsoft Teams") },
    { QStringLiteral("chrome"), QStringLiteral("Google Chrome") },
    { QStringLiteral("google-chrome"), QStringLiteral("Google Chrome") },
    { QStringLiteral("chromium"), QStringLiteral("Chromium") },
    { QStringLiteral("firefox"), QStringLiteral("Firefox") },
    { QStringLiteral("firefox-esr"), QStringLiteral("Firefox") },
    { QStringLiteral("msedge"), QStringLiteral("Microsoft Edge") },
    { QStringLiteral("brave"), QStringLiteral("Brave") },
    { QStringLiteral("webex"), QStringLiteral("Webex") },
    { QStringLiteral("slack"), QStringLiteral("Slack") },
    { QStringLiteral("whatsapp-for-linux"), QStringLiteral("WhatsApp") },
};

MeetingAutoRecorder::AppDetector processDetector()
{
    return [](QObject* context, std::function<void(QList<MeetingAppCandidate>)> done) {
        // The process table is read on a worker: it grows with the number of processes.
        runOnWorker(
            context,
            [] {
                QStringList names;
                for (const ProcessInfo& process : ProcProcessTable().processes()) {
                    names << process.name;
                    if (!process.executable.isEmpty())
                        names << QFileInfo(process.executable).fileName();
                }
                return MeetingAutoRecorder::meetingApps(names);
            },
            std::move(done));
    };
}

} // namespace

MeetingAutoRecorder::MeetingAutoRecorder(Scheduler& scheduler, AppDetector detector, QObject* parent)
    : QObject(parent)
    , m_scheduler(scheduler)
    , m_detector(std::move(detector))
{
}

MeetingAutoRecorder::MeetingAutoRecorder(QObject* parent)
    : MeetingAutoRecorder(Scheduler::system(), processDetector(), parent)
{
}

MeetingAutoRecorder::~MeetingAutoRecorder()
{
    if (m_tick)
        m_scheduler.cancel(*m_tick);
}

CallRecordingRuleRow MeetingAutoRecorder::defaultRule()
{
    return { QStringLiteral("calendar-default"),
             QStringLiteral("calendar_meetings"),
             false,
             60,
             120,
             false,
             true,
             QStringLiteral("manual"),
             0 };
}

QList<MeetingAppCandidate> MeetingAutoRecorder::meetingApps(const QStringList& programNames)
{
    QList<MeetingAppCandidate> found;
    for (const QString& program : programNames) {
        for (const auto& [id, name] : meetingPrograms) {
            const MeetingAppCandidate candidate { id, name };
            if (program == id && !found.contains(candidate))
                found.append(candidate);
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const MeetingAppCandidate& a, const MeetingAppCandidate& b) {
        return a.name != b.name ? a.name < b.name : a.bundleId < b.bundleId;
    });
    return found;
}

void MeetingAutoRecorder::attach(LocalDB* db, CalendarStore* calendar, CallRecorder* calls)
{
    m_db = db;
    m_calendar = calendar;
    m_calls = calls;
    refresh();
    start();
}

void MeetingAutoRecorder::start()
{
    if (m_tick)
        m_scheduler.cancel(*m_tick);
    scheduleTick();
}

void MeetingAutoRecorder::scheduleTick()
{
    m_tick = m_scheduler.schedule(intervalMs, this, [this] {
        m_tick.reset();
        refresh();
        if (!m_tick)
            scheduleTick();
    });
}

void MeetingAutoRecorder::refresh()
{
    m_rule = m_db ? CallRuleQueries(*m_db).fetchCallRecordingRule() : defaultRule();
    emit changed();
    // The newest detection is the one that counts; evaluation waits for it.
    const quint64 detection = ++m_detection;
    m_detector(this, [this, detection](QList<MeetingAppCandidate> apps) {
        if (detection != m_detection)
            return;
        m_runningMeetingApps = std::move(apps);
        emit changed();
        evaluate();
    });
}

void MeetingAutoRecorder::setRule(const std::function<void(CallRecordingRuleRow&)>& change)
{
    if (!m_db) {
        emit changed();
        evaluate();
        return;
    }
    CallRecordingRuleRow rule = CallRuleQueries(*m_db).fetchCallRecordingRule();
    change(rule);
    rule.startLeadSeconds = std::clamp(rule.startLeadSeconds, 0, 600);
    rule.stopGraceSeconds = std::clamp(rule.stopGraceSeconds, 0, 1800);
    rule.disclosureMode = rule.disclosureMode.trimmed();
    if (rule.disclosureMode.isEmpty())
        rule.disclosureMode = QStringLiteral("manual");
    m_db->press(QStringLiteral("Saving the recording rule"),
                [&] { return CallRuleQueries(*m_db).updateCallRecordingRule(rule); })
        .logIfFailed("MeetingAutoRecorder.setRule");
    m_rule = CallRuleQueries(*m_db).fetchCallRecordingRule();
    emit changed();
    evaluate();
}

void MeetingAutoRecorder::setEnabled(bool enabled)
{
    setRule([enabled](CallRecordingRuleRow& rule) { rule.enabled = enabled; });
}

void MeetingAutoRecorder::setRequireMeetingApp(bool required)
{
    setRule([required](CallRecordingRuleRow& rule) { rule.requireMeetingApp = required; });
}

void MeetingAutoRecorder::setStartLeadSeconds(int seconds)
{
    setRule([seconds](CallRecordingRuleRow& rule) { rule.startLeadSeconds = seconds; });
}

void MeetingAutoRecorder::setStopGraceSeconds(int seconds)
{
    setRule([seconds](CallRecordingRuleRow& rule) { rule.stopGraceSeconds = seconds; });
}

void MeetingAutoRecorder::confirmRecording(const QString& eventId)
{
    m_confirmed.insert(eventId);
    if (m_awaitingConfirmation == eventId)
        m_awaitingConfirmation.reset();
    evaluate();
}

void MeetingAutoRecorder::setNotifier(SystemNotifier* notifier)
{
    if (m_notifier)
        m_notifier->disconnect(this);
    m_notifier = notifier;
    if (!notifier)
        return;
    const QString eventKey = QStringLiteral("autoRecordEventId");
    connect(notifier, &SystemNotifier::responded, this,
            [this, eventKey](const QString& actionId, const QVariantMap& userInfo) {
                const QString eventId = userInfo.value(eventKey).toString();
                if (eventId.isEmpty())
                    return;
                if (actionId == recordAction)
                    confirmRecording(eventId);
                else if (actionId == skipAction)
                    skipRecording(eventId);
            });
    connect(
        this, &MeetingAutoRecorder::confirmationRequested, notifier,
        [notifier, eventKey](const QString& eventId, const QString& title) {
            SystemNotifier::Request request;
            request.identifier = QStringLiteral("auto-record:") + eventId;
            request.title = QStringLiteral("Record %1?").arg(title);
            request.body = QStringLiteral("The calendar rule would record this meeting now. Tell the participants "
                                          "before you record.");
            request.actions = { { recordAction, QStringLiteral("Record") }, { skipAction, QStringLiteral("Skip") } };
            request.userInfo = { { eventKey, eventId } };
            notifier->post(request);
        });
}

void MeetingAutoRecorder::skipRecording(const QString& eventId)
{
    if (m_db) {
        if (const std::optional<CalEvent> event = eventById(eventId))
            writeState(eventId, event->title, QStringLiteral("skipped"), QString(), QString(),
                       QStringLiteral("The user chose not to record this meeting."));
    }
    if (m_awaitingConfirmation == eventId)
        m_awaitingConfirmation.reset();
    evaluate();
}

void MeetingAutoRecorder::setStatus(const QString& text, std::optional<QString> matchedTitle)
{
    m_statusText = text;
    if (matchedTitle)
        m_matchedEventTitle = *matchedTitle;
    emit changed();
}

std::optional<CalEvent> MeetingAutoRecorder::eventById(const QString& eventId) const
{
    if (!m_calendar)
        return std::nullopt;
    return m_calendar->upcoming()->find(eventId);
}

std::optional<CalEvent> MeetingAutoRecorder::nextEligibleEvent() const
{
    // Timed meetings only: the calendar's shared list judged them when it was made.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(m_scheduler.nowMs());
    return m_calendar->upcoming()->firstMeetingStartingBy(now.addSecs(m_rule.startLeadSeconds), now);
}

void MeetingAutoRecorder::writeState(const QString& eventId, const QString& title, const QString& status,
                                     const QString& callId, const QString& sourceApp, const QString& reason)
{
    const qint64 now = m_scheduler.nowMs();
    const bool active = status == QLatin1String("started") || status == QLatin1String("recording");
    CallRuleQueries(*m_db)
        .writeAutoRecordState(eventId, title, status, callId, sourceApp, reason,
                              active ? std::optional(now) : std::nullopt,
                              terminalStatuses.contains(status) ? std::optional(now) : std::nullopt)
        .logIfFailed("MeetingAutoRecorder.writeState");
}

void MeetingAutoRecorder::evaluate()
{
    if (!m_db || !m_calendar || !m_calls) {
        setStatus(QStringLiteral("Waiting for Pavonet startup."));
        return;
    }
    CallRecorder& calls = *m_calls;
    if (calls.isRecording() && calls.activeCalendarEventId()) {
        handleActiveRecording(*calls.activeCalendarEventId());
        return;
    }
    if (m_activeAutoEventId && !calls.isRecording()) {
        if (const std::optional<CalEvent> event = eventById(*m_activeAutoEventId))
            writeState(event->id, event->title, QStringLiteral("stopped"), calls.activeCallId().value_or(QString()),
                       QString(), QStringLiteral("Recording stopped before the scheduled auto-stop."));
        m_activeAutoEventId.reset();
    }
    if (!m_rule.enabled) {
        m_awaitingConfirmation.reset();
        setStatus(QStringLiteral("Auto-record is off."), QString());
        return;
    }
    if (m_calendar->access() != CalendarStore::Access::Granted) {
        setStatus(QStringLiteral("Connect Calendar before auto-record can watch meetings."), QString());
        return;
    }
    const std::optional<CalEvent> event = nextEligibleEvent();
    if (!event) {
        m_awaitingConfirmation.reset();
        setStatus(QStringLiteral("Watching calendar for eligible meetings."), QString());
        return;
    }
    const QString& title = event->title;
    m_matchedEventTitle = title;
    if (m_rule.requireMeetingApp && m_runningMeetingApps.isEmpty()) {
        setStatus(QStringLiteral("Waiting for a meeting app before recording %1.").arg(title));
        return;
    }
    if (const std::optional<CallAutoRecordStateRow> state = CallRuleQueries(*m_db).callAutoRecordState(event->id)) {
        if (terminalStatuses.contains(state->status)) {
            setStatus(QStringLiteral("Already handled %1 for this calendar event.").arg(title));
            return;
        }
        const bool active = state->status == QLatin1String("started") || state->status == QLatin1String("recording");
        if (active && !calls.isRecording()) {
            writeState(event->id, title, QStringLiteral("interrupted"), state->callId, state->sourceApp,
                       QStringLiteral("Previous auto-record state was active but no recording is running."));
            setStatus(QStringLiteral("Previous auto-record for %1 was interrupted.").arg(title));
            return;
        }
    }
    // The user's own recording holds the recorder: the meeting waits for it rather than being marked started.
    if (calls.isRecording()) {
        setStatus(QStringLiteral("A recording is already running."));
        return;
    }
    // Participants must be told before a meeting is recorded: the user confirms each automatic recording.
    if (m_rule.consentRequired && !m_confirmed.contains(event->id)) {
        if (m_awaitingConfirmation != event->id) {
            m_awaitingConfirmation = event->id;
            emit confirmationRequested(event->id, title);
        }
        setStatus(QStringLiteral("Confirm recording %1: tell the participants first.").arg(title));
        return;
    }

    const MeetingAppCandidate app = m_runningMeetingApps.value(0);
    const QString sourceApp = app.name.isEmpty() ? QStringLiteral("Calendar") : app.name;
    const CalendarContactMatch match = CalendarQueries(*m_db).calendarContactMatch(*event);
    const bool linked = !match.contactId.isEmpty();
    writeState(event->id, title, QStringLiteral("started"), QString(), sourceApp,
               linked ? QStringLiteral("Calendar rule matched; linked CRM contact by %1.").arg(match.reason)
                      : QStringLiteral("Calendar rule matched."));
    m_activeAutoEventId = event->id;
    CallRecordingContext context;
    context.startMode = QStringLiteral("calendar_auto");
    context.calendarEventId = event->id;
    context.contactId = match.contactId;
    context.sourceApp = sourceApp;
    context.sourceBundleId = app.bundleId;
    context.consentRequired = m_rule.consentRequired;
    context.consentGranted = false;
    context.consentNote = consentNote;
    context.disclosureMode = m_rule.disclosureMode;
    calls.start(title, context);
    setStatus(linked ? QStringLiteral("Starting auto-record for %1 with a linked CRM contact.").arg(title)
                     : QStringLiteral("Starting auto-record for %1.").arg(title));
}

void MeetingAutoRecorder::handleActiveRecording(const QString& eventId)
{
    m_activeAutoEventId = eventId;
    const std::optional<CalEvent> event = eventById(eventId);
    if (!event) {
        setStatus(QStringLiteral("Recording a calendar meeting that is no longer in the current mirror."));
        return;
    }
    const QString& title = event->title;
    m_matchedEventTitle = title;
    const QString sourceApp = m_runningMeetingApps.value(0).name;
    writeState(eventId, title, QStringLiteral("recording"), m_calls->activeCallId().value_or(QString()), sourceApp,
               QStringLiteral("Recording is active."));
    const QDateTime stopAt = event->end.addSecs(m_rule.stopGraceSeconds);
    if (QDateTime::fromMSecsSinceEpoch(m_scheduler.nowMs()) < stopAt) {
        setStatus(QStringLiteral("Auto-recording %1.").arg(title));
        return;
    }
    const QString callId = m_calls->activeCallId().value_or(QString());
    m_calls->stop();
    writeState(eventId, title, QStringLiteral("completed"), callId, sourceApp,
               QStringLiteral("Event ended and stop grace elapsed."));
    m_activeAutoEventId.reset();
    setStatus(QStringLiteral("Stopped auto-record for %1. Processing locally.").arg(title));
}
