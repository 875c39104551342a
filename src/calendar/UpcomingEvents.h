#pragma once

#include "db/CalEvent.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// The calendar's events as the views and the auto-recorder ask for them, made once per change of the calendar: in
// start order (equal starts keep the calendar's order), each event judged once (meeting or placeholder block, its
// times in milliseconds), indexed by id and with its calendars' names. Immutable once made, so one list is shared
// by every reader and across threads; the readers' clocks only walk it, they never copy or sort the events again.
class UpcomingEvents final
{
public:
    // The first events a view shows and how many it could show in all.
    struct Shown
    {
        QList<CalEvent> first;
        int total = 0;
    };

    // A calendar list shows events that ended up to this long ago.
    static constexpr qint64 endedGraceSeconds = 3600;

    // Sorts and judges the events: grows with the calendar, so it is made on a worker.
    explicit UpcomingEvents(QList<CalEvent> events = {});
    static std::shared_ptr<const UpcomingEvents> make(QList<CalEvent> events);
    // The one empty list, for a calendar not read yet.
    static const std::shared_ptr<const UpcomingEvents>& none();

    const QList<CalEvent>& events() const { return m_events; }
    // Distinct non-empty calendar names of the events, sorted.
    const QStringList& calendarNames() const { return m_calendarNames; }

    // Events of calendars not excluded that ended at most an hour before `now` and are no placeholder blocks: the
    // first `limit` of them by start, and how many there are.
    Shown shown(const QStringList& excluded, const QDateTime& now, int limit) const;
    // The first meeting by start among the events of calendars not excluded that have not ended at `now`.
    std::optional<CalEvent> nextMeeting(const QStringList& excluded, const QDateTime& now) const;
    // The first meeting by start, whatever its calendar, that starts by `horizon` and is still running after `now`.
    std::optional<CalEvent> firstMeetingStartingBy(const QDateTime& horizon, const QDateTime& now) const;
    // The first event by start with this id.
    std::optional<CalEvent> find(const QString& id) const;

private:
    struct Facts
    {
        qint64 startMs;
        qint64 endMs;
        int calendar; // index into m_calendarNames, -1 without a name
        bool placeholder;
    };
    std::vector<bool> excludedMask(const QStringList& excluded) const;

    QList<CalEvent> m_events;
    std::vector<Facts> m_facts;
    // Indexes of the meeting candidates, in start order.
    std::vector<qsizetype> m_meetings;
    QHash<QString, qsizetype> m_byId;
    QStringList m_calendarNames;
};
