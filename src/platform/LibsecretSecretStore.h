#pragma once

#include "platform/SecretStore.h"

#include <memory>

class QDBusServiceWatcher;

// Secrets in the desktop's Secret Service (gnome-keyring, KWallet) through libsecret. Items carry exactly the
// attributes "service" and "account", so `secret-tool lookup service S account A` finds what store() wrote.
//
// Before calling into libsecret it asks the session bus whether a Secret Service is there (owned or activatable),
// so a desktop without one answers at once instead of waiting out a D-Bus timeout. The answer is kept until the
// service's name changes owner or a libsecret call fails.
class LibsecretSecretStore final : public SecretStore
{
public:
    LibsecretSecretStore();
    ~LibsecretSecretStore() override;

    std::optional<QString> lookup(const QString& service, const QString& account) override;
    bool store(const QString& service, const QString& account, const QString& label, const QString& secret) override;
    bool remove(const QString& service, const QString& account) override;

private:
    enum class Availability { Unknown, Available, NoBus, NoService };

    Availability availability();
    static QString reason(Availability availability);

    Availability m_availability = Availability::Unknown;
    std::unique_ptr<QDBusServiceWatcher> m_watcher;
};
