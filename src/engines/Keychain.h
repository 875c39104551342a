#pragma once

#include <QString>

#include <functional>
#include <optional>

class QObject;
class SecretStore;

// The application's secrets: one item per account name under the service "com.qorv.pavonet".
class Keychain final
{
public:
    static inline const QString service = QStringLiteral("com.qorv.pavonet");
    // How long a caller waits for the keyring before it says that the keyring did not answer (a locked one whose
    // prompt nobody sees, a service that hangs). An answer that comes later still counts.
    static constexpr qint64 answerWaitMs = 10 * 1000;
    // What the user reads then: "<failed> failed: the keyring did not answer. Unlock the keyring (your desktop's
    // password manager) and <then>."
    static QString silentText(const QString& failed, const QString& then);

    explicit Keychain(SecretStore& secrets);

    // The stored value with white space and line breaks trimmed from both ends, or nothing.
    std::optional<QString> get(const QString& account) const;
    // Stores the value, replacing an earlier one in place; true on success.
    bool set(const QString& value, const QString& account);
    void remove(const QString& account);

    // The same without blocking the GUI thread (SecretStore's ...Async forms): the answer comes while `context`
    // lives, in the order of the calls.
    void get(const QString& account, QObject* context, std::function<void(std::optional<QString>)> found) const;
    void set(const QString& value, const QString& account, QObject* context, std::function<void(bool)> done = {});
    void remove(const QString& account, QObject* context);

private:
    SecretStore& m_secrets;
};
