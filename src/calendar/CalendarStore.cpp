#include "calendar/CalendarStore.h"

#include "base/MailAddress.h"
#include "base/MonthDayFormat.h"
#include "base/Scheduler.h"
#include "db/CalendarQueries.h"
#include "db/LocalDB.h"
#include "platform/CalendarBackend.h"
#include "platform/VdirCalendarBackend.h"

#include <QCryptographicHash>
#include <QMutexLocker>
#include <QPointer>
#include <QSet>
#include <QSettings>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QSet<QString> excludedCalendars()
{
    const QStringList stored = QSettings().value(CalendarStore::excludedCalendarsKey).toStringList();
    return QSet<QString>(stored.begin(), stored.end());
}

// Seconds from `from` to `target`, rounded up: 0.2 s ahead is 1, 0.5 s past is 0.
qint64 ceilSeconds(const QDateTime& target, const QDateTime& from)
{
    const qint64 ms = target.toMSecsSinceEpoch() - from.toMSecsSinceEpoch();
    return ms >= 0 ? (ms + 999) / 1000 : -((-ms) / 1000);
}

struct Span
{
    qint64 minutes; // started minutes count whole
    qint64 hours;
    qint64 restMinutes;
    qint64 days; // started days, in whole hours, count whole
};

Span spanOf(qint64 seconds)
{
    Span span;
    span.minutes = (seconds + 59) / 60;
    span.hours = span.minutes / 60;
    span.restMinutes = span.minutes - 60 * span.hours;
    span.days = (span.hours + 23) / 24;
    return span;
}

// For an event its calendar gives no id: the same on every read, so its mirror row, consent and recording
// state stay attached to it.
QString stableId(const CalendarEntry& entry)
{
    const QString start = entry.start ? QString::number(entry.start->toMSecsSinceEpoch()) : QString();
    const QByteArray key = (entry.calendarTitle + QChar(0) + start + QChar(0) + entry.title).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32)).toUpper();
}

} // namespace

CalendarStore::CalendarStore(std::unique_ptr<CalendarBackend> backend, Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_backend(std::move(backend))
    , m_scheduler(scheduler)
{
}

CalendarStore::CalendarStore(QObject* parent)
    : CalendarStore(std::make_unique<VdirCalendarBackend>(VdirCalendarBackend::defaultFolder()), Scheduler::system(),
                    parent)
{
}

CalendarStore::~CalendarStore()
{
    if (m_commandTick)
        m_scheduler.cancel(*m_commandTick);
}

void CalendarStore::bootstrap(LocalDB* db)
{
    m_db = db;
    if (m_db) {
        // Bounded by the read's limit, so shown at once rather than after a worker's turn.
        const QList<CalEvent> mirrored = CalendarQueries(*m_db).fetchMirroredCalendarEvents(mirrorReadLimit);
        if (!mirrored.isEmpty() && mirrored != events())
            setUpcoming(UpcomingEvents::make(mirrored));
    }
    if (readAuthorization()) {
        refresh();
        startCommandWatch();
    }
}

void CalendarStore::recheckAccess()
{
    const bool granted = m_access == Access::Granted;
    if (!readAuthorization())
        return;
    refresh();
    // The watch already runs with access; it starts once access is granted.
    if (!granted)
        startCommandWatch();
}

bool CalendarStore::readAuthorization()
{
    switch (m_backend->authorizationStatus()) {
    case CalendarBackend::Authorization::FullAccess:
        setAccess(Access::Granted);
        setLastError(std::nullopt);
        return true;
    case CalendarBackend::Authorization::WriteOnly:
        setAccess(Access::Unknown);
        setLastError(writeOnlyNotice);
        break;
    case CalendarBackend::Authorization::Denied:
    case CalendarBackend::Authorization::Restricted:
        setAccess(Access::Denied);
        break;
    case CalendarBackend::Authorization::NotDetermined:
        setLastError(std::nullopt);
        setAccess(Access::Unknown);
        break;
    }
    return false;
}

void CalendarStore::refresh()
{
    if (m_access != Access::Granted)
        return;
    setLastError(std::nullopt);
    const qint64 nowMs = m_scheduler.nowMs();
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs);
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(nowMs + pastWindowMs);
    const QDateTime to = QDateTime::fromMSecsSinceEpoch(nowMs + futureWindowMs);
    // Upcoming as the mirror's readers count it: none of them reads more than its limit of those.
    const CalendarReadBound bound { QDateTime::fromMSecsSinceEpoch(nowMs - mirrorLookBackMs), mirrorReadLimit,
                                    totalOccurrenceLimit };
    // Converting, sorting and storing grow with the calendar: all on the worker, the mirror written by the newest
    // read only (an older one still running skips its write).
    const quint64 generation = ++m_mirror->started;
    m_read.start(
        [backend = std::shared_ptr<const CalendarBackend>(m_backend), mirror = m_mirror,
         path = m_db ? m_db->path() : QString(), from, to, bound, now, generation] {
            const CalendarRead read = backend->events(from, to, bound);
            Published published;
            published.cutShort = read.cutShort;
            QList<CalEvent> events;
            events.reserve(read.entries.size());
            for (const CalendarEntry& entry : read.entries)
                events.append(eventFromEntry(entry, now));
            // Sorted and judged here, once: the tab, the tray and the auto-recorder share this list.
            published.upcoming = UpcomingEvents::make(std::move(events));
            if (!path.isEmpty()) {
                const QMutexLocker lock(&mirror->writing);
                if (generation == mirror->started) {
                    LocalDB db(path, LocalDB::Schema::Skip, LocalDB::Threads::Any, LocalDB::Missing::Fail);
                    published.stored = CalendarQueries(db).replaceCalendarEvents(published.upcoming->events());
                }
            }
            return published;
        },
        [this](const Published& published) { publishRead(published); });
}

