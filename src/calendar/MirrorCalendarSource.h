#pragma once

#include "base/WorkerRead.h"
#include "calendar/CalendarSource.h"

class LocalDB;

// The calendar as the database mirrors it, read on a worker with its own connection. Access stays unknown: no
// calendar back-end is attached to ask. Excluded calendars are the preference "qorv.excludedCalendars".
class MirrorCalendarSource final : public CalendarSource
{
    Q_OBJECT

public:
    static constexpr int eventLimit = 200;
    static inline const QString excludedCalendarsKey = QStringLiteral("qorv.excludedCalendars");

    // `db` may be absent: no events.
    explicit MirrorCalendarSource(LocalDB* db, QObject* parent = nullptr);

    Access access() const override { return Access::Unknown; }
    std::optional<QString> lastError() const override { return std::nullopt; }
    std::shared_ptr<const UpcomingEvents> upcoming() const override { return m_upcoming; }
    QStringList excludedCalendars() const override;
    void toggleCalendar(const QString& name) override;
    void refresh() override;
    void requestAccess() override { }

private:
    QString m_path;
    std::shared_ptr<const UpcomingEvents> m_upcoming = UpcomingEvents::none();
    WorkerRead m_read { this };
};
