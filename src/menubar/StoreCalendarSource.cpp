#include "menubar/StoreCalendarSource.h"

#include "calendar/CalendarStore.h"

#include <QProcess>
#include <QSettings>

StoreCalendarSource::StoreCalendarSource(CalendarStore* store, LocalDB* db, QObject* parent)
    : CalendarSource(parent)
    , m_store(store)
    , m_db(db)
{
    if (store) {
        connect(store, &CalendarStore::eventsChanged, this, &CalendarSource::changed);
        connect(store, &CalendarStore::accessChanged, this, &CalendarSource::changed);
        connect(store, &CalendarStore::lastErrorChanged, this, &CalendarSource::changed);
        connect(store, &CalendarStore::excludedCalendarsChanged, this, &CalendarSource::changed);
    }
}

CalendarSource::Access StoreCalendarSource::access() const
{
    if (!m_store)
        return Access::Unknown;
    switch (m_store->access()) {
    case CalendarStore::Access::Granted:
        return Access::Granted;
    case CalendarStore::Access::Denied:
        return Access::Denied;
    case CalendarStore::Access::Unknown:
        break;
    }
    return Access::Unknown;
}

std::optional<QString> StoreCalendarSource::lastError() const
{
    return m_store ? m_store->lastError() : std::nullopt;
}

QList<CalEvent> StoreCalendarSource::events() const
{
    return m_store ? m_store->events() : QList<CalEvent>();
}

QStringList StoreCalendarSource::excludedCalendars() const
{
    return QSettings().value(CalendarStore::excludedCalendarsKey).toStringList();
}

void StoreCalendarSource::toggleCalendar(const QString& name)
{
    if (m_store)
        m_store->toggleCalendar(name);
}

void StoreCalendarSource::refresh()
{
    if (!m_store)
        return;
    // The bootstrap is safe to repeat: it publishes the mirror, reads the access state and refreshes with access.
    if (m_db)
        m_store->bootstrap(m_db);
    else
        m_store->refresh();
}

void StoreCalendarSource::requestAccess()
{
    if (m_store)
        m_store->requestAccess();
}

bool StoreCalendarSource::canOpenCalendarApp() const
{
    return !desktopCalendarApplication().isEmpty();
}

void StoreCalendarSource::openCalendarApp()
{
    const QString program = desktopCalendarApplication();
    if (!program.isEmpty())
        QProcess::startDetached(program, {});
}
