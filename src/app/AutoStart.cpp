#include "app/AutoStart.h"

#include "base/Channel.h"

bool AutoStart::countsAsWhatsApp(const Account& account)
{
    return channelOf(account) == Channel::WhatsApp;
}

bool AutoStart::startsAutomatically(const Account& account)
{
    return countsAsWhatsApp(account) && account.autoStart && !account.paused.value_or(false);
}

QList<Account> AutoStart::accountsToStart(const QList<Account>& accounts)
{
    QList<Account> result;
    for (const Account& account : accounts) {
        if (startsAutomatically(account))
            result << account;
    }
    return result;
}
