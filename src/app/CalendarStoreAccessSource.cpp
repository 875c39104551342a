#include "app/CalendarStoreAccessSource.h"

#include "calendar/CalendarStore.h"
#include "platform/VdirCalendarBackend.h"

#include <QDir>

CalendarStoreAccessSource::CalendarStoreAccessSource(CalendarStore& store, QObject* parent)
    : CalendarAccessSource(parent)
    , m_store(store)
{
    connect(&m_store, &CalendarStore::accessChanged, this, &CalendarAccessSource::changed);
    connect(&m_store, &CalendarStore::eventsChanged, this, &CalendarAccessSource::changed);
    connect(&m_store, &CalendarStore::lastErrorChanged, this, &CalendarAccessSource::changed);
    connect(&m_store, &CalendarStore::excludedCalendarsChanged, this, &CalendarAccessSource::changed);
}

CalendarAccessSource::Access CalendarStoreAccessSource::access() const
{
    switch (m_store.access()) {
    case CalendarStore::Access::Granted:
        return Access::Granted;
    case CalendarStore::Access::Denied:
        return Access::Denied;
    case CalendarStore::Access::Unknown:
        break;
    }
    return Access::Unknown;
}

qsizetype CalendarStoreAccessSource::eventCount() const
{
    return m_store.events().size();
}

std::optional<QString> CalendarStoreAccessSource::lastError() const
{
    return m_store.lastError();
}

QStringList CalendarStoreAccessSource::calendarNames() const
{
    return m_store.calendarNames();
}

bool CalendarStoreAccessSource::isCalendarIncluded(const QString& name) const
{
    return m_store.isCalendarIncluded(name);
}

void CalendarStoreAccessSource::toggleCalendar(const QString& name)
{
    m_store.toggleCalendar(name);
}

void CalendarStoreAccessSource::requestAccess()
{
    m_store.requestAccess();
}

QString CalendarStoreAccessSource::sourceDescription() const
{
    QString folder = QDir::cleanPath(VdirCalendarBackend::defaultFolder());
    if (const QString home = QDir::homePath(); folder.startsWith(home + QLatin1Char('/')))
        folder = QLatin1Char('~') + folder.mid(home.size());
    return folder;
}
