#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// What the calendar cards need of the calendar store: its access state, how many events it mirrors, the calendars
// it has seen and which of them the calendar views hide. The composition root adapts the calendar store to it. GUI
// thread only; `changed` follows every change of what it gives.
class CalendarAccessSource : public QObject
{
    Q_OBJECT

public:
    enum class Access { Unknown, Granted, Denied };

    using QObject::QObject;

    virtual Access access() const = 0;
    // Every mirrored event, hidden calendars included.
    virtual qsizetype eventCount() const = 0;
    virtual std::optional<QString> lastError() const = 0;
    // Distinct non-empty calendar names of the mirrored events, sorted.
    virtual QStringList calendarNames() const = 0;
    virtual bool isCalendarIncluded(const QString& name) const = 0;
    virtual void toggleCalendar(const QString& name) = 0;
    // Asks for access again; the answer arrives later, with `changed`.
    virtual void requestAccess() = 0;
    // Where the calendars are read from, as the user finds it (the calendar folder).
    virtual QString sourceDescription() const = 0;

signals:
    void changed();
};