void CalendarStore::publishRead(const Published& published)
{
    if (!published.cutShort.isEmpty())
        qWarning("CalendarStore.refresh: %d calendar files repeat more often than is kept",
                 int(published.cutShort.size()));
    m_notice = published.cutShort.isEmpty() ? std::nullopt : std::optional(cutShortNotice(published.cutShort));
    // Published even when unchanged: a refresh is an answer the views may wait for.
    m_upcoming = published.upcoming;
    emit eventsChanged();
    published.stored.logIfFailed("CalendarStore.refresh");
}

QString CalendarStore::cutShortNotice(const QStringList& files)
{
    constexpr int named = 3;
    QStringList shown;
    for (const QString& file : files.mid(0, named))
        shown << u"\u201C"_s + file + u"\u201D"_s;
    QString list = shown.join(u", "_s);
    if (files.size() > named)
        list += u" and %1 more"_s.arg(files.size() - named);
    return u"Some occurrences were left out: %1 repeat too often to show them all."_s.arg(list);
}

CalEvent CalendarStore::eventFromEntry(const CalendarEntry& entry, const QDateTime& now)
{
    CalEvent event;
    event.id = entry.id.isEmpty() ? stableId(entry) : entry.id;
    event.title = entry.title.isEmpty() ? QStringLiteral("(no title)") : entry.title;
    event.start = entry.start.value_or(now);
    event.end = entry.end.value_or(entry.start.value_or(now));
    event.allDay = entry.allDay;
    event.calendar = entry.calendarTitle.isEmpty() ? QStringLiteral("Calendar") : entry.calendarTitle;
    event.location = entry.location;
    event.notes = entry.notes;
    for (const CalendarParticipant& participant : entry.participants) {
        const QString name = participant.name.trimmed();
        const QString address = MailAddress::bare(participant.url);
        if (name.isEmpty() && address.isEmpty())
            continue;
        event.attendeeDetails.append({ name, address, participant.isCurrentUser });
    }
    event.attendees = int(event.attendeeDetails.size());
    return event;
}

void CalendarStore::requestAccess()
{
    const CalendarBackend::AccessAnswer answer = m_backend->requestFullAccess();
    // Applied later, as a system prompt's answer would be.
    QPointer<CalendarStore> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, answer] {
            if (self)
                self->applyAccessAnswer(answer.granted, answer.error);
        },
        Qt::QueuedConnection);
}

void CalendarStore::applyAccessAnswer(bool granted, const QString& error)
{
    setAccess(granted ? Access::Granted : Access::Denied);
    if (error.isEmpty()) {
        if (!granted) {
            setLastError(QStringLiteral("Calendar full access was not granted."));
            return;
        }
        setLastError(std::nullopt);
    } else {
        setLastError(error);
        if (!granted)
            return;
    }
    refresh();
    startCommandWatch();
}

void CalendarStore::toggleCalendar(const QString& title)
{
    QSet<QString> excluded = excludedCalendars();
    if (excluded.contains(title))
        excluded.remove(title);
    else
        excluded.insert(title);
    QStringList sorted(excluded.begin(), excluded.end());
    std::sort(sorted.begin(), sorted.end());
    QSettings().setValue(excludedCalendarsKey, sorted);
    emit excludedCalendarsChanged();
}

bool CalendarStore::isCalendarIncluded(const QString& title) const
{
    return !excludedCalendars().contains(title);
}

QList<CalEvent> CalendarStore::visible(const QList<CalEvent>& events)
{
    const QSet<QString> excluded = excludedCalendars();
    if (excluded.isEmpty())
        return events;
    QList<CalEvent> shown;
    for (const CalEvent& event : events) {
        if (!excluded.contains(event.calendar))
            shown.append(event);
    }
    return shown;
}

