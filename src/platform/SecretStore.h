#pragma once

#include <QString>

#include <functional>
#include <optional>

class QObject;

// Secrets kept between runs, addressed by a service name and an account name (the items carry exactly these two
// attributes, so other tools of the desktop see the same items).
//
// Contract: lookup() gives nothing for a missing item or an unavailable service; store() replaces the secret of an
// existing item in place and returns false on failure; remove() returns true when no such item remains. Secrets
// never appear in log lines.
//
// The blocking forms may wait on the service (a locked keyring waits for the user to unlock it): the application
// calls the ...Async forms, which never block the GUI thread. Their answer comes on the GUI thread, only while
// `context` lives, and the calls of one store are answered in the order they were made; an implementation with
// nothing slow behind it may answer before the call returns, as the defaults here do.
class SecretStore
{
public:
    using Found = std::function<void(std::optional<QString>)>;
    using Done = std::function<void(bool)>;

    virtual ~SecretStore() = default;

    virtual std::optional<QString> lookup(const QString& service, const QString& account) = 0;
    virtual bool store(const QString& service, const QString& account, const QString& label, const QString& secret) = 0;
    virtual bool remove(const QString& service, const QString& account) = 0;

    virtual void lookupAsync(const QString& service, const QString& account, QObject* context, Found found)
    {
        Q_UNUSED(context);
        found(lookup(service, account));
    }
    virtual void storeAsync(const QString& service, const QString& account, const QString& label, const QString& secret,
                            QObject* context, Done done)
    {
        Q_UNUSED(context);
        const bool stored = store(service, account, label, secret);
        if (done)
            done(stored);
    }
    virtual void removeAsync(const QString& service, const QString& account, QObject* context, Done done)
    {
        Q_UNUSED(context);
        const bool removed = remove(service, account);
        if (done)
            done(removed);
    }
};
