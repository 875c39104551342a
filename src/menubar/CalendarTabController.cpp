#include "menubar/CalendarTabController.h"

#include "db/DigestQueries.h"
#include "db/LocalDB.h"
#include "db/WorkerDbRead.h"
#include "calendar/CalendarSource.h"
#include "menubar/MenuBarPanelState.h"

#include <QLocale>

#include <algorithm>

namespace {
using namespace Qt::StringLiterals;
} // namespace

CalendarTabController::CalendarTabController(CalendarSource* source, LocalDB* db, MenuBarPanelState& state,
                                             QObject* parent)
    : QObject(parent)
    , m_source(source)
    , m_path(db ? db->path() : QString())
    , m_state(state)
{
    if (source) {
        connect(source, &CalendarSource::changed, this, [this] {
            readCachedBriefs();
            emit changed();
        });
    }
    connect(&state, &MenuBarPanelState::nowChanged, this, [this] {
        readCachedBriefs();
        emit changed();
    });
    connect(&state, &MenuBarPanelState::meetingPrepChanged, this, [this] {
        // A preparation that ended may have cached a brief.
        if (!m_state.preparingMeetingId())
            readCachedBriefs();
        emit changed();
    });
    readCachedBriefs();
}

void CalendarTabController::setMeetingPrepRunner(MeetingPrepRunner runner)
{
    m_runner = std::move(runner);
    emit changed();
}

bool CalendarTabController::isGranted() const
{
    return m_source && m_source->access() == CalendarSource::Access::Granted;
}

CalendarTabController::Body CalendarTabController::body() const
{
    const CalendarSource::Access access = m_source ? m_source->access() : CalendarSource::Access::Unknown;
    if (access == CalendarSource::Access::Unknown)
        return Body::NotConnected;
    if (access == CalendarSource::Access::Denied)
        return Body::Denied;
    if (!m_source->lastError().value_or(QString()).isEmpty())
        return Body::RefreshFailed;
    return upcomingEvents().isEmpty() ? Body::Empty : Body::Events;
}

QString CalendarTabController::bodySubtitle() const
{
    const QString error = m_source ? m_source->lastError().value_or(QString()) : QString();
    switch (body()) {
    case Body::NotConnected:
        return error.isEmpty() ? u"Connect the calendar to show meetings here."_s : error;
    case Body::Denied:
        return u"Enable Pavonet in system settings, then refresh."_s;
    case Body::RefreshFailed:
        return error;
    case Body::Empty:
        return u"No upcoming mirrored events."_s;
    case Body::Events:
        break;
    }
    return {};
}

QList<CalEvent> CalendarTabController::upcomingEvents() const
{
    if (!m_source)
        return {};
    return upcomingEvents(m_source->events(), m_source->excludedCalendars(), m_state.now());
}

QList<CalEvent> CalendarTabController::rows() const
{
    return upcomingEvents().mid(0, rowLimit);
}

int CalendarTabController::moreCount() const
{
    return qMax(0, int(upcomingEvents().size()) - rowLimit);
}

QStringList CalendarTabController::calendarNames() const
{
    QStringList names;
    if (m_source) {
        for (const CalEvent& event : m_source->events()) {
            if (!event.calendar.isEmpty() && !names.contains(event.calendar))
                names << event.calendar;
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool CalendarTabController::isIncluded(const QString& calendar) const
{
    return !m_source || !m_source->excludedCalendars().contains(calendar);
}

bool CalendarTabController::canPrepare() const
{
    return m_runner && !m_state.preparingMeetingId();
}

bool CalendarTabController::canOpenCalendarApp() const
{
    return m_source && m_source->canOpenCalendarApp();
}

void CalendarTabController::refresh()
{
    if (m_source)
        m_source->refresh();
}

void CalendarTabController::connectCalendar()
{
    if (m_source)
        m_source->requestAccess();
}

void CalendarTabController::openCalendarApp()
{
    if (m_source)
        m_source->openCalendarApp();
}

void CalendarTabController::toggleCalendar(const QString& name)
{
    if (m_source)
        m_source->toggleCalendar(name);
}

void CalendarTabController::prepare(const CalEvent& event, bool regenerate)
{
    if (!canPrepare())
        return;
    m_state.setPreparingMeetingId(event.id);
    m_state.setMeetingPrepNotice(std::nullopt);
    m_runner(event, regenerate);
}

void CalendarTabController::readCachedBriefs()
{
    QStringList ids;
    for (const CalEvent& event : rows())
        ids << event.id;
    if (m_path.isEmpty() || ids.isEmpty()) {
        m_briefRead.drop();
        m_cachedBriefs.clear();
        return;
    }
    readOnWorker(
        m_briefRead, m_path,
        [ids](LocalDB& reader) {
            DigestQueries digests(reader);
            QSet<QString> cached;
            for (const QString& id : ids) {
                if (digests.fetchMeetingPrepCache(id))
                    cached.insert(id);
            }
            return cached;
        },
        [this](const QSet<QString>& cached) {
            if (cached == m_cachedBriefs)
                return;
            m_cachedBriefs = cached;
            emit changed();
        });
}

QList<CalEvent> CalendarTabController::upcomingEvents(const QList<CalEvent>& events, const QStringList& excluded,
                                                      const QDateTime& now)
{
    const QDateTime cutoff = now.addSecs(-endedGraceSeconds);
    QList<CalEvent> upcoming;
    for (const CalEvent& event : events) {
        if (excluded.contains(event.calendar) || event.end < cutoff || event.isPlaceholderBlock())
            continue;
        upcoming << event;
    }
    std::stable_sort(upcoming.begin(), upcoming.end(),
                     [](const CalEvent& a, const CalEvent& b) { return a.start < b.start; });
    return upcoming;
}

QString CalendarTabController::timeRange(const CalEvent& event, const QDateTime& now)
{
    const QLocale locale;
    const QDateTime start = event.start.toLocalTime();
    QString text = locale.toString(start.time(), QLocale::ShortFormat);
    if (start.date() != now.toLocalTime().date())
        text = locale.toString(start.date(), QLocale::ShortFormat) + u' ' + text;
    return text + u'-' + locale.toString(event.end.toLocalTime().time(), QLocale::ShortFormat);
}

QString CalendarTabController::attendeeSummary(const CalEvent& event)
{
    QStringList names;
    for (const CalAttendee& attendee : event.attendeeDetails) {
        if (attendee.currentUser)
            continue;
        const QString name = attendee.name.trimmed();
        const QString shown = name.isEmpty() ? attendee.email.trimmed() : name;
        if (!shown.isEmpty())
            names << shown;
    }
    return names.mid(0, 3).join(u" \u00B7 "_s);
}
