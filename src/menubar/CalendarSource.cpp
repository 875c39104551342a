#include "menubar/CalendarSource.h"

#include <QLocale>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace {
using namespace Qt::StringLiterals;
} // namespace

std::optional<CalEvent> CalendarSource::nextMeetingCandidate(const QList<CalEvent>& events, const QDateTime& now) const
{
    QList<CalEvent> open;
    for (const CalEvent& event : events) {
        if (event.end >= now)
            open << event;
    }
    std::stable_sort(open.begin(), open.end(), [](const CalEvent& a, const CalEvent& b) { return a.start < b.start; });
    for (const CalEvent& event : open) {
        if (!event.allDay && event.attendees > 0)
            return event;
    }
    return std::nullopt;
}

QString CalendarSource::compactCountdown(const QDateTime& target, const QDateTime& from) const
{
    const qint64 minutes = qint64(std::ceil(double(from.secsTo(target)) / 60.0));
    if (minutes <= 0)
        return u"Now"_s;
    if (minutes < 60)
        return QString::number(minutes) + u"m"_s;
    if (minutes < 24 * 60)
        return QString::number(minutes / 60) + u"h"_s
            + (minutes % 60 ? QString::number(minutes % 60) + u"m"_s : QString());
    return QString::number(minutes / (24 * 60)) + u"d"_s;
}

QString CalendarSource::nextMeetingHeadline(const CalEvent& event, const QDateTime& now) const
{
    return u"Next meeting "_s + relativeStart(event.start, now);
}

QString CalendarSource::compactTitle(const CalEvent& event) const
{
    return event.title.left(32);
}

std::optional<QUrl> CalendarSource::meetingURL(const CalEvent& event) const
{
    Q_UNUSED(event)
    return std::nullopt;
}

QString CalendarSource::relativeStart(const QDateTime& start, const QDateTime& from)
{
    const qint64 s = qint64(std::ceil(double(from.msecsTo(start)) / 1000.0));
    if (s < -60)
        return u"started"_s;
    if (s <= 60)
        return u"now"_s;
    const qint64 t = s + 59;
    const qint64 m = t / 60;
    const qint64 h = t / 3600;
    if (t <= 3599)
        return u"in %1m"_s.arg(m);
    if (t < 43200 && m != 60 * h)
        return u"in %1h %2m"_s.arg(h).arg(m - 60 * h);
    if (t < 86400)
        return u"in %1h"_s.arg(h);
    if (t > 521999)
        return u"on "_s + QLocale().toString(start.toLocalTime().date(), u"MMM d"_s);
    return u"in %1d"_s.arg((h + 23) / 24);
}

QString CalendarSource::desktopCalendarApplication()
{
    for (const QString& program : { u"gnome-calendar"_s, u"korganizer"_s, u"evolution"_s }) {
        const QString path = QStandardPaths::findExecutable(program);
        if (!path.isEmpty())
            return path;
    }
    return {};
}
