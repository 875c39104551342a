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
