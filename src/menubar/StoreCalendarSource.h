#pragma once

#include "menubar/CalendarSource.h"

#include <QPointer>

class CalendarStore;
class LocalDB;

// The tray's calendar over the application's calendar store: its access, events, hidden calendars, wording and
// meeting rules.
class StoreCalendarSource final : public CalendarSource
{
    Q_OBJECT

public:
    // `db` is the application's connection the store is bootstrapped with each time the tray refreshes.
    StoreCalendarSource(CalendarStore* store, LocalDB* db, QObject* parent = nullptr);

    Access access() const override;
    std::optional<QString> lastError() const override;
    QList<CalEvent> events() const override;
    QStringList excludedCalendars() const override;
    void toggleCalendar(const QString& name) override;
    // Publishes the mirror and, with access, reads the calendars again.
    void refresh() override;
    void requestAccess() override;
    bool canOpenCalendarApp() const override;
    void openCalendarApp() override;

private:
    QPointer<CalendarStore> m_store;
    LocalDB* m_db;
};
