#pragma once

#include "base/Result.h"
#include "base/WorkerRead.h"
#include "calendar/UpcomingEvents.h"
#include "db/CalEvent.h"

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

class CalendarBackend;
struct CalendarEntry;
class LocalDB;
class Scheduler;

// The mirrored calendar, its access state and its command queue. Reads the user's calendars from one day back to
// sixty days ahead, publishes them and keeps the database's calendar_event mirror of the active workspace in step;
// carries out the calendar writes other processes queue in calendar_command. The GUI thread only; the calendar is
// read, converted and mirrored on a worker and the newest read wins.
class CalendarStore final : public QObject
{
    Q_OBJECT

public:
    enum class Access {
        Unknown,
        Granted,
        Denied,
    };

    static inline const QString excludedCalendarsKey = QStringLiteral("qorv.excludedCalendars");
    static constexpr qint64 pastWindowMs = -86'400'000;
    static constexpr qint64 futureWindowMs = 5'184'000'000;
    static constexpr int mirrorReadLimit = 200;
    // The mirror's readers keep events that ended up to this long ago.
    static constexpr qint64 mirrorLookBackMs = 3'600'000;
    // Upcoming occurrences kept of one read in all, and as many earlier ones: ten times what a reader reads.
    static constexpr int totalOccurrenceLimit = 10 * mirrorReadLimit;
    static constexpr qint64 commandIntervalMs = 5000;
    static constexpr int commandBatch = 20;
    // A command claimed this long ago without an outcome is failed rather than carried out again.
    static constexpr qint64 staleCommandMs = 10 * 60 * 1000;
    static inline const QString writeOnlyNotice
        = QStringLiteral("Pavonet has write-only Calendar access. Connect Calendar to grant full read access.");

    CalendarStore(std::unique_ptr<CalendarBackend> backend, Scheduler& scheduler, QObject* parent = nullptr);
    // Over the vdir folder of calendars in its default place, on the system clock.
    explicit CalendarStore(QObject* parent = nullptr);
    ~CalendarStore() override;

    const QList<CalEvent>& events() const { return m_upcoming->events(); }
    // The events as every reader of the coming meetings shares them; a new list with each eventsChanged.
    const std::shared_ptr<const UpcomingEvents>& upcoming() const { return m_upcoming; }
    Access access() const { return m_access; }
    const std::optional<QString>& lastError() const { return m_lastError; }
    // Which calendar files the last read cut short; changes with eventsChanged.
    const std::optional<QString>& notice() const { return m_notice; }

    // Shows the mirror at once, reads the access state and, with full access, refreshes and watches commands. The
    // connection is the application's, not owned here. Safe to repeat.
    void bootstrap(LocalDB* db);
    // Reads the access state again and, with full access, refreshes; the command watch starts when access is new.
    // The cheap check for each opening of a view, without the mirror read and the watch restart of bootstrap().
    void recheckAccess();
    // Reads the calendars again (on a worker), publishes them and replaces the mirror; nothing without access.
    void refresh();
    // Asks the calendar for full access; the answer is applied on a later turn of the event loop.
    void requestAccess();

    // Distinct non-empty calendar titles of the events, sorted.
    const QStringList& calendarNames() const { return m_upcoming->calendarNames(); }
    // Hides a shown calendar or shows a hidden one (display only: the mirror keeps every calendar).
    void toggleCalendar(const QString& title);
    bool isCalendarIncluded(const QString& title) const;
    // The events without those of hidden calendars, order kept.
    static QList<CalEvent> visible(const QList<CalEvent>& events);

    // The command watch: one pass at once, then one every five seconds; a second start replaces the first.
    void startCommandWatch();
    void processPendingCommands();

    // "Now", "5m", "2h5m", "14h", "2d": the tray's countdown.
    static QString compactCountdown(const QDateTime& target, const QDateTime& from);
    // "started", "now", "in 5m", "in 1h 2m", "in 2d", or "on " and the month and day.
    static QString relativeStart(const QDateTime& start, const QDateTime& from);
    static QString nextMeetingHeadline(const CalEvent& event, const QDateTime& now);

    // The event as the store publishes it: missing texts and times filled in, attendees read from their addresses.
    static CalEvent eventFromEntry(const CalendarEntry& entry, const QDateTime& now);
    // What the user is told when calendar files ("<calendar>/<file>") gave more occurrences than are kept.
    static QString cutShortNotice(const QStringList& files);

signals:
    void eventsChanged();
    void accessChanged();
    void lastErrorChanged();
    // The hidden calendars changed: views evaluate visible() and isCalendarIncluded() again.
    void excludedCalendarsChanged();

private:
    // Applies the back-end's access state; true with full access.
    bool readAuthorization();
    void setUpcoming(std::shared_ptr<const UpcomingEvents> upcoming);
    void setAccess(Access access);
    void setLastError(const std::optional<QString>& error);
    void applyAccessAnswer(bool granted, const QString& error);
    struct Published
    {
        std::shared_ptr<const UpcomingEvents> upcoming;
        QStringList cutShort;
        Result<void> stored;
    };
    // Shared with the reads on workers: the newest read's generation and the lock that orders their writes.
    struct MirrorWrites
    {
        std::atomic<quint64> started = 0;
        QMutex writing;
    };
    void publishRead(const Published& published);
    void scheduleCommandTick();

    // Shared with the reads still running through it, which may outlive this object.
    std::shared_ptr<CalendarBackend> m_backend;
    Scheduler& m_scheduler;
    LocalDB* m_db = nullptr;
    std::shared_ptr<const UpcomingEvents> m_upcoming = UpcomingEvents::none();
    Access m_access = Access::Unknown;
    std::optional<QString> m_lastError;
    std::optional<QString> m_notice;
    // A newer read started meanwhile: its answer is the one to show.
    WorkerRead m_read { this };
    std::shared_ptr<MirrorWrites> m_mirror = std::make_shared<MirrorWrites>();
    std::optional<quint64> m_commandTick;
};
