#pragma once

#include <QString>

#include <optional>

class SecretStore;

// The application's secrets: one item per account name under the service "com.qorv.pavonet".
class Keychain final
{
public:
    static inline const QString service = QStringLiteral("com.qorv.pavonet");

    explicit Keychain(SecretStore& secrets);

    // The stored value with white space and line breaks trimmed from both ends, or nothing.
    std::optional<QString> get(const QString& account) const;
    // Stores the value, replacing an earlier one in place; true on success.
    bool set(const QString& value, const QString& account);
    void remove(const QString& account);

private:
    SecretStore& m_secrets;
};
