#include "platform/VdirCalendarBackend.h"

#include "base/MailAddress.h"
#include "base/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutexLocker>
#include <QSet>
#include <QStandardPaths>
#include <QTimeZone>
#include <QUuid>

#include <libical/ical.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// A calendar file with attachments is a few MiB at most; anything bigger is not one event.
constexpr qint64 maxFileSize = 16 * 1024 * 1024;

struct ComponentDeleter
{
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentDeleter>;

QString text(const char* value)
{
    return value ? QString::fromUtf8(value) : QString();
}

// How the times of one property read: in UTC, in a zone the file defines or the system knows, or floating (the
// user's local time). Dates without a time are local days.
struct Zone
{
    bool utc = false;
    icaltimezone* ical = nullptr;
    QTimeZone qt;
};

Zone zoneOf(icalcomponent* event, icalproperty* property, const icaltimetype& value)
{
    Zone zone;
    if (!property)
        return zone;
    if (icaltime_is_utc(value)) {
        zone.utc = true;
        return zone;
    }
    icalparameter* tzidParameter = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
    if (!tzidParameter)
        return zone;
    const char* tzid = icalparameter_get_tzid(tzidParameter);
    for (icalcomponent* c = event; c && !zone.ical; c = icalcomponent_get_parent(c))
        zone.ical = icalcomponent_get_timezone(c, tzid);
    if (!zone.ical) {
        // A zone the file names without defining it: the system's zone database knows the usual names.
        QByteArray id(tzid);
        if (id.startsWith('/'))
            id.remove(0, 1);
        zone.qt = QTimeZone(id);
    }
    return zone;
}

QDateTime toDateTime(icaltimetype value, const Zone& zone)
{
    if (icaltime_is_null_time(value))
        return {};
    if (icaltime_is_date(value))
        return QDateTime(QDate(value.year, value.month, value.day), QTime(0, 0), Qt::LocalTime);
    if (zone.ical) {
        icaltimezone_convert_time(&value, zone.ical, icaltimezone_get_utc_timezone());
        return QDateTime(QDate(value.year, value.month, value.day), QTime(value.hour, value.minute, value.second),
                         Qt::UTC);
    }
    const QDate date(value.year, value.month, value.day);
    const QTime time(value.hour, value.minute, value.second);
    if (zone.utc)
        return QDateTime(date, time, Qt::UTC);
    if (zone.qt.isValid())
        return QDateTime(date, time, zone.qt);
    return QDateTime(date, time, Qt::LocalTime);
}

// The properties of one kind, listed before any is read: reading a component's other properties moves the one
// cursor the library keeps per component.
QList<icalproperty*> properties(icalcomponent* component, icalproperty_kind kind)
{
    QList<icalproperty*> list;
    for (icalproperty* property = icalcomponent_get_first_property(component, kind); property;
         property = icalcomponent_get_next_property(component, kind))
        list.append(property);
    return list;
}

QString occurrenceKey(const QDateTime& start)
{
    return start.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

QString titleOf(const QDir& calendar)
{
    QFile name(calendar.filePath(QStringLiteral("displayname")));
    if (name.open(QIODevice::ReadOnly)) {
        const QString title = QString::fromUtf8(name.read(4096)).trimmed();
        if (!title.isEmpty())
            return title;
    }
    return calendar.dirName();
}

QFileInfoList calendarFolders(const QString& root)
{
    return QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// Keeps what a bound allows of a list of occurrences: the first `limit` upcoming ones and the last `limit` earlier
// ones, by start. Gives true when any was left out.
template<class T, class EntryOf>
bool keepNearest(QList<T>& items, const CalendarReadBound& bound, int limit, EntryOf entryOf)
{
    QList<T> upcoming;
    QList<T> earlier;
    for (T& item : items) {
        const CalendarEntry& entry = entryOf(item);
        // An entry without times is filed under "now" by the store: upcoming.
        const bool isUpcoming = !entry.start || entry.end.value_or(*entry.start) >= bound.upcomingFrom;
        (isUpcoming ? upcoming : earlier).append(std::move(item));
    }
    const auto byStart = [&entryOf](const T& a, const T& b) {
        const CalendarEntry& x = entryOf(a);
        const CalendarEntry& y = entryOf(b);
        return x.start.value_or(QDateTime()) < y.start.value_or(QDateTime());
    };
    bool cut = false;
    if (upcoming.size() > limit) {
        std::stable_sort(upcoming.begin(), upcoming.end(), byStart);
        upcoming.resize(limit);
        cut = true;
    }
    if (earlier.size() > limit) {
        std::stable_sort(earlier.begin(), earlier.end(), byStart);
        earlier.remove(0, earlier.size() - limit);
        cut = true;
    }
    items = std::move(earlier);
    items.append(std::move(upcoming));
    return cut;
}

// The start of a window in the terms of a series' DTSTART (its zone, or its floating wall time, or a day), so that a
// recurrence iterator can be moved there.
icaltimetype seriesTime(const QDateTime& moment, const icaltimetype& like, const Zone& zone)
{
    icaltimetype value = like;
    if (icaltime_is_date(like)) {
        const QDate day = moment.toLocalTime().date();
        value.year = day.year();
        value.month = day.month();
        value.day = day.day();
        return value;
    }
    if (zone.ical || zone.utc) {
        value = icaltime_from_timet_with_zone(moment.toSecsSinceEpoch(), 0,
                                              zone.ical ? zone.ical : icaltimezone_get_utc_timezone());
        value.zone = like.zone;
        return value;
    }
    const QDateTime wall = zone.qt.isValid() ? moment.toTimeZone(zone.qt) : moment.toLocalTime();
    value.year = wall.date().year();
    value.month = wall.date().month();
    value.day = wall.date().day();
    value.hour = wall.time().hour();
    value.minute = wall.time().minute();
    value.second = wall.time().second();
    return value;
}

// An iterator for a rule that starts at the last occurrence that can reach `target`, so that a series started years
// ago is not walked from its first occurrence. The library's own jump only lands on the rule's grid for daily and
// longer rules; a shorter rule starts afresh one step before the window, on its grid (a first start that does not
// match the rule's other parts then lies before the window). Rules with a COUNT cannot jump: they are walked.
icalrecur_iterator* iteratorFrom(const icalrecurrencetype& rule, const icaltimetype& first, const icaltimetype& target)
{
    if (rule.count > 0 || icaltime_compare(target, first) <= 0)
        return icalrecur_iterator_new(rule, first);
    qint64 unit = 0;
    if (rule.freq == ICAL_SECONDLY_RECURRENCE)
        unit = 1;
    else if (rule.freq == ICAL_MINUTELY_RECURRENCE)
        unit = 60;
    else if (rule.freq == ICAL_HOURLY_RECURRENCE)
        unit = 3600;
    if (unit == 0) {
        icalrecur_iterator* it = icalrecur_iterator_new(rule, first);
        if (it)
            icalrecur_iterator_set_start(it, target);
        return it;
    }
    // Both in wall time, as the iterator counts.
    icaltimetype a = first;
    icaltimetype b = target;
    a.zone = b.zone = nullptr;
    a.is_date = b.is_date = 0;
    const qint64 step = unit * qMax<qint64>(1, rule.interval);
    const qint64 steps = (qint64(icaltime_as_timet(b)) - qint64(icaltime_as_timet(a))) / step - 1;
    if (steps <= 0)
        return icalrecur_iterator_new(rule, first);
    const qint64 seconds = steps * step;
    icaltimetype start = first;
    icaltime_adjust(&start, int(seconds / 86400), 0, 0, int(seconds % 86400));
    return icalrecur_iterator_new(rule, start);
}

class FileReader
{
public:
    FileReader(const QString& calendarId, const QString& calendarTitle, const QStringList& ownAddresses,
               const QDateTime& from, const QDateTime& to, const CalendarReadBound& bound)
        : m_calendarId(calendarId)
        , m_calendarTitle(calendarTitle)
        , m_own(ownAddresses)
        , m_from(from.toUTC())
        , m_to(to.toUTC())
        , m_bound(bound)
    {
        // Compared with every occurrence: in UTC, a comparison with a local time would convert it each time.
        m_bound.upcomingFrom = bound.upcomingFrom.toUTC();
    }

    // The file's occurrences in the window; true when a series had more than the bound keeps.
    bool read(icalcomponent* root, QList<CalendarEntry>& out)
    {
        QList<icalcomponent*> events;
        collect(root, events);
        // Changed occurrences of a series ("RECURRENCE-ID") replace the occurrence they name.
        QHash<QString, QHash<QString, icalcomponent*>> overrides;
        for (icalcomponent* event : events) {
            icalproperty* recurrence = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY);
            if (!recurrence)
                continue;
            const icaltimetype value = icalproperty_get_recurrenceid(recurrence);
            const QDateTime original = toDateTime(value, zoneOf(event, recurrence, value));
            if (original.isValid())
                overrides[text(icalcomponent_get_uid(event))].insert(occurrenceKey(original), event);
        }
        bool cut = false;
        for (icalcomponent* event : events) {
            if (icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY))
                continue;
            if (icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY)
                || icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY)) {
                QList<CalendarEntry> occurrences;
                cut |= expand(event, overrides.value(text(icalcomponent_get_uid(event))), occurrences);
                cut |= keepNearest(occurrences, m_bound, m_bound.perSeries,
                                   [](const CalendarEntry& entry) -> const CalendarEntry& { return entry; });
                out.append(occurrences);
            } else if (std::optional<CalendarEntry> entry = entryOf(event, QString(), std::nullopt)) {
                out.append(*entry);
            }
        }
        return cut;
    }

