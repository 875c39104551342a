#include "calendar/CalendarSource.h"

#include "calendar/CalendarStore.h"
#include "platform/VdirCalendarBackend.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

namespace {
using namespace Qt::StringLiterals;
} // namespace

qsizetype CalendarSource::eventCount() const
{
    return events().size();
}

QStringList CalendarSource::calendarNames() const
{
    return upcoming()->calendarNames();
}

bool CalendarSource::isCalendarIncluded(const QString& name) const
{
    return !excludedCalendars().contains(name);
}

QString CalendarSource::sourceDescription() const
{
    QString folder = QDir::cleanPath(VdirCalendarBackend::defaultFolder());
    if (const QString home = QDir::homePath(); folder.startsWith(home + QLatin1Char('/')))
        folder = QLatin1Char('~') + folder.mid(home.size());
    return folder;
}

std::optional<CalEvent> CalendarSource::nextMeeting(const QDateTime& now) const
{
    return upcoming()->nextMeeting(excludedCalendars(), now);
}

QString CalendarSource::compactCountdown(const QDateTime& target, const QDateTime& from) const
{
    return CalendarStore::compactCountdown(target, from);
}

QString CalendarSource::nextMeetingHeadline(const CalEvent& event, const QDateTime& now) const
{
    return CalendarStore::nextMeetingHeadline(event, now);
}

QString CalendarSource::compactTitle(const CalEvent& event) const
{
    return event.compactTitle();
}

std::optional<QUrl> CalendarSource::meetingURL(const CalEvent& event) const
{
    return event.meetingURL();
}

bool CalendarSource::canOpenCalendarApp() const
{
    return !desktopCalendarApplication().isEmpty();
}

void CalendarSource::openCalendarApp()
{
    const QString program = desktopCalendarApplication();
    if (!program.isEmpty())
        QProcess::startDetached(program, {});
}

QString CalendarSource::desktopCalendarApplication()
{
    static const QString found = [] {
        for (const QString& program : { u"gnome-calendar"_s, u"korganizer"_s, u"evolution"_s }) {
            const QString path = QStandardPaths::findExecutable(program);
            if (!path.isEmpty())
                return path;
        }
        return QString();
    }();
    return found;
}
