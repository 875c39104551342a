#pragma once

#include "calendar/CalendarSource.h"

#include <QPointer>

class CalendarStore;

// The calendar store as the screens see it: its access, events, hidden calendars, wording and meeting rules. The
// store is not owned; without one (or once it is gone) the calendar reads as unknown and empty.
class StoreCalendarSource final : public CalendarSource
{
    Q_OBJECT

public:
    // The store is bootstrapped by the application; the screens only read it again.
    explicit StoreCalendarSource(CalendarStore* store, QObject* parent = nullptr);

    Access access() const override;
    std::optional<QString> lastError() const override;
    std::optional<QString> notice() const override;
    std::shared_ptr<const UpcomingEvents> upcoming() const override;
    QStringList excludedCalendars() const override;
    void toggleCalendar(const QString& name) override;
    // Checks the access state again and, with access, reads the calendars again.
    void refresh() override;
    void requestAccess() override;
    bool isCalendarIncluded(const QString& name) const override;

private:
    QPointer<CalendarStore> m_store;
};