private:
    // A rule walked this far without reaching the window's end is given up (one that never moves on).
    static constexpr int maxSteps = 100000;

    static void collect(icalcomponent* component, QList<icalcomponent*>& events)
    {
        if (icalcomponent_isa(component) == ICAL_VEVENT_COMPONENT) {
            events.append(component);
            return;
        }
        for (icalcomponent* child = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT); child;
             child = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT))
            collect(child, events);
    }

    std::optional<QDateTime> startOf(icalcomponent* event) const
    {
        icalproperty* property = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
        if (!property)
            return std::nullopt;
        const icaltimetype value = icalproperty_get_dtstart(property);
        const QDateTime start = toDateTime(value, zoneOf(event, property, value));
        return start.isValid() ? std::optional(start) : std::nullopt;
    }

    std::optional<QDateTime> endOf(icalcomponent* event, const std::optional<QDateTime>& start) const
    {
        if (icalproperty* property = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)) {
            const icaltimetype value = icalproperty_get_dtend(property);
            const QDateTime end = toDateTime(value, zoneOf(event, property, value));
            if (end.isValid())
                return end;
        }
        if (icalproperty* property = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
            if (start)
                return start->addSecs(icaldurationtype_as_int(icalproperty_get_duration(property)));
        }
        return std::nullopt;
    }

    bool overlaps(const std::optional<QDateTime>& start, const std::optional<QDateTime>& end) const
    {
        // An event without times cannot be placed; the store files it under "now".
        if (!start)
            return true;
        return *start <= m_to && end.value_or(*start) >= m_from;
    }

    // The entry of an event when it overlaps the window; `key` names the occurrence of a series, which starts at
    // `occurrenceStart` (and ends at `occurrenceEnd` when the occurrence gives its own end).
    std::optional<CalendarEntry> entryOf(icalcomponent* event, const QString& key,
                                         const std::optional<QDateTime>& occurrenceStart,
                                         const std::optional<QDateTime>& occurrenceEnd = std::nullopt) const
    {
        std::optional<QDateTime> start = startOf(event);
        std::optional<QDateTime> end = endOf(event, start);
        if (occurrenceStart) {
            if (occurrenceEnd)
                end = occurrenceEnd;
            else if (start && end)
                end = occurrenceStart->addSecs(start->secsTo(*end));
            else
                end.reset();
            start = occurrenceStart;
        }
        if (!overlaps(start, end))
            return std::nullopt;
        CalendarEntry entry;
        const QString uid = text(icalcomponent_get_uid(event));
        if (!uid.isEmpty())
            entry.id = m_calendarId + QLatin1Char('/') + uid + (key.isEmpty() ? QString() : QLatin1Char('/') + key);
        entry.title = text(icalcomponent_get_summary(event));
        entry.start = start;
        entry.end = end;
        icalproperty* dtstart = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
        entry.allDay = dtstart && icaltime_is_date(icalproperty_get_dtstart(dtstart));
        entry.calendarTitle = m_calendarTitle;
        entry.location = text(icalcomponent_get_location(event));
        entry.notes = text(icalcomponent_get_description(event));
        for (icalproperty* attendee = icalcomponent_get_first_property(event, ICAL_ATTENDEE_PROPERTY); attendee;
             attendee = icalcomponent_get_next_property(event, ICAL_ATTENDEE_PROPERTY)) {
            CalendarParticipant participant;
            participant.url = text(icalproperty_get_attendee(attendee));
            if (icalparameter* cn = icalproperty_get_first_parameter(attendee, ICAL_CN_PARAMETER))
                participant.name = text(icalparameter_get_cn(cn));
            const QString address = MailAddress::bare(participant.url);
            participant.isCurrentUser = !address.isEmpty() && m_own.contains(address);
            entry.participants.append(participant);
        }
        return entry;
    }

    // The occurrences of a series from its rules and its extra dates, changed ones in place of those they name.
    // A rule stops once it has given what the bound keeps; true when it had more.
    bool expand(icalcomponent* series, const QHash<QString, icalcomponent*>& overrides, QList<CalendarEntry>& out)
    {
        icalproperty* dtstart = icalcomponent_get_first_property(series, ICAL_DTSTART_PROPERTY);
        if (!dtstart) {
            if (std::optional<CalendarEntry> entry = entryOf(series, QString(), std::nullopt))
                out.append(*entry);
            return false;
        }
        const icaltimetype first = icalproperty_get_dtstart(dtstart);
        const Zone zone = zoneOf(series, dtstart, first);
        const std::optional<QDateTime> seriesStart = startOf(series);
        const std::optional<QDateTime> seriesEnd = endOf(series, seriesStart);
        const qint64 length = seriesStart && seriesEnd ? qMax<qint64>(0, seriesStart->secsTo(*seriesEnd)) : 0;

        QSet<QString> done; // excluded dates, and occurrences given already
        for (icalproperty* exdate : properties(series, ICAL_EXDATE_PROPERTY)) {
            const icaltimetype value = icalproperty_get_exdate(exdate);
            const QDateTime when = toDateTime(value, zoneOf(series, exdate, value));
            if (when.isValid())
                done.insert(occurrenceKey(when));
        }
        const auto occurrence = [&](const QDateTime& start, const std::optional<QDateTime>& end) {
            const QString key = occurrenceKey(start);
            if (done.contains(key))
                return;
            done.insert(key);
            icalcomponent* changed = overrides.value(key);
            if (std::optional<CalendarEntry> entry
                = changed ? entryOf(changed, key, std::nullopt) : entryOf(series, key, start, end))
                out.append(*entry);
        };

        bool cut = false;
        const QList<icalproperty*> rules = properties(series, ICAL_RRULE_PROPERTY);
        // A series of extra dates only: its own start is its first occurrence, as a rule's iterator gives it.
        if (rules.isEmpty() && seriesStart)
            occurrence(*seriesStart, std::nullopt);
        for (icalproperty* rule : rules) {
            const icalrecurrencetype recurrence = icalproperty_get_rrule(rule);
            // An occurrence that starts before the window may still reach into it.
            icalrecur_iterator* it = iteratorFrom(recurrence, first, seriesTime(m_from.addSecs(-length), first, zone));
            if (!it)
                continue;
            int upcoming = 0;
            int steps = 0;
            for (;;) {
                if (++steps > maxSteps) {
                    cut = true;
                    break;
                }
                const icaltimetype next = icalrecur_iterator_next(it);
                if (icaltime_is_null_time(next))
                    break;
                const QDateTime start = toDateTime(next, zone);
                if (!start.isValid() || start > m_to)
                    break;
                if (start.addSecs(length) < m_from)
                    continue;
                // Past the first bound's worth of upcoming ones, the rest cannot be kept.
                if (start.addSecs(length) >= m_bound.upcomingFrom && ++upcoming > m_bound.perSeries) {
                    cut = true;
                    break;
                }
                occurrence(start, std::nullopt);
                // Earlier ones pile up until the window's upcoming part is reached: keep them few meanwhile.
                if (out.size() > 2 * m_bound.perSeries)
                    cut |= keepNearest(out, m_bound, m_bound.perSeries,
                                       [](const CalendarEntry& entry) -> const CalendarEntry& { return entry; });
            }
            icalrecur_iterator_free(it);
        }

        for (icalproperty* rdate : properties(series, ICAL_RDATE_PROPERTY)) {
            const icaldatetimeperiodtype value = icalproperty_get_rdate(rdate);
            if (!icaltime_is_null_time(value.time)) {
                const QDateTime start = toDateTime(value.time, zoneOf(series, rdate, value.time));
                if (start.isValid())
                    occurrence(start, std::nullopt);
                continue;
            }
            const Zone periodZone = zoneOf(series, rdate, value.period.start);
            const QDateTime start = toDateTime(value.period.start, periodZone);
            if (!start.isValid())
                continue;
            const QDateTime end = icaltime_is_null_time(value.period.end)
                ? start.addSecs(icaldurationtype_as_int(value.period.duration))
                : toDateTime(value.period.end, periodZone);
            occurrence(start, end.isValid() ? std::optional(end) : std::nullopt);
        }

        // A changed occurrence moved into the window from a date the expansion did not reach.
        for (auto changed = overrides.cbegin(); changed != overrides.cend(); ++changed) {
            if (done.contains(changed.key()))
                continue;
            if (std::optional<CalendarEntry> entry = entryOf(changed.value(), changed.key(), std::nullopt))
                out.append(*entry);
        }
        return cut;
    }

    QString m_calendarId;
    QString m_calendarTitle;
    const QStringList& m_own;
    QDateTime m_from;
    QDateTime m_to;
    CalendarReadBound m_bound;
};

