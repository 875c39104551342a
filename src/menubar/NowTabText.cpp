#include "menubar/NowTabText.h"

#include "base/Channel.h"
#include "db/DigestRows.h"
#include "db/DraftRows.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

namespace {
using namespace Qt::StringLiterals;

QString plural(int count, const QString& word)
{
    return QString::number(count) + u' ' + word + (count == 1 ? QString() : u"s"_s);
}
} // namespace

DayBounds NowTabText::dayBounds(const QDateTime& now)
{
    // The day in the zone the clock was read in: the user's, for the panel's clock.
    const QDateTime start = now.date().startOfDay(now.timeZone());
    QDateTime end = start.addDays(1);
    if (!end.isValid())
        end = start.addSecs(86400);
    return { start.toMSecsSinceEpoch(), end.toMSecsSinceEpoch(),
             start.toUTC().toString(u"yyyy-MM-dd'T'HH:mm:ss'Z'"_s) };
}

QList<DigestLine> NowTabText::digestLines(const TodayDigest& digest, int approvalsPending, int unreadTotal)
{
    QList<DigestLine> lines;
    QString meetings = u"No meetings today"_s;
    if (digest.meetingsToday >= 1) {
        meetings = plural(digest.meetingsToday, u"meeting"_s);
        if (digest.nextMeetingTitle)
            meetings += u" \u00B7 next: "_s + *digest.nextMeetingTitle;
    }
    lines << DigestLine { u"calendar"_s, meetings };
    if (approvalsPending >= 1)
        lines << DigestLine { u"checkmark.circle"_s,
                              QString::number(approvalsPending) + u" waiting for your approval"_s, true, true };
    if (unreadTotal >= 1)
        lines << DigestLine { u"tray.full"_s, QString::number(unreadTotal) + u" unread messages"_s };
    if (digest.openWorkItems >= 1)
        lines << DigestLine { u"list.bullet"_s, QString::number(digest.openWorkItems) + u" open work items"_s };
    lines << DigestLine { u"sparkles"_s,
                          digest.agentActionsToday != 0
                              ? plural(digest.agentActionsToday, u"agent action"_s) + u" today"_s
                              : u"No agent activity yet today"_s };
    if (digest.latestUpdate && !digest.latestUpdate->isEmpty())
        lines << DigestLine { u"megaphone"_s, *digest.latestUpdate };
    return lines;
}

QString NowTabText::dateAccessory(const QDateTime& now)
{
    return QLocale().toString(now.toLocalTime().date(), u"dddd, MMM d"_s);
}

QString NowTabText::agoLabel(qint64 ms, const QDateTime& now)
{
    const double seconds = double(now.toMSecsSinceEpoch() - ms) / 1000.0;
    if (seconds < 3600)
        return QString::number(qMax<qint64>(1, qint64(qMax(0.0, seconds) / 60))) + u"m ago"_s;
    if (seconds < 86400)
        return QString::number(qint64(seconds / 3600)) + u"h ago"_s;
    return QString::number(qint64(seconds / 86400)) + u"d ago"_s;
}

QString NowTabText::heartbeatAgo(const QString& text, const QDateTime& now)
{
    // Qt's ISO reader takes both forms; the shape check keeps dates without a time or a zone out, as an internet
    // date-time parser would.
    static const QRegularExpression shape(
        u"^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(\\.\\d+)?(Z|[+-]\\d{2}:\\d{2})$"_s);
    if (!shape.match(text).hasMatch())
        return u"\u2014"_s;
    const QDateTime instant = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!instant.isValid())
        return u"\u2014"_s;
    return agoLabel(instant.toMSecsSinceEpoch(), now);
}

QString NowTabText::formatRuleSeconds(int seconds)
{
    if (seconds == 0)
        return u"0s"_s;
    if (seconds > 59)
        return QString::number(seconds / 60) + u"m"_s;
    return QString::number(seconds) + u"s"_s;
}

QString NowTabText::draftQueueAccessory(const QList<PendingDraft>& drafts, int proposals)
{
    int failed = 0;
    int sending = 0;
    int pending = 0;
    for (const PendingDraft& draft : drafts) {
        const QString status = draft.status.toLower();
        failed += status == u"failed"_s;
        sending += status == u"sending"_s;
        pending += status == u"pending"_s;
    }
    if (failed >= 1)
        return QString::number(failed) + u" failed"_s;
    if (sending >= 1)
        return QString::number(sending) + u" sending"_s;
    if (pending + proposals >= 1)
        return QString::number(pending + proposals) + u" pending"_s;
    return u"clear"_s;
}

QString NowTabText::inboxAccessory(int unreadTotal)
{
    return unreadTotal < 1 ? u"clear"_s : QString::number(unreadTotal) + u" unread"_s;
}

QString NowTabText::glanceChannelLine(const InboxGlanceRow& row)
{
    return channelDisplayName(row.channel) + u" \u00B7 "_s + (row.preview.isEmpty() ? u"No text yet"_s : row.preview);
}
