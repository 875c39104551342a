#pragma once

#include "engines/Account.h"
#include "engines/RuntimeState.h"
#include "settings/ChannelCardModel.h"

#include <QList>
#include <QString>

// The colour of a status dot, one of the platform's standard colours.
enum class StatusTone { Gray, Orange, Blue, Green, Red };

// What an account row's menu offers and its actions run.
enum class AccountAction { Start, Connect, ConnectLogIn, Stop, Pause, Resume, RePair, ReLogin, SyncNow, Remove };

struct AccountMenuItem
{
    AccountAction action;
    QString text;
    bool separatorBefore = false;

    bool operator==(const AccountMenuItem&) const = default;
};

// What sits between an account row's texts and its menu (WhatsApp rows only).
enum class RowAccessory { None, PausedSymbol, ScanQrButton };

// The status texts, dots and menus of the account rows and of the channel overview. Pure functions.
class AccountRowModel final
{
public:
    AccountRowModel() = delete;

    static StatusTone tone(WAStatus status);
    // The overview card's text: the same for every channel.
    static QString overviewStatusText(WAStatus status);
    // The row's second line; a paused WhatsApp account says so whatever its status; an engine in error says why.
    static QString statusText(AccountRowKind kind, const Account& account, const RuntimeState& runtime);
    // The row's first line: an e-mail row shows the address when there is one.
    static QString firstLine(AccountRowKind kind, const Account& account);
    static RowAccessory accessory(AccountRowKind kind, const Account& account, const RuntimeState& runtime);
    static QList<AccountMenuItem> menu(AccountRowKind kind, const Account& account, bool running);
};