QByteArray icalTime(const QDateTime& moment)
{
    return moment.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

} // namespace

VdirCalendarBackend::VdirCalendarBackend(QString folder, const QStringList& ownAddresses)
    : m_folder(std::move(folder))
{
    setOwnAddresses(ownAddresses);
}

void VdirCalendarBackend::setOwnAddresses(const QStringList& addresses)
{
    QStringList normalized;
    for (const QString& address : addresses) {
        const QString lower = address.trimmed().toLower();
        if (!lower.isEmpty())
            normalized << lower;
    }
    const QMutexLocker lock(&m_ownAddressesMutex);
    m_ownAddresses = normalized;
}

QString VdirCalendarBackend::defaultFolder()
{
    const QString configured = qEnvironmentVariable("PAVONET_CALENDARS_DIR");
    if (!configured.isEmpty())
        return configured;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/calendars");
}

CalendarBackend::Authorization VdirCalendarBackend::authorizationStatus() const
{
    const QFileInfo root(m_folder);
    if (!root.exists())
        return Authorization::NotDetermined;
    if (!root.isDir())
        return Authorization::Restricted;
    if (root.isReadable() && root.isExecutable())
        return Authorization::FullAccess;
    if (root.isWritable() && root.isExecutable())
        return Authorization::WriteOnly;
    return Authorization::Denied;
}

