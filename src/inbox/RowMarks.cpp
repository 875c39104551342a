#include "inbox/RowMarks.h"

#include "db/MessageRows.h"

QString RowMarks::unreadBadgeText(qint64 unread)
{
    return QString::number(unread);
}

QString RowMarks::preview(const QString& snippet)
{
    return snippet.isEmpty() ? QStringLiteral("No messages yet") : snippet;
}

QString RowMarks::messageHitLine(const MessageHit& hit)
{
    QString text = hit.snippet;
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Exactly "OUT": the direction is compared case-sensitively.
    if (hit.direction == QLatin1String("OUT"))
        return QStringLiteral("You: ") + text;
    return text;
}

QString RowMarks::markReadSymbol(int unread)
{
    return unread >= 1 ? QStringLiteral("checkmark.circle") : QStringLiteral("circle");
}

QString RowMarks::markReadTooltip(int unread)
{
    return unread >= 1 ? QStringLiteral("Mark read") : QStringLiteral("Already read");
}
