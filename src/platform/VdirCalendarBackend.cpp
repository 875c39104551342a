#include "platform/VdirCalendarBackend.h"

#include "base/MailAddress.h"
#include "base/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QTimeZone>
#include <QUuid>

#include <libical/ical.h>

#include <memory>

namespace {

// A calendar file with attachments is a few MiB at most; anything bigger is not one event.
constexpr qint64 maxFileSize = 16 * 1024 * 1024;
// A series expanded this far without reaching the window's end is given up (a rule that never moves on).
constexpr int maxOccurrences = 100000;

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

Zone zoneOf(icalcomponent* event, icalproperty* property)
{
    Zone zone;
    if (!property)
        return zone;
    const icaltimetype value = icalvalue_get_datetime(icalproperty_get_value(property));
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

class FileReader
{
public:
    FileReader(const QString& calendarId, const QString& calendarTitle, const QStringList& ownAddresses,
               const QDateTime& from, const QDateTime& to, QList<CalendarEntry>& out)
        : m_calendarId(calendarId)
        , m_calendarTitle(calendarTitle)
        , m_own(ownAddresses)
        , m_from(from)
        , m_to(to)
        , m_out(out)
    {
    }

    void read(icalcomponent* root)
    {
        QList<icalcomponent*> events;
        collect(root, events);
        // Changed occurrences of a series ("RECURRENCE-ID") replace the occurrence they name.
        QHash<QString, QHash<QString, icalcomponent*>> overrides;
        for (icalcomponent* event : events) {
            icalproperty* recurrence = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY);
            if (!recurrence)
                continue;
            const QDateTime original = toDateTime(icalproperty_get_recurrenceid(recurrence), zoneOf(event, recurrence));
            if (original.isValid())
                overrides[text(icalcomponent_get_uid(event))].insert(occurrenceKey(original), event);
        }
        for (icalcomponent* event : events) {
            if (icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY))
                continue;
            if (icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY))
                expand(event, overrides[text(icalcomponent_get_uid(event))]);
            else
                add(event, QString(), std::nullopt);
        }
    }

private:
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
        const QDateTime start = toDateTime(icalproperty_get_dtstart(property), zoneOf(event, property));
        return start.isValid() ? std::optional(start) : std::nullopt;
    }

    std::optional<QDateTime> endOf(icalcomponent* event, const std::optional<QDateTime>& start) const
    {
        if (icalproperty* property = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)) {
            const QDateTime end = toDateTime(icalproperty_get_dtend(property), zoneOf(event, property));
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

    // One entry; `key` names the occurrence of a series, `startOverride` its start.
    void add(icalcomponent* event, const QString& key, const std::optional<QDateTime>& occurrenceStart)
    {
        std::optional<QDateTime> start = startOf(event);
        std::optional<QDateTime> end = endOf(event, start);
        if (occurrenceStart) {
            if (start && end)
                end = occurrenceStart->addSecs(start->secsTo(*end));
            else
                end.reset();
            start = occurrenceStart;
        }
        if (!overlaps(start, end))
            return;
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
        m_out.append(entry);
    }

    void expand(icalcomponent* series, const QHash<QString, icalcomponent*>& overrides)
    {
        icalproperty* dtstart = icalcomponent_get_first_property(series, ICAL_DTSTART_PROPERTY);
        if (!dtstart)
            return add(series, QString(), std::nullopt);
        const Zone zone = zoneOf(series, dtstart);
        const icaltimetype first = icalproperty_get_dtstart(dtstart);

        QSet<QString> excluded;
        for (icalproperty* exdate = icalcomponent_get_first_property(series, ICAL_EXDATE_PROPERTY); exdate;
             exdate = icalcomponent_get_next_property(series, ICAL_EXDATE_PROPERTY)) {
            const QDateTime when = toDateTime(icalproperty_get_exdate(exdate), zoneOf(series, exdate));
            if (when.isValid())
                excluded.insert(occurrenceKey(when));
        }

        for (icalproperty* rule = icalcomponent_get_first_property(series, ICAL_RRULE_PROPERTY); rule;
             rule = icalcomponent_get_next_property(series, ICAL_RRULE_PROPERTY)) {
            icalrecur_iterator* it = icalrecur_iterator_new(icalproperty_get_rrule(rule), first);
            if (!it)
                continue;
            for (int n = 0; n < maxOccurrences; ++n) {
                const icaltimetype next = icalrecur_iterator_next(it);
                if (icaltime_is_null_time(next))
                    break;
                const QDateTime start = toDateTime(next, zone);
                if (!start.isValid() || start > m_to)
                    break;
                const QString key = occurrenceKey(start);
                if (excluded.contains(key))
                    continue;
                if (icalcomponent* changed = overrides.value(key))
                    add(changed, key, std::nullopt);
                else
                    add(series, key, start);
            }
            icalrecur_iterator_free(it);
        }
    }

    QString m_calendarId;
    QString m_calendarTitle;
    const QStringList& m_own;
    QDateTime m_from;
    QDateTime m_to;
    QList<CalendarEntry>& m_out;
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

QList<CalendarEntry> VdirCalendarBackend::events(const QDateTime& from, const QDateTime& to) const
{
    QStringList ownAddresses;
    {
        const QMutexLocker lock(&m_ownAddressesMutex);
        ownAddresses = m_ownAddresses;
    }
    QList<CalendarEntry> entries;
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
            FileReader(folder.fileName(), title, ownAddresses, from, to, entries).read(root.get());
        }
    }
    return entries;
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
