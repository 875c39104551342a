#include "base/Channel.h"

#include "base/Graphemes.h"

namespace {
struct ChannelText
{
    Channel channel;
    const char* raw;
    const char* name;
    const char* label;
};

constexpr ChannelText channelTexts[] = {
    { Channel::WhatsApp, "WHATSAPP", "WhatsApp", "WA" },
    { Channel::LinkedIn, "LINKEDIN", "LinkedIn", "in" },
    { Channel::Email, "EMAIL", "Email", "Email" },
    { Channel::Telegram, "TELEGRAM", "Telegram", "TG" },
    { Channel::Discord, "DISCORD", "Discord", "DC" },
    { Channel::Slack, "SLACK", "Slack", "SL" },
    { Channel::Instagram, "INSTAGRAM", "Instagram", "IG" },
    { Channel::Messenger, "MESSENGER", "Messenger", "MS" },
    { Channel::Sms, "SMS", "SMS", "SMS" },
    { Channel::IMessage, "IMESSAGE", "iMessage", "iM" },
};

// Other upper-case spellings that name a channel.
struct ChannelAlias
{
    const char* text;
    Channel channel;
};

constexpr ChannelAlias channelAliases[] = {
    { "GMAIL", Channel::Email },
};

const ChannelText& textsOf(Channel channel)
{
    for (const ChannelText& texts : channelTexts) {
        if (texts.channel == channel)
            return texts;
    }
    Q_ASSERT(false);
    return channelTexts[0];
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

const QList<Channel>& allChannels()
{
    static const QList<Channel> channels = [] {
        QList<Channel> list;
        for (const ChannelText& texts : channelTexts)
            list << texts.channel;
        return list;
    }();
    return channels;
}

QString channelRawValue(Channel channel)
{
    return QString::fromLatin1(textsOf(channel).raw);
}

std::optional<Channel> channelFromRawValue(const QString& raw)
{
    for (const ChannelText& texts : channelTexts) {
        if (raw == QLatin1String(texts.raw))
            return texts.channel;
    }
    return std::nullopt;
}

QString channelName(Channel channel)
{
    return QString::fromLatin1(textsOf(channel).name);
}

QString channelLabel(Channel channel)
{
    return QString::fromLatin1(textsOf(channel).label);
}

std::optional<Channel> channelFromText(const QString& text)
{
    const QString upper = text.toUpper();
    if (const std::optional<Channel> channel = channelFromRawValue(upper))
        return channel;
    for (const ChannelAlias& alias : channelAliases) {
        if (upper == QLatin1String(alias.text))
            return alias.channel;
    }
    return std::nullopt;
}

QString channelDisplayName(const QString& text)
{
    if (const std::optional<Channel> channel = channelFromText(text))
        return channelName(*channel);
    return capitalized(text);
}

QString channelShortLabel(const QString& text)
{
    if (const std::optional<Channel> channel = channelFromText(text))
        return channelLabel(*channel);
    return Graphemes::left(text, 2);
}
