#pragma once

#include <QString>

#include <optional>

// Secrets kept between runs, addressed by a service name and an account name (the items carry exactly these two
// attributes, so other tools of the desktop see the same items).
//
// Contract: called on the GUI thread and blocks it only briefly; an implementation that finds no backing service
// answers at once. lookup() gives nothing for a missing item or an unavailable service; store() replaces the secret
// of an existing item in place and returns false on failure; remove() returns true when no such item remains.
// Secrets never appear in log lines.
class SecretStore
{
public:
    virtual ~SecretStore() = default;

    virtual std::optional<QString> lookup(const QString& service, const QString& account) = 0;
    virtual bool store(const QString& service, const QString& account, const QString& label, const QString& secret) = 0;
    virtual bool remove(const QString& service, const QString& account) = 0;
};
