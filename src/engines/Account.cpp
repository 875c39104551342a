#include "engines/Account.h"

Channel channelOf(const Account& account)
{
    if (!account.channelRaw)
        return Channel::WhatsApp;
    return channelFromRawValue(*account.channelRaw).value_or(Channel::WhatsApp);
}
