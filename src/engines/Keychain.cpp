#include "engines/Keychain.h"

#include "platform/SecretStore.h"

Keychain::Keychain(SecretStore& secrets)
    : m_secrets(secrets)
{
}

QString Keychain::silentText(const QString& failed, const QString& then)
{
    return QStringLiteral("%1 failed: the keyring did not answer. Unlock the keyring (your desktop's password manager) "
                          "and %2.")
        .arg(failed, then);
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

void Keychain::get(const QString& account, QObject* context, std::function<void(std::optional<QString>)> found) const
{
    m_secrets.lookupAsync(service, account, context, [found = std::move(found)](std::optional<QString> value) {
        if (value)
            *value = value->trimmed();
        found(std::move(value));
    });
}

void Keychain::set(const QString& value, const QString& account, QObject* context, std::function<void(bool)> done)
{
    m_secrets.storeAsync(service, account, QStringLiteral("Pavonet: %1").arg(account), value, context, std::move(done));
}

void Keychain::remove(const QString& account, QObject* context)
{
    m_secrets.removeAsync(service, account, context, {});
}
