#pragma once

#include <QList>
#include <QString>

#include <optional>

// The messaging channels, in their fixed order. The raw value is the code stored in the database's `channel` column
// and in the accounts file.
enum class Channel { WhatsApp, LinkedIn, Email, Telegram, Discord, Slack, Instagram, Messenger, Sms, IMessage };

const QList<Channel>& allChannels();
QString channelRawValue(Channel channel);
// Exact, case-sensitive match of a raw value; any other text names no channel.
std::optional<Channel> channelFromRawValue(const QString& raw);

// What people read: the display name ("WhatsApp", "iMessage") and the short label ("WA", "in", "Email").
QString channelName(Channel channel);
QString channelLabel(Channel channel);

// Channel text as rows, engines and drafts carry it: a code in any letter case, or the alias "GMAIL" for e-mail. The
// text is upper-cased with Unicode rules and then compared exactly; nothing else is done to it (" WHATSAPP" names no
// channel). These functions keep no state and run on any thread.
std::optional<Channel> channelFromText(const QString& text);
// The name of the channel that `text` names; any other text capitalised word by word as given ("team chat" gives
// "Team Chat").
QString channelDisplayName(const QString& text);
// The label of the channel that `text` names; any other text gives its first two user-perceived characters.
QString channelShortLabel(const QString& text);
