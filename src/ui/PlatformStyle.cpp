#include "ui/PlatformStyle.h"

#include "base/Channel.h"
#include "ui/QorvTheme.h"

#include <optional>

namespace {
struct ChannelLook
{
    Channel channel;
    unsigned rgb;
    const char* symbol;
    const char* markSymbol;
};

const char* const fallbackSymbol = "bubble.left.fill";

constexpr ChannelLook channelLooks[] = {
    { Channel::WhatsApp, 0x3F9D6B, "message.fill", "bubble.left.fill" },
    { Channel::Email, 0xC15A54, "envelope.fill", "envelope.fill" },
    { Channel::LinkedIn, 0x3B7BB0, "briefcase.fill", "briefcase.fill" },
    { Channel::Telegram, 0x3E9AC9, "paperplane.fill", "paperplane.fill" },
    { Channel::Instagram, 0xC0578C, "camera.fill", "camera.fill" },
    { Channel::Messenger, 0x0084FF, "bubble.left.fill", "bubble.left.fill" },
    { Channel::Discord, 0x5865F2, "bubble.left.and.bubble.right.fill", "bubble.left.and.bubble.right.fill" },
    { Channel::Slack, 0x6B2E6E, "number.square.fill", "number.square.fill" },
    { Channel::IMessage, 0x1FA855, "message.fill", "message.fill" },
    { Channel::Sms, 0x7C9A6B, "bubble.left.fill", "bubble.left.fill" },
};

const ChannelLook* findLook(const QString& platform)
{
    const std::optional<Channel> channel = channelFromText(platform);
    if (!channel)
        return nullptr;
    for (const ChannelLook& look : channelLooks) {
        if (look.channel == *channel)
            return &look;
    }
    return nullptr;
}
} // namespace

QString PlatformStyle::fullName(const QString& platform)
{
    return channelDisplayName(platform);
}

QString PlatformStyle::label(const QString& platform)
{
    return channelShortLabel(platform);
}

ThemeColor PlatformStyle::color(const QString& platform)
{
    if (const ChannelLook* look = findLook(platform))
        return ThemeColor::fixed(look->rgb);
    return QorvTheme::muted();
}

QString PlatformStyle::symbol(const QString& platform)
{
    const ChannelLook* look = findLook(platform);
    return QString::fromLatin1(look ? look->symbol : fallbackSymbol);
}

QString PlatformStyle::markSymbol(const QString& platform)
{
    const ChannelLook* look = findLook(platform);
    return QString::fromLatin1(look ? look->markSymbol : fallbackSymbol);
}

QString PlatformStyle::listGlyph(const QStringList& platforms)
{
    return symbol(platforms.value(0));
}