CalendarBackend::AccessAnswer VdirCalendarBackend::requestFullAccess()
{
    if (!QFileInfo::exists(m_folder) && !PrivateFiles::makeFolder(m_folder))
        return { false, QStringLiteral("Could not create the calendar folder %1.").arg(m_folder) };
    return { authorizationStatus() == Authorization::FullAccess, QString() };
}

CalendarRead VdirCalendarBackend::events(const QDateTime& from, const QDateTime& to,
                                         const CalendarReadBound& bound) const
{
    QStringList ownAddresses;
    {
        const QMutexLocker lock(&m_ownAddressesMutex);
        ownAddresses = m_ownAddresses;
    }
    // Each entry remembers its file, so that the total's cut can name the files it cut.
    CalendarReadBound utcBound = bound;
    utcBound.upcomingFrom = bound.upcomingFrom.toUTC();
    using Held = std::pair<CalendarEntry, int>;
    const auto entryOf = [](const Held& held) -> const CalendarEntry& { return held.first; };
    QList<Held> held;
    QStringList files;
    QSet<int> cut;
    // Keeps the total's worth; a file that holds fewer entries afterwards was cut.
    const auto trim = [&] {
        QHash<int, int> lost;
        for (const Held& h : std::as_const(held))
            ++lost[h.second];
        if (!keepNearest(held, utcBound, bound.total, entryOf))
            return;
        for (const Held& h : std::as_const(held))
            --lost[h.second];
        for (auto it = lost.cbegin(); it != lost.cend(); ++it) {
            if (it.value() > 0)
                cut.insert(it.key());
        }
    };
    for (const QFileInfo& folder : calendarFolders(m_folder)) {
        const QDir calendar(folder.filePath());
        const QString title = titleOf(calendar);
        for (const QFileInfo& file :
             calendar.entryInfoList({ QStringLiteral("*.ics") }, QDir::Files | QDir::Readable, QDir::Name)) {
            if (file.size() > maxFileSize)
                continue;
            QFile ics(file.filePath());
            if (!ics.open(QIODevice::ReadOnly))
                continue;
            const Component root(icalparser_parse_string(ics.readAll().constData()));
            if (!root)
                continue;
            const int index = int(files.size());
            files << folder.fileName() + QLatin1Char('/') + file.fileName();
            QList<CalendarEntry> entries;
            if (FileReader(folder.fileName(), title, ownAddresses, from, to, bound).read(root.get(), entries))
                cut.insert(index);
            for (CalendarEntry& entry : entries)
                held.append({ std::move(entry), index });
            if (held.size() > 2 * qsizetype(bound.total))
                trim();
        }
    }
    trim();
    CalendarRead read;
    read.entries.reserve(held.size());
    for (Held& h : held)
        read.entries.append(std::move(h.first));
    QList<int> cutFiles(cut.begin(), cut.end());
    std::sort(cutFiles.begin(), cutFiles.end());
    for (int index : cutFiles)
        read.cutShort << files.at(index);
    return read;
}

