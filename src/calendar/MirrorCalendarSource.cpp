#include "calendar/MirrorCalendarSource.h"

#include "db/CalendarQueries.h"
#include "db/LocalDB.h"
#include "db/WorkerDbRead.h"

#include <QSettings>

#include <algorithm>

MirrorCalendarSource::MirrorCalendarSource(LocalDB* db, QObject* parent)
    : CalendarSource(parent)
    , m_path(db ? db->path() : QString())
{
}

QStringList MirrorCalendarSource::excludedCalendars() const
{
    return QSettings().value(excludedCalendarsKey).toStringList();
}

void MirrorCalendarSource::toggleCalendar(const QString& name)
{
    QStringList excluded = excludedCalendars();
    if (!excluded.removeAll(name))
        excluded << name;
    std::sort(excluded.begin(), excluded.end());
    QSettings().setValue(excludedCalendarsKey, excluded);
    emit changed();
}

void MirrorCalendarSource::refresh()
{
    if (m_path.isEmpty() || m_read.running())
        return;
    readOnWorker(
        m_read, m_path,
        [](LocalDB& reader) {
            return UpcomingEvents::make(CalendarQueries(reader).fetchMirroredCalendarEvents(eventLimit));
        },
        [this](const std::shared_ptr<const UpcomingEvents>& upcoming) {
            if (upcoming->events() == m_upcoming->events())
                return;
            m_upcoming = upcoming;
            emit changed();
        });
}
