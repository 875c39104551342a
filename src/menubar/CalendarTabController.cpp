#include "menubar/CalendarTabController.h"

#include "base/RelTime.h"
#include "calendar/CalendarSource.h"
#include "db/DigestQueries.h"
#include "db/LocalDB.h"
#include "db/WorkerDbRead.h"
#include "menubar/MenuBarPanelState.h"

#include <QLocale>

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
            takeRows();
            readCachedBriefs();
            emit changed();
        });
    }
    connect(&state, &MenuBarPanelState::nowChanged, this, [this] {
        takeRows();
        readCachedBriefs();
        emit changed();
    });
    connect(&state, &MenuBarPanelState::meetingPrepChanged, this, [this] {
        // A preparation that ended may have cached a brief.
        if (!m_state.preparingMeetingId())
            readCachedBriefs();
        emit changed();
    });
    takeRows();
    readCachedBriefs();
}

void CalendarTabController::takeRows()
{
    m_shown = m_source ? m_source->upcoming()->shown(m_source->excludedCalendars(), m_state.now(), rowLimit)
                       : UpcomingEvents::Shown();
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
    return m_shown.total == 0 ? Body::Empty : Body::Events;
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

int CalendarTabController::moreCount() const
{
    return qMax(0, m_shown.total - rowLimit);
}

QStringList CalendarTabController::calendarNames() const
{
    return m_source ? m_source->calendarNames() : QStringList();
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

QString CalendarTabController::timeRange(const CalEvent& event, const QDateTime& now)
{
    const QLocale locale;
    const QDateTime start = event.start.toLocalTime();
    const QString time = shortTimeFormat(locale);
    QString text = locale.toString(start.time(), time);
    if (start.date() != now.toLocalTime().date())
        text = locale.toString(start.date(), QLocale::ShortFormat) + u' ' + text;
    return text + u'-' + locale.toString(event.end.toLocalTime().time(), time);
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
