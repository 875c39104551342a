#pragma once

#include "settings/CalendarAccessSource.h"

class CalendarStore;

// The calendar store as the Settings calendar cards see it. The store is not owned; it outlives every Settings
// screen.
class CalendarStoreAccessSource final : public CalendarAccessSource
{
    Q_OBJECT

public:
    explicit CalendarStoreAccessSource(CalendarStore& store, QObject* parent = nullptr);

    Access access() const override;
    qsizetype eventCount() const override;
    std::optional<QString> lastError() const override;
    QStringList calendarNames() const override;
    bool isCalendarIncluded(const QString& name) const override;
    void toggleCalendar(const QString& name) override;
    void requestAccess() override;
    QString sourceDescription() const override;

private:
    CalendarStore& m_store;
};
