#pragma once

#include "menubar/CalendarSource.h"

#include <QPointer>

class CalendarStore;

// The tray's calendar over the application's calendar store: its access, events, hidden calendars, wording and
// meeting rules.
class StoreCalendarSource final : public CalendarSource
{
    Q_OBJECT

public:
    // The store is bootstrapped by the application; the tray only reads it again.
    explicit StoreCalendarSource(CalendarStore* store, QObject* parent = nullptr);

    Access access() const override;
    std::optional<QString> lastError() const override;
    QList<CalEvent> events() const override;
    QStringList excludedCalendars() const override;
    void toggleCalendar(const QString& name) override;
    // Checks the access state again and, with access, reads the calendars again.
    void refresh() override;
    void requestAccess() override;

private:
    QPointer<CalendarStore> m_store;
};
