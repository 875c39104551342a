#include "calendar/UpcomingEvents.h"

#include <algorithm>
#include <numeric>

UpcomingEvents::UpcomingEvents(QList<CalEvent> events)
{
    const qsizetype count = events.size();
    std::vector<qint64> starts(static_cast<size_t>(count), 0);
    for (qsizetype i = 0; i < count; ++i)
        starts[size_t(i)] = events.at(i).start.toMSecsSinceEpoch();
    std::vector<qsizetype> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&starts](qsizetype a, qsizetype b) { return starts[size_t(a)] < starts[size_t(b)]; });
    if (std::is_sorted(order.begin(), order.end())) {
        m_events = std::move(events);
    } else {
        m_events.reserve(count);
        for (const qsizetype from : order)
            m_events.append(events.at(from));
    }

    QHash<QString, int> calendarIndex;
    for (const CalEvent& event : std::as_const(m_events)) {
        if (!event.calendar.isEmpty() && !calendarIndex.contains(event.calendar)) {
            calendarIndex.insert(event.calendar, 0);
            m_calendarNames << event.calendar;
        }
    }
    std::sort(m_calendarNames.begin(), m_calendarNames.end());
    for (int i = 0; i < m_calendarNames.size(); ++i)
        calendarIndex[m_calendarNames.at(i)] = i;

    m_facts.reserve(size_t(count));
    for (qsizetype i = 0; i < count; ++i) {
        const CalEvent& event = m_events.at(i);
        m_facts.push_back({ event.start.toMSecsSinceEpoch(), event.end.toMSecsSinceEpoch(),
                            event.calendar.isEmpty() ? -1 : calendarIndex.value(event.calendar),
                            event.isPlaceholderBlock() });
        if (event.isMeetingCandidate())
            m_meetings.push_back(i);
        if (!m_byId.contains(event.id))
            m_byId.insert(event.id, i);
    }
}

std::shared_ptr<const UpcomingEvents> UpcomingEvents::make(QList<CalEvent> events)
{
    return std::make_shared<const UpcomingEvents>(std::move(events));
}

const std::shared_ptr<const UpcomingEvents>& UpcomingEvents::none()
{
    static const std::shared_ptr<const UpcomingEvents> empty = make({});
    return empty;
}

std::vector<bool> UpcomingEvents::excludedMask(const QStringList& excluded) const
{
    std::vector<bool> mask(size_t(m_calendarNames.size()), false);
    for (int i = 0; i < m_calendarNames.size(); ++i)
        mask[size_t(i)] = excluded.contains(m_calendarNames.at(i));
    return mask;
}

UpcomingEvents::Shown UpcomingEvents::shown(const QStringList& excluded, const QDateTime& now, int limit) const
{
    const std::vector<bool> hidden = excludedMask(excluded);
    const qint64 cutoff = now.toMSecsSinceEpoch() - endedGraceSeconds * 1000;
    Shown shown;
    for (size_t i = 0; i < m_facts.size(); ++i) {
        const Facts& facts = m_facts[i];
        if (facts.endMs < cutoff || facts.placeholder || (facts.calendar >= 0 && hidden[size_t(facts.calendar)]))
            continue;
        if (shown.total++ < limit)
            shown.first.append(m_events.at(qsizetype(i)));
    }
    return shown;
}

std::optional<CalEvent> UpcomingEvents::nextMeeting(const QStringList& excluded, const QDateTime& now) const
{
    const std::vector<bool> hidden = excludedMask(excluded);
    const qint64 at = now.toMSecsSinceEpoch();
    for (const qsizetype i : m_meetings) {
        const Facts& facts = m_facts[size_t(i)];
        if (facts.endMs >= at && !(facts.calendar >= 0 && hidden[size_t(facts.calendar)]))
            return m_events.at(i);
    }
    return std::nullopt;
}

std::optional<CalEvent> UpcomingEvents::firstMeetingStartingBy(const QDateTime& horizon, const QDateTime& now) const
{
    const qint64 last = horizon.toMSecsSinceEpoch();
    const qint64 at = now.toMSecsSinceEpoch();
    for (const qsizetype i : m_meetings) {
        const Facts& facts = m_facts[size_t(i)];
        // In start order: none after this one starts in time.
        if (facts.startMs > last)
            break;
        if (facts.endMs > at)
            return m_events.at(i);
    }
    return std::nullopt;
}

std::optional<CalEvent> UpcomingEvents::find(const QString& id) const
{
    const auto found = m_byId.constFind(id);
    if (found == m_byId.constEnd())
        return std::nullopt;
    return m_events.at(*found);
}