void CalendarStore::startCommandWatch()
{
    if (m_commandTick)
        m_scheduler.cancel(*m_commandTick);
    m_commandTick.reset();
    processPendingCommands();
    scheduleCommandTick();
}

void CalendarStore::scheduleCommandTick()
{
    m_commandTick = m_scheduler.schedule(commandIntervalMs, this, [this] {
        m_commandTick.reset();
        processPendingCommands();
        // A pass may have restarted the watch itself; then its timer is the one that runs.
        if (!m_commandTick)
            scheduleCommandTick();
    });
}

void CalendarStore::processPendingCommands()
{
    if (m_access != Access::Granted || !m_db)
        return;
    CalendarQueries queries(*m_db);
    if (const int stale = queries.failStaleCalendarCommands(staleCommandMs))
        qWarning("CalendarStore.processPendingCommands: %d claimed commands never finished; marked failed", stale);
    const QList<CalCommand> commands = queries.fetchPendingCalendarCommands(commandBatch);
    if (commands.isEmpty())
        return;
    int carriedOut = 0;
    // Read once per pass, and only when a command names a calendar: listing them reads the calendar folders.
    std::optional<QList<CalendarInfo>> calendars;
    for (const CalCommand& command : commands) {
        // Another process (or a pass started meanwhile) may have taken it since the read.
        if (!queries.claimCalendarCommand(command.id))
            continue;
        ++carriedOut;
        std::optional<CalendarInfo> calendar;
        if (!command.calendar.isEmpty()) {
            if (!calendars)
                calendars = m_backend->calendars();
            for (const CalendarInfo& candidate : std::as_const(*calendars)) {
                if (candidate.title == command.calendar && candidate.writable) {
                    calendar = candidate;
                    break;
                }
            }
        }
        const NewCalendarEvent event { command.title, QDateTime::fromMSecsSinceEpoch(command.startMs),
                                       QDateTime::fromMSecsSinceEpoch(command.endMs), command.notes, command.location };
        const Result<QString> saved = m_backend->saveEvent(event, calendar);
        const Result<void> recorded = saved.ok()
            ? queries.finishCalendarCommand(command.id, QStringLiteral("done"), saved.value(), QString())
            : queries.finishCalendarCommand(command.id, QStringLiteral("failed"), QString(), saved.error());
        recorded.logIfFailed("CalendarStore.processPendingCommands");
    }
    if (carriedOut > 0)
        refresh();
}

QString CalendarStore::compactCountdown(const QDateTime& target, const QDateTime& from)
{
    const qint64 seconds = ceilSeconds(target, from);
    if (seconds <= 60)
        return QStringLiteral("Now");
    const Span span = spanOf(seconds);
    if (span.minutes <= 59)
        return QStringLiteral("%1m").arg(span.minutes);
    if (span.minutes < 600 && span.restMinutes > 0)
        return QStringLiteral("%1h%2m").arg(span.hours).arg(span.restMinutes);
    if (span.minutes < 1440)
        return QStringLiteral("%1h").arg(span.hours);
    return QStringLiteral("%1d").arg(span.days);
}

QString CalendarStore::relativeStart(const QDateTime& start, const QDateTime& from)
{
    const qint64 seconds = ceilSeconds(start, from);
    if (seconds < -60)
        return QStringLiteral("started");
    if (seconds <= 60)
        return QStringLiteral("now");
    const Span span = spanOf(seconds);
    if (span.minutes <= 59)
        return QStringLiteral("in %1m").arg(span.minutes);
    if (span.minutes < 720 && span.restMinutes > 0)
        return QStringLiteral("in %1h %2m").arg(span.hours).arg(span.restMinutes);
    if (span.minutes < 1440)
        return QStringLiteral("in %1h").arg(span.hours);
    if (span.minutes < 8700)
        return QStringLiteral("in %1d").arg(span.days);
    return QStringLiteral("on ") + MonthDayFormat::format(start);
}

QString CalendarStore::nextMeetingHeadline(const CalEvent& event, const QDateTime& now)
{
    const QString relative = relativeStart(event.start, now);
    if (relative == QLatin1String("now"))
        return QStringLiteral("Meeting starts now");
    if (relative == QLatin1String("started"))
        return QStringLiteral("Meeting already started");
    return QStringLiteral("Next meeting ") + relative;
}

void CalendarStore::setUpcoming(std::shared_ptr<const UpcomingEvents> upcoming)
{
    m_upcoming = std::move(upcoming);
    emit eventsChanged();
}

void CalendarStore::setAccess(Access access)
{
    if (access == m_access)
        return;
    m_access = access;
    emit accessChanged();
}

void CalendarStore::setLastError(const std::optional<QString>& error)
{
    if (error == m_lastError)
        return;
    m_lastError = error;
    emit lastErrorChanged();
}
