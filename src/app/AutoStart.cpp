#include "app/AutoStart.h"

#include <QStringList>

bool AutoStart::countsAsWhatsApp(const Account& account)
{
    static const QStringList otherChannels
        = { QStringLiteral("LINKEDIN"),  QStringLiteral("EMAIL"), QStringLiteral("TELEGRAM"),
            QStringLiteral("DISCORD"),   QStringLiteral("SLACK"), QStringLiteral("INSTAGRAM"),
            QStringLiteral("MESSENGER"), QStringLiteral("SMS"),   QStringLiteral("IMESSAGE") };
    return !account.channelRaw || !otherChannels.contains(*account.channelRaw, Qt::CaseSensitive);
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
