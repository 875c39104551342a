#include "calendar/CalendarStore.h"

CalendarStore::CalendarStore(QObject* parent)
    : QObject(parent)
{
}