QList<CalendarInfo> VdirCalendarBackend::calendars() const
{
    QList<CalendarInfo> list;
    for (const QFileInfo& folder : calendarFolders(m_folder))
        list.append({ folder.fileName(), titleOf(QDir(folder.filePath())), folder.isWritable() });
    return list;
}

std::optional<CalendarInfo> VdirCalendarBackend::defaultCalendarForNewEvents() const
{
    for (const CalendarInfo& calendar : calendars()) {
        if (calendar.writable)
            return calendar;
    }
    return std::nullopt;
}

Result<QString> VdirCalendarBackend::saveEvent(const NewCalendarEvent& event,
                                               const std::optional<CalendarInfo>& calendar)
{
    const std::optional<CalendarInfo> target = calendar ? calendar : defaultCalendarForNewEvents();
    if (!target)
        return Failure { QStringLiteral("No calendar has been set for saving the event.") };
    if (!target->writable)
        return Failure { QStringLiteral("The calendar \u201C%1\u201D is read-only.").arg(target->title) };
    if (!event.start.isValid() || !event.end.isValid() || event.end < event.start)
        return Failure { QStringLiteral("The start date must be before the end date.") };

    const QString uid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const Component root(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    icalcomponent_add_property(root.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(root.get(), icalproperty_new_prodid("-//Pavonet//Calendar//EN"));
    icalcomponent* vevent = icalcomponent_new(ICAL_VEVENT_COMPONENT);
    icalcomponent_add_component(root.get(), vevent);
    const QByteArray uidBytes = uid.toUtf8();
    icalcomponent_add_property(vevent, icalproperty_new_uid(uidBytes.constData()));
    icalcomponent_add_property(
        vevent, icalproperty_new_dtstamp(icaltime_from_string(icalTime(QDateTime::currentDateTimeUtc()).constData())));
    icalcomponent_add_property(vevent,
                               icalproperty_new_dtstart(icaltime_from_string(icalTime(event.start).constData())));
    icalcomponent_add_property(vevent, icalproperty_new_dtend(icaltime_from_string(icalTime(event.end).constData())));
    icalcomponent_add_property(vevent, icalproperty_new_summary(event.title.toUtf8().constData()));
    if (!event.notes.isEmpty())
        icalcomponent_add_property(vevent, icalproperty_new_description(event.notes.toUtf8().constData()));
    if (!event.location.isEmpty())
        icalcomponent_add_property(vevent, icalproperty_new_location(event.location.toUtf8().constData()));

    const QString path = QDir(m_folder).filePath(target->id + QLatin1Char('/') + uid + QStringLiteral(".ics"));
    char* serialized = icalcomponent_as_ical_string_r(root.get());
    const QByteArray bytes(serialized);
    icalmemory_free_buffer(serialized);
    QFile file(path);
    if (!PrivateFiles::createFile(path) || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(bytes) != bytes.size() || !file.flush()) {
        file.remove();
        return Failure {
            QStringLiteral("Could not save the event in \u201C%1\u201D: %2").arg(target->title, file.errorString())
        };
    }
    return target->id + QLatin1Char('/') + uid;
}
