#include "inbox/thread/ThreadBuilder.h"

#include "base/MediumDateFormat.h"

#include <QDateTime>

namespace {
// Markers the engines put before the caption of a media message; at most one is removed.
const QLatin1String mediaMarkers[]
    = { QLatin1String("[Document]"), QLatin1String("[Image]"), QLatin1String("[Video]"),
        QLatin1String("[GIF]"),      QLatin1String("[Audio]"), QLatin1String("[Sticker]") };

// The last component of a file path, as a path reads it: trailing separators do not count.
QString lastPathComponent(const QString& path)
{
    qsizetype end = path.size();
    while (end > 1 && path.at(end - 1) == QLatin1Char('/'))
        --end;
    const QString trimmed = path.left(end);
    if (trimmed == QLatin1String("/"))
        return trimmed;
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

bool continuesRun(const UnifiedMsgRow& earlier, const UnifiedMsgRow& later)
{
    return ThreadBuilder::sameText(earlier.direction, later.direction)
        && ThreadBuilder::sameText(earlier.sender, later.sender) && later.ts - earlier.ts < ThreadBuilder::runGapMs;
}
} // namespace

QString ThreadItem::dateLabel() const
{
    const QString* label = std::get_if<QString>(&m_value);
    return label ? *label : QString();
}

QString ThreadItem::identity() const
{
    if (const QString* label = std::get_if<QString>(&m_value))
        return ThreadBuilder::dateIdentityPrefix + *label;
    return msg().row.id;
}

bool ThreadItem::operator==(const ThreadItem& other) const
{
    if (kind() != other.kind())
        return false;
    if (isDate())
        return dateLabel() == other.dateLabel();
    const Shared& mine = std::get<Shared>(m_value);
    const Shared& theirs = std::get<Shared>(other.m_value);
    return mine == theirs || *mine == *theirs;
}

QList<ThreadItem> ThreadBuilder::build(const QList<UnifiedMsgRow>& rows)
{
    QList<ThreadItem> items;
    if (rows.isEmpty())
        return items;
    items.reserve(rows.size() + 8);

    // One formatter per call. The label is a function of the local calendar day, so rows inside the day already
    // formatted reuse its label without converting their time again.
    const MediumDateFormat format;
    QString previousLabel;
    qint64 dayStart = 0;
    qint64 dayEnd = 0;
    QString dayLabel;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const UnifiedMsgRow& row = rows.at(i);
        if (i == 0 || row.ts < dayStart || row.ts >= dayEnd) {
            const QDate day = QDateTime::fromMSecsSinceEpoch(row.ts).date();
            dayLabel = format.format(day);
            dayStart = day.startOfDay().toMSecsSinceEpoch();
            dayEnd = day.addDays(1).startOfDay().toMSecsSinceEpoch();
            // A day whose start or end cannot be placed (far outside the calendar) is formatted per row.
            if (dayEnd <= dayStart)
                dayEnd = dayStart;
        }
        const bool sameDay = sameText(dayLabel, previousLabel);
        if (!sameDay)
            items.append(ThreadItem::date(dayLabel));
        previousLabel = dayLabel;

        ThreadMsg msg { row, false, true };
        msg.grouped = sameDay && i > 0 && continuesRun(rows.at(i - 1), row);
        msg.showTime = !(i + 1 < rows.size() && continuesRun(row, rows.at(i + 1)));
        items.append(ThreadItem::message(std::move(msg)));
    }
    return items;
}

bool ThreadBuilder::sameText(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

bool ThreadBuilder::isOutgoing(const UnifiedMsgRow& row)
{
    return row.direction == QLatin1String("OUT");
}

QString ThreadBuilder::mediaType(const UnifiedMsgRow& row)
{
    return row.mediaType ? row.mediaType->toLower() : QString();
}

QString ThreadBuilder::collapseWhitespace(const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool pendingBlank = false;
    for (const QChar c : text) {
        if (c.isSpace()) {
            pendingBlank = true;
            continue;
        }
        if (pendingBlank && !out.isEmpty())
            out.append(QLatin1Char(' '));
        pendingBlank = false;
        out.append(c);
    }
    return out;
}

QString ThreadBuilder::readableText(const UnifiedMsgRow& row)
{
    if (row.mediaType && *row.mediaType == QLatin1String("audio"))
        return collapseWhitespace(row.audioTranscript.value_or(QString()));
    return collapseWhitespace(row.body);
}

QString ThreadBuilder::mediaTitle(const UnifiedMsgRow& row)
{
    QString title = row.body.trimmed();
    for (const QLatin1String marker : mediaMarkers) {
        if (title.startsWith(marker)) {
            title = title.mid(marker.size()).trimmed();
            break;
        }
    }
    if (!title.isEmpty())
        return title;
    if (row.mediaPath)
        return lastPathComponent(*row.mediaPath);

    const QString type = mediaType(row);
    if (type == QLatin1String("document"))
        return QStringLiteral("Document");
    if (type == QLatin1String("video"))
        return QStringLiteral("Video");
    if (type == QLatin1String("gif"))
        return QStringLiteral("GIF");
    if (type == QLatin1String("audio"))
        return QStringLiteral("Voice message");
    if (type == QLatin1String("sticker"))
        return QStringLiteral("Sticker");
    if (type == QLatin1String("image"))
        return QStringLiteral("Image");
    return QStringLiteral("Media");
}
