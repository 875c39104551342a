#include "db/CalEvent.h"

#include "base/Graphemes.h"
#include "base/LinkDetector.h"

#include <QStringList>

namespace {

// In a title they mark a placeholder block; anywhere in an event they keep it from being a meeting.
const QStringList blockingPhrases { QStringLiteral("out of office"), QStringLiteral("focus time"),
                                    QStringLiteral("focus block"), QStringLiteral("no meeting") };
const QStringList blockingWords { QStringLiteral("ooo"),     QStringLiteral("birthday"), QStringLiteral("holiday"),
                                  QStringLiteral("blocked"), QStringLiteral("lunch"),    QStringLiteral("break"),
                                  QStringLiteral("prayer"),  QStringLiteral("jummah") };
// Substrings, not words: "recall" and "async" count.
const QStringList callKeywords { QStringLiteral("meet.google"), QStringLiteral("zoom"),      QStringLiteral("teams"),
                                 QStringLiteral("webex"),       QStringLiteral("facetime"),  QStringLiteral("whatsapp"),
                                 QStringLiteral("meeting"),     QStringLiteral("call"),      QStringLiteral("demo"),
                                 QStringLiteral("sync"),        QStringLiteral("interview"), QStringLiteral("standup"),
                                 QStringLiteral("discovery") };
const QStringList meetingHosts { QStringLiteral("meet.google.com"),     QStringLiteral("zoom.us"),
                                 QStringLiteral("teams.microsoft.com"), QStringLiteral("teams.live.com"),
                                 QStringLiteral("webex.com"),           QStringLiteral("whereby.com"),
                                 QStringLiteral("around.co"),           QStringLiteral("meet.jit.si") };

constexpr qsizetype compactTitleLimit = 32;

bool containsAny(const QString& text, const QStringList& needles)
{
    for (const QString& needle : needles) {
        if (text.contains(needle))
            return true;
    }
    return false;
}

bool isMeetingHost(const QString& host)
{
    for (const QString& entry : meetingHosts) {
        // Any host that holds the entry, so every sub-domain, but also "myzoom.usgroup.org".
        if (host.contains(entry))
            return true;
    }
    return false;
}

// Spaces and tabs only; line breaks stay.
QString trimSpacesAndTabs(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

bool CalEvent::isPlaceholderBlock() const
{
    return containsAny(title.toLower(), blockingPhrases);
}

bool CalEvent::isMeetingCandidate() const
{
    if (allDay)
        return false;
    const QString text = (title + QLatin1Char(' ') + location + QLatin1Char(' ') + notes).toLower();
    if (containsAny(text, blockingPhrases))
        return false;
    QString padded = QLatin1Char(' ') + text + QLatin1Char(' ');
    padded.replace(QLatin1Char('\n'), QLatin1Char(' '));
    for (const QString& word : blockingWords) {
        if (padded.contains(QLatin1Char(' ') + word + QLatin1Char(' ')))
            return false;
    }
    for (const CalAttendee& attendee : attendeeDetails) {
        if (!attendee.currentUser)
            return true;
    }
    // A mirrored row whose attendee list did not decode still carries its count.
    if (attendees >= 2)
        return true;
    return containsAny(text, callKeywords);
}

std::optional<QUrl> CalEvent::meetingURL() const
{
    const QList<LinkDetector::Link> links = LinkDetector::links(location + QLatin1Char(' ') + notes);
    for (const LinkDetector::Link& link : links) {
        const QString host = link.url.host().toLower();
        if (!host.isEmpty() && isMeetingHost(host))
            return link.url;
    }
    // A bare host is too often a file name ("Q3-plan.docx") to serve as a join link of its own.
    for (const LinkDetector::Link& link : links) {
        if (link.bareHost && !link.url.host().startsWith(QLatin1String("www."), Qt::CaseInsensitive))
            continue;
        if (link.url.scheme().startsWith(QLatin1String("http")))
            return link.url;
    }
    return std::nullopt;
}

QString CalEvent::compactTitle() const
{
    const QString trimmed = title.trimmed();
    QString shortTitle = trimmed;
    if (Graphemes::count(trimmed) > compactTitleLimit)
        shortTitle = trimSpacesAndTabs(Graphemes::left(trimmed, compactTitleLimit - 1)) + QChar(0x2026);
    for (const CalAttendee& attendee : attendeeDetails) {
        if (attendee.currentUser)
            continue;
        const QStringList names = attendee.name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (names.isEmpty() || trimmed.contains(names.first(), Qt::CaseInsensitive))
            return shortTitle;
        return shortTitle + QStringLiteral(" \u00B7 ") + names.first();
    }
    return shortTitle;
}
