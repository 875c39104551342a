#include "calendar/StoreCalendarSource.h"

#include "calendar/CalendarStore.h"

#include <QSettings>

StoreCalendarSource::StoreCalendarSource(CalendarStore* store, QObject* parent)
    : CalendarSource(parent)
    , m_store(store)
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

std::optional<QString> StoreCalendarSource::notice() const
{
    return m_store ? m_store->notice() : std::nullopt;
}

std::shared_ptr<const UpcomingEvents> StoreCalendarSource::upcoming() const
{
    return m_store ? m_store->upcoming() : UpcomingEvents::none();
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
    // The application bootstrapped the store once; a second bootstrap here would read the mirror on the GUI thread
    // over the live events and restart the command watch on every opening.
    if (m_store)
        m_store->recheckAccess();
}

void StoreCalendarSource::requestAccess()
{
    if (m_store)
        m_store->requestAccess();
}

bool StoreCalendarSource::isCalendarIncluded(const QString& name) const
{
    return m_store ? m_store->isCalendarIncluded(name) : CalendarSource::isCalendarIncluded(name);
}
