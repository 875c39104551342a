#include "settings/ChannelCardModel.h"

#include <QSet>

namespace {
QString counted(int count, const QString& noun)
{
    return QString::number(count) + QLatin1Char(' ') + noun + (count == 1 ? QString() : QStringLiteral("s"));
}
} // namespace

const QList<ChannelCard>& ChannelCardModel::cards()
{
    static const QList<ChannelCard> allCards {
        { Channel::WhatsApp, QStringLiteral("message.fill"), 0x25D366, QStringLiteral("WhatsApp"),
          QStringLiteral("account"), QString(), QStringLiteral("Add WhatsApp account"), ChannelCardAction::AddWhatsApp,
          AccountRowKind::WhatsApp, QString() },
        { Channel::LinkedIn, QStringLiteral("briefcase.fill"), 0x0A66C2, QStringLiteral("LinkedIn"),
          QStringLiteral("account"), QStringLiteral("Browser session · draft-only"),
          QStringLiteral("Connect LinkedIn account"), ChannelCardAction::DirectConnect, AccountRowKind::BrowserSession,
          QStringLiteral("LinkedIn") },
        { Channel::Email, QStringLiteral("envelope.fill"), 0xC15A54, QStringLiteral("Email"), QStringLiteral("account"),
          QStringLiteral("Gmail · Outlook · iCloud · any IMAP (app password)"), QStringLiteral("Connect email account"),
          ChannelCardAction::AddEmail, AccountRowKind::Email, QString() },
        { Channel::Telegram, QStringLiteral("paperplane.fill"), 0x3E9AC9, QStringLiteral("Telegram"),
          QStringLiteral("bot"), QStringLiteral("Connect a bot (token from @BotFather)"),
          QStringLiteral("Connect Telegram bot"), ChannelCardAction::AddTelegram, AccountRowKind::Token, QString() },
        { Channel::Discord, QStringLiteral("bubble.left.and.bubble.right.fill"), 0x5865F2, QStringLiteral("Discord"),
          QStringLiteral("bot"), QStringLiteral("Connect a bot (token from discord.com/developers)"),
          QStringLiteral("Connect Discord bot"), ChannelCardAction::AddDiscord, AccountRowKind::Token, QString() },
        { Channel::Slack, QStringLiteral("number.square.fill"), 0x4A154B, QStringLiteral("Slack"),
          QStringLiteral("workspace"), QStringLiteral("Connect a workspace (Socket Mode — app + bot tokens)"),
          QStringLiteral("Connect Slack workspace"), ChannelCardAction::AddSlack, AccountRowKind::Token, QString() },
        { Channel::Instagram, QStringLiteral("camera.fill"), 0xC0578C, QStringLiteral("Instagram"),
          QStringLiteral("account"), QStringLiteral("Browser session · draft-only (DMs)"),
          QStringLiteral("Connect Instagram account"), ChannelCardAction::DirectConnect, AccountRowKind::BrowserSession,
          QStringLiteral("Instagram") },
        { Channel::Messenger, QStringLiteral("bubble.left.fill"), 0x0084FF, QStringLiteral("Messenger"),
          QStringLiteral("account"), QStringLiteral("Browser session · draft-only (DMs)"),
          QStringLiteral("Connect Messenger account"), ChannelCardAction::DirectConnect, AccountRowKind::BrowserSession,
          QStringLiteral("Messenger") },
        { Channel::IMessage, QStringLiteral("message.fill"), 0x1FA855, QStringLiteral("iMessage & SMS"), QString(),
          QStringLiteral("Your own phone via the computer's Messages app"), QStringLiteral("Add my phone (iMessage)"),
          ChannelCardAction::DirectConnect, AccountRowKind::Token, QStringLiteral("iMessage") },
        { Channel::Sms, QStringLiteral("bubble.left.fill"), 0x7C9A6B, QStringLiteral("SMS"), QStringLiteral("number"),
          QStringLiteral("Connect a Twilio number (SID · token · from)"), QStringLiteral("Connect Twilio number"),
          ChannelCardAction::AddTwilio, AccountRowKind::Token, QString() },
    };
    return allCards;
}

const ChannelCard& ChannelCardModel::card(Channel channel)
{
    for (const ChannelCard& entry : cards()) {
        if (entry.channel == channel)
            return entry;
    }
    Q_ASSERT(false);
    return cards().constFirst();
}

QList<Account> ChannelCardModel::accountsOf(const QList<Account>& accounts, Channel channel)
{
    QList<Account> result;
    for (const Account& account : accounts) {
        if (channelOf(account) == channel)
            result << account;
    }
    return result;
}

QString ChannelCardModel::subtitle(const ChannelCard& card, int count, int connected)
{
    if (card.channel == Channel::IMessage)
        return count == 0 ? card.emptySubtitle : QStringLiteral("Connected · your number");
    if (count == 0 && !card.emptySubtitle.isEmpty())
        return card.emptySubtitle;
    // An account whose engine stopped, failed or waits for its code is listed, not connected.
    return counted(connected, card.countNoun) + QStringLiteral(" connected");
}

bool ChannelCardModel::showsAddButton(const ChannelCard& card, int count)
{
    return card.channel != Channel::IMessage || count == 0;
}

QString ChannelCardModel::imessageHint()
{
    return QStringLiteral("Needs Full Disk Access (to read texts) + Automation → Messages (to send), granted in system "
                          "settings → Privacy. Uses your own number — no account, no Twilio.");
}

QString ChannelCardModel::overviewSubtitle(const QList<Account>& accounts)
{
    QSet<Channel> channels;
    for (const Account& account : accounts)
        channels.insert(channelOf(account));
    return counted(int(accounts.size()), QStringLiteral("account")) + QStringLiteral(" · ")
        + counted(int(channels.size()), QStringLiteral("channel"));
}
