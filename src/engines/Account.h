#pragma once

#include "base/Channel.h"

#include <QString>
#include <QUuid>

#include <optional>

// One connected messaging account, as stored in the accounts file.
struct Account
{
    QUuid id;
    QString name;
    QString slug;
    bool mcpEnabled = true;
    int mcpPort = 0;
    bool autoStart = true;
    std::optional<QString> channelRaw;
    std::optional<QString> chromeProfile;
    std::optional<QString> email;
    std::optional<bool> paused;

    bool operator==(const Account&) const = default;
};

// The channel an account belongs to: an absent or unknown code counts as WhatsApp, so accounts written before
// channels existed keep working.
Channel channelOf(const Account& account);
