#pragma once

#include "platform/CalendarBackend.h"

#include <QList>

#include <functional>

// Calendars held in memory: the test sets the access state, the entries and the calendars, and sees every event
// saved, and reads the bound of the last read. saveEvent() can run a hook first, to let something else happen in the
// middle of a pass.
class FakeCalendarBackend final : public CalendarBackend
{
public:
    Authorization status = Authorization::FullAccess;
    AccessAnswer answer { true, QString() };
    QList<CalendarEntry> entries;
    QStringList cutShort; // reported with every read
    mutable CalendarReadBound lastBound;
    QList<CalendarInfo> calendarList { { QStringLiteral("work"), QStringLiteral("Work"), true } };
    QList<std::pair<NewCalendarEvent, QString>> saved; // the event and the calendar id it went to
    std::function<void()> beforeSave;
    mutable int reads = 0;

    Authorization authorizationStatus() const override { return status; }
    AccessAnswer requestFullAccess() override
    {
        if (answer.granted)
            status = Authorization::FullAccess;
        return answer;
    }
    CalendarRead events(const QDateTime&, const QDateTime&, const CalendarReadBound& bound) const override
    {
        ++reads;
        lastBound = bound;
        return { entries, cutShort };
    }
    QList<CalendarInfo> calendars() const override { return calendarList; }
    std::optional<CalendarInfo> defaultCalendarForNewEvents() const override
    {
        for (const CalendarInfo& calendar : calendarList) {
            if (calendar.writable)
                return calendar;
        }
        return std::nullopt;
    }
    Result<QString> saveEvent(const NewCalendarEvent& event, const std::optional<CalendarInfo>& calendar) override
    {
        if (beforeSave)
            beforeSave();
        const std::optional<CalendarInfo> target = calendar ? calendar : defaultCalendarForNewEvents();
        if (!target)
            return Failure { QStringLiteral("No calendar has been set for saving the event.") };
        if (event.end < event.start)
            return Failure { QStringLiteral("The start date must be before the end date.") };
        saved.append({ event, target->id });
        return QStringLiteral("fake-%1").arg(saved.size());
    }
};
