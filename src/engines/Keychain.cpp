#include "engines/Keychain.h"

#include "platform/SecretStore.h"

Keychain::Keychain(SecretStore& secrets)
    : m_secrets(secrets)
{
}

std::optional<QString> Keychain::get(const QString& account) const
{
    std::optional<QString> value = m_secrets.lookup(service, account);
    if (value)
        *value = value->trimmed();
    return value;
}

bool Keychain::set(const QString& value, const QString& account)
{
    return m_secrets.store(service, account, QStringLiteral("Pavonet: %1").arg(account), value);
}

void Keychain::remove(const QString& account)
{
    m_secrets.remove(service, account);
}
