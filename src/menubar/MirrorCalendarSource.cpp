#include "menubar/MirrorCalendarSource.h"

#include "db/CalendarQueries.h"
#include "db/LocalDB.h"

#include <QFutureWatcher>
#include <QSettings>
#include <QtConcurrent>

#include <algorithm>

namespace {
using namespace Qt::StringLiterals;

} // namespace

MirrorCalendarSource::MirrorCalendarSource(LocalDB* db, QObject* parent)
    : CalendarSource(parent)
    , m_path(db ? db->path() : QString())
{
}

MirrorCalendarSource::~MirrorCalendarSource()
{
    m_read.waitForFinished();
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
    if (m_path.isEmpty() || m_reading)
        return;
    m_reading = true;
    auto* watcher = new QFutureWatcher<QList<CalEvent>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_reading = false;
        const QList<CalEvent> events = watcher->result();
        if (events == m_events)
            return;
        m_events = events;
        emit changed();
    });
    const QFuture<QList<CalEvent>> future = QtConcurrent::run([path = m_path] {
        LocalDB reader(path, LocalDB::Schema::Skip);
        return CalendarQueries(reader).fetchMirroredCalendarEvents(eventLimit);
    });
    watcher->setFuture(future);
    m_read = QFuture<void>(future);
}
