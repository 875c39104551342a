#include "inbox/RowMarks.h"

#include "db/MessageRows.h"

#include <QHash>

namespace {
struct ChannelSymbols
{
    const char* listGlyph;
    const char* markSymbol;
};

const QString fallbackSymbol = QStringLiteral("bubble.left.fill");

ChannelSymbols symbolsOf(const QString& channel)
{
    static const QHash<QString, ChannelSymbols> symbols = {
        { QStringLiteral("LINKEDIN"), { "briefcase.fill", "briefcase.fill" } },
        { QStringLiteral("EMAIL"), { "envelope.fill", "envelope.fill" } },
        { QStringLiteral("GMAIL"), { "envelope.fill", "envelope.fill" } },
        { QStringLiteral("TELEGRAM"), { "paperplane.fill", "paperplane.fill" } },
        { QStringLiteral("INSTAGRAM"), { "camera.fill", "camera.fill" } },
        { QStringLiteral("MESSENGER"), { "bubble.left.fill", "bubble.left.fill" } },
        { QStringLiteral("IMESSAGE"), { "message.fill", "message.fill" } },
        // The WhatsApp mark normally shows the logo; its symbol is the fallback.
        { QStringLiteral("WHATSAPP"), { "message.fill", "bubble.left.fill" } },
        { QStringLiteral("DISCORD"), { "bubble.left.and.bubble.right.fill", "bubble.left.and.bubble.right.fill" } },
        { QStringLiteral("SLACK"), { "number.square.fill", "number.square.fill" } },
    };
    return symbols.value(channel.toUpper(), { "bubble.left.fill", "bubble.left.fill" });
}
} // namespace

QString RowMarks::channelListGlyph(const QStringList& platforms)
{
    if (platforms.isEmpty())
        return fallbackSymbol;
    return QString::fromLatin1(symbolsOf(platforms.first()).listGlyph);
}

QString RowMarks::channelMarkSymbol(const QString& channel)
{
    return QString::fromLatin1(symbolsOf(channel).markSymbol);
}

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
