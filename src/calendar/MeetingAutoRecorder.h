#pragma once

#include "db/CallRuleRows.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class CalendarStore;
class CallRecorder;
struct CalEvent;
class LocalDB;
class Scheduler;
class SystemNotifier;

// A meeting application that runs now.
struct MeetingAppCandidate
{
    QString bundleId; // the program's name
    QString name; // how the user knows it

    bool operator==(const MeetingAppCandidate&) const = default;
};

// Starts and stops call recordings by the user's calendar rule "calendar-default": while the rule is on it starts a
// recording shortly before an eligible meeting, follows it and stops it once the meeting has ended and the grace has
// passed, keeping one call_auto_record_state row per event so an event is recorded automatically at most once.
// When the rule requires consent (its default), nothing starts silently: the event waits for the user to confirm
// (confirmRecording) or skip it, and the status says so. The GUI thread only; evaluations never overlap.
class MeetingAutoRecorder final : public QObject
{
    Q_OBJECT

public:
    // Answers the running meeting applications later, on the GUI thread, while `context` exists.
    using AppDetector = std::function<void(QObject* context, std::function<void(QList<MeetingAppCandidate>)> done)>;

    static constexpr qint64 intervalMs = 15000;
    static inline const QString consentNote = QStringLiteral(
        "Auto-started by an enabled calendar rule; participant consent remains the user's responsibility.");

    MeetingAutoRecorder(Scheduler& scheduler, AppDetector detector, QObject* parent = nullptr);
    // On the system clock, finding meeting applications among this computer's processes.
    explicit MeetingAutoRecorder(QObject* parent = nullptr);
    ~MeetingAutoRecorder() override;

    // The built-in rule, in force until the stored one is read: disabled.
    static CallRecordingRuleRow defaultRule();
    // The meeting applications among running programs (by the kernel's short name or the executable's file name),
    // one entry per program, sorted by name and then id.
    static QList<MeetingAppCandidate> meetingApps(const QStringList& programNames);

    const CallRecordingRuleRow& rule() const { return m_rule; }
    const QString& statusText() const { return m_statusText; }
    const QString& matchedEventTitle() const { return m_matchedEventTitle; }
    const QList<MeetingAppCandidate>& runningMeetingApps() const { return m_runningMeetingApps; }
    // The event waiting for the user's confirmation before its recording starts; none when nothing waits.
    const std::optional<QString>& awaitingConfirmationEventId() const { return m_awaitingConfirmation; }

    // Stores the collaborators (none of them owned), then refreshes and starts the timer.
    void attach(LocalDB* db, CalendarStore* calendar, CallRecorder* calls);
    // Rereads the rule, redetects the meeting applications, evaluates.
    void refresh();
    // The 15-second evaluation timer; a second start replaces the first.
    void start();

    void setEnabled(bool enabled);
    void setRequireMeetingApp(bool required);
    void setStartLeadSeconds(int seconds);
    void setStopGraceSeconds(int seconds);

    // The user allows the recording of the waiting event (the participants have been told), or declines it.
    void confirmRecording(const QString& eventId);
    void skipRecording(const QString& eventId);
    // Also asks on the desktop, with Record and Skip buttons, so the question is seen without opening the tray.
    // Not owned.
    void setNotifier(SystemNotifier* notifier);
    static inline const QString recordAction = QStringLiteral("auto-record.record");
    static inline const QString skipAction = QStringLiteral("auto-record.skip");

signals:
    void changed();
    // An eligible meeting needs the user's confirmation before it is recorded (once per event).
    void confirmationRequested(const QString& eventId, const QString& title);

private:
    void evaluate();
    void setRule(const std::function<void(CallRecordingRuleRow&)>& change);
    std::optional<CalEvent> eventById(const QString& eventId) const;
    std::optional<CalEvent> nextEligibleEvent() const;
    void handleActiveRecording(const QString& eventId);
    void writeState(const QString& eventId, const QString& title, const QString& status, const QString& callId,
                    const QString& sourceApp, const QString& reason);
    void scheduleTick();
    void setStatus(const QString& text, std::optional<QString> matchedTitle = std::nullopt);

    Scheduler& m_scheduler;
    AppDetector m_detector;
    LocalDB* m_db = nullptr;
    QPointer<CalendarStore> m_calendar;
    QPointer<CallRecorder> m_calls;
    QPointer<SystemNotifier> m_notifier;
    CallRecordingRuleRow m_rule = defaultRule();
    QString m_statusText = QStringLiteral("Auto-record is off.");
    QString m_matchedEventTitle;
    QList<MeetingAppCandidate> m_runningMeetingApps;
    std::optional<QString> m_activeAutoEventId;
    std::optional<QString> m_awaitingConfirmation;
    QSet<QString> m_confirmed;
    std::optional<quint64> m_tick;
    quint64 m_detection = 0;
};
