#pragma once

#include "engines/Account.h"

#include <QList>

// Which engines the application starts by itself: WhatsApp accounts marked for automatic start and not paused.
// Engines of the other channels start from Settings or when an approved draft needs them.
class AutoStart final
{
public:
    AutoStart() = delete;

    // No channel code, exactly "WHATSAPP", or anything that is not exactly one of the nine other codes.
    static bool countsAsWhatsApp(const Account& account);
    static bool startsAutomatically(const Account& account);
    // The accounts to start, in list order.
    static QList<Account> accountsToStart(const QList<Account>& accounts);
};
