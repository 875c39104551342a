#include "ui/PlatformStyle.h"

#include "base/Graphemes.h"
#include "ui/QorvTheme.h"

namespace {
struct Channel
{
    const char* code;
    const char* fullName;
    const char* label;
    unsigned rgb;
};

constexpr Channel channels[] = {
    { "WHATSAPP", "WhatsApp", "WA", 0x3F9D6B },   { "EMAIL", "Email", "Email", 0xC15A54 },
    { "LINKEDIN", "LinkedIn", "in", 0x3B7BB0 },   { "TELEGRAM", "Telegram", "TG", 0x3E9AC9 },
    { "INSTAGRAM", "Instagram", "IG", 0xC0578C }, { "MESSENGER", "Messenger", "MS", 0x0084FF },
    { "DISCORD", "Discord", "DC", 0x5865F2 },     { "SLACK", "Slack", "SL", 0x6B2E6E },
    { "IMESSAGE", "iMessage", "iM", 0x1FA855 },   { "SMS", "SMS", "SMS", 0x7C9A6B },
};

const Channel* findChannel(const QString& platform)
{
    QString code = platform.toUpper();
    if (code == QLatin1String("GMAIL"))
        code = QStringLiteral("EMAIL");
    for (const Channel& channel : channels) {
        if (code == QLatin1String(channel.code))
            return &channel;
    }
    return nullptr;
}

// First character of each whitespace-delimited word in title case, the rest of the word in lower case.
QString capitalized(const QString& text)
{
    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i).isSpace()) {
            result += text.at(i++);
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        const qsizetype firstLength = (text.at(i).isHighSurrogate() && i + 1 < end) ? 2 : 1;
        const char32_t first = QStringView(text).mid(i, firstLength).toUcs4().value(0);
        const char32_t title = QChar::toTitleCase(first);
        result += QString::fromUcs4(&title, 1);
        result += text.mid(i + firstLength, end - i - firstLength).toLower();
        i = end;
    }
    return result;
}

} // namespace

QString PlatformStyle::fullName(const QString& platform)
{
    if (const Channel* channel = findChannel(platform))
        return QString::fromLatin1(channel->fullName);
    return capitalized(platform);
}

QString PlatformStyle::label(const QString& platform)
{
    if (const Channel* channel = findChannel(platform))
        return QString::fromLatin1(channel->label);
    return Graphemes::left(platform, 2);
}

ThemeColor PlatformStyle::color(const QString& platform)
{
    if (const Channel* channel = findChannel(platform))
        return ThemeColor::fixed(channel->rgb);
    return QorvTheme::muted();
}

QString PlatformStyle::canonicalCode(const QString& platform)
{
    if (const Channel* channel = findChannel(platform))
        return QString::fromLatin1(channel->code);
    return QString();
}
