#pragma once

#include "base/Channel.h"
#include "engines/Account.h"

#include <QList>
#include <QString>

// The four kinds of account row, by how the account connects.
enum class AccountRowKind {
    WhatsApp, // linked device, paired by scanning a QR code
    BrowserSession, // LinkedIn, Instagram, Messenger: a session in a Chrome window
    Token, // Telegram, Discord, Slack, iMessage, SMS
    Email, // IMAP with an app password
};

// What a channel card's add button does.
enum class ChannelCardAction {
    AddWhatsApp, // the add-account sheet, with an empty name
    DirectConnect, // add the account under `directName` and start its engine, no sheet
    AddEmail,
    AddTelegram,
    AddDiscord,
    AddSlack,
    AddTwilio,
};

// One of the ten channel cards of the Settings screen.
struct ChannelCard
{
    Channel channel;
    QString symbol;
    unsigned tint; // sRGB, the card's own colour rather than the channel's brand colour
    QString title;
    QString countNoun; // empty for the card that never counts
    QString emptySubtitle;
    QString buttonText;
    ChannelCardAction action;
    AccountRowKind rowKind;
    QString directName;
};

// The channel cards' texts and lists, and the channel overview's counts. Pure functions.
class ChannelCardModel final
{
public:
    ChannelCardModel() = delete;

    // The ten cards in the order of the channels section.
    static const QList<ChannelCard>& cards();
    static const ChannelCard& card(Channel channel);

    // The accounts of one channel in stored order; an absent or unrecognised channel code counts as WhatsApp.
    static QList<Account> accountsOf(const QList<Account>& accounts, Channel channel);
    // "0 accounts connected" and the like, counting the `connected` accounts of the `count` listed (an engine that
    // runs and is linked); the card's own text for an empty list where it has one.
    static QString subtitle(const ChannelCard& card, int count, int connected);
    // Only the iMessage card hides its button (and shows its hint) once it has an account.
    static bool showsAddButton(const ChannelCard& card, int count);
    static QString imessageHint();

    // "4 accounts · 2 channels" for the overview card.
    static QString overviewSubtitle(const QList<Account>& accounts);
};
