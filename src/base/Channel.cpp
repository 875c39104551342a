#include "base/Channel.h"

namespace {
struct ChannelName
{
    Channel channel;
    const char* raw;
};

constexpr ChannelName channelNames[] = {
    { Channel::WhatsApp, "WHATSAPP" },   { Channel::LinkedIn, "LINKEDIN" },   { Channel::Email, "EMAIL" },
    { Channel::Telegram, "TELEGRAM" },   { Channel::Discord, "DISCORD" },     { Channel::Slack, "SLACK" },
    { Channel::Instagram, "INSTAGRAM" }, { Channel::Messenger, "MESSENGER" }, { Channel::Sms, "SMS" },
    { Channel::IMessage, "IMESSAGE" },
};
} // namespace

const QList<Channel>& allChannels()
{
    static const QList<Channel> channels = [] {
        QList<Channel> list;
        for (const ChannelName& name : channelNames)
            list << name.channel;
        return list;
    }();
    return channels;
}

QString channelRawValue(Channel channel)
{
    for (const ChannelName& name : channelNames) {
        if (name.channel == channel)
            return QString::fromLatin1(name.raw);
    }
    Q_ASSERT(false);
    return QStringLiteral("WHATSAPP");
}

std::optional<Channel> channelFromRawValue(const QString& raw)
{
    for (const ChannelName& name : channelNames) {
        if (raw == QLatin1String(name.raw))
            return name.channel;
    }
    return std::nullopt;
}
