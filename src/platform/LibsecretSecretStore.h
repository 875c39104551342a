#pragma once

#include "platform/SecretStore.h"

#include <memory>

class QDBusServiceWatcher;
typedef struct _GCancellable GCancellable;

// Secrets in the desktop's Secret Service (gnome-keyring, KWallet) through libsecret. Items carry exactly the
// attributes "service" and "account", so `secret-tool lookup service S account A` finds what store() wrote.
//
// Before calling into libsecret it asks the session bus whether a Secret Service is there (owned or activatable),
// so a desktop without one answers at once instead of waiting out a D-Bus timeout. The answer is kept until the
// service's name changes owner or a libsecret call fails.
//
// Destroying the store ends its calls still waiting on the service (a locked keyring's prompt): they answer nothing.
class LibsecretSecretStore final : public SecretStore
{
public:
    LibsecretSecretStore();
    ~LibsecretSecretStore() override;

    std::optional<QString> lookup(const QString& service, const QString& account) override;
    bool store(const QString& service, const QString& account, const QString& label, const QString& secret) override;
    bool remove(const QString& service, const QString& account) override;
    // libsecret's calls run on the one secrets worker, in order; the availability is decided first, on the GUI thread.
    void lookupAsync(const QString& service, const QString& account, QObject* context, Found found) override;
    void storeAsync(const QString& service, const QString& account, const QString& label, const QString& secret,
                    QObject* context, Done done) override;
    void removeAsync(const QString& service, const QString& account, QObject* context, Done done) override;

private:
    enum class Availability { Unknown, Available, NoBus, NoService };

    Availability availability();
    static QString reason(Availability availability);
    // True when the service is there; else logs why `operation` ("store", "remove") cannot run.
    bool ready(const char* operation, const QString& account);
    // True for no error; else logs it and asks the bus again next time.
    bool noteFailure(const char* operation, const QString& account, const QString& error);
    static bool noteFailure(Availability& state, const char* operation, const QString& account, const QString& error);

    // Shared with the answers of calls still on the worker.
    std::shared_ptr<Availability> m_state = std::make_shared<Availability>(Availability::Unknown);
    std::unique_ptr<QDBusServiceWatcher> m_watcher;
    // Cancelled with the store; shared with the calls on the worker, which may outlive it.
    std::shared_ptr<GCancellable> m_cancel;
};
