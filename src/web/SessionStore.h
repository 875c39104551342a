#pragma once

#include "engines/Keychain.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>
#include <tuple>

class BrowserOpener;
class Keychain;
class Scheduler;
class WebApi;

// The link between this computer and the web workspace: the bearer token, the device id and the claims read from
// the token. The token alone decides whether the main window shows the sign-in wall or the shell.
class SessionStore final : public QObject
{
    Q_OBJECT

public:
    static inline const QString tokenAccount = QStringLiteral("companion.jwt");
    static inline const QString deviceAccount = QStringLiteral("companion.deviceId");

    static inline const QString callbackUrl = QStringLiteral("qorv-companion://auth");
    // How long a browser sign-in opened here waits for its callback.
    static constexpr qint64 signInLifetimeMs = 10 * 60 * 1000;
    // How long the start waits for the keyring to give back the stored session before the sign-in wall says that it
    // did not; the session still comes back if the keyring answers later.
    static constexpr qint64 keyringWaitMs = Keychain::answerWaitMs;
    static inline const QString keyringSilentMessage = Keychain::silentText(
        QStringLiteral("Restoring your session"), QStringLiteral("start Pavonet again, or sign in"));
    // A sign-in whose workspace did not answer: what failed, why, and what the user can do about it.
    static QString unreachableMessage(const QString& base, const QString& why);

    // Restores the stored session from the keychain (when it answers) and rewrites the token file. Without a browser,
    // the browser sign-in opens nothing.
    explicit SessionStore(Keychain& keychain, BrowserOpener* browser = nullptr, Scheduler* scheduler = nullptr,
                          QObject* parent = nullptr);
    ~SessionStore() override;

    const std::optional<QString>& token() const { return m_token; }
    const std::optional<QString>& deviceId() const { return m_deviceId; }
    const std::optional<QString>& email() const { return m_email; }
    const std::optional<QString>& userName() const { return m_userName; }
    const std::optional<QString>& workspaceId() const { return m_workspaceId; }
    const std::optional<QString>& organizationId() const { return m_organizationId; }
    bool busy() const { return m_busy; }
    const std::optional<QString>& lastError() const { return m_lastError; }
    bool webRejected() const { return m_webRejected; }

    QString displayLine() const;

    void setAuth(const QString& token, const QString& deviceId);
    void signOut();
    // Opens the web workspace's sign-in page in the browser; its callback is then awaited for a while.
    void startSignIn();
    // A URL opened with the application (the browser's sign-in callback).
    void handleCallback(const QUrl& url);
    // Trades a one-time code for the session; the outcome is left in busy, lastError and the session.
    void exchange(const QString& code);
    // E-mail and password: login, the handshake that turns the login into a one-time code, then the exchange.
    void signIn(const QString& email, const QString& password);
    // Raised and lowered by the directory refresh on the web workspace's answer to this computer's token.
    void setWebRejected(bool rejected);

    // This computer's name as sent to the web workspace: the pretty host name, else the host name, else "computer".
    static QString deviceName();
    WebApi& api() { return *m_api; }

    // Path of the token file, "companion.jwt" in the application's data folder.
    static QString tokenFilePath();

signals:
    // One signal for every change of the published fields.
    void changed();
    void tokenChanged();
    // A new session was stored (after a sign-in).
    void sessionStored();
    // The stored session came back from the keyring, which may answer after the start has read what it needs.
    void sessionRestored();

private:
    using PublishedFields
        = std::tuple<std::optional<QString>, std::optional<QString>, std::optional<QString>, std::optional<QString>,
                     std::optional<QString>, std::optional<QString>, bool, std::optional<QString>, bool>;

    PublishedFields publishedFields() const;
    void announceChanges(const PublishedFields& before);
    void decodeClaims(const QString& token);
    void writeTokenFile(const QString& token);
    void deleteTokenFile();
    void handshake(const QString& accessToken);
    // Ends a sign-in step: busy goes false and the message, if any, becomes lastError.
    void finishStep(const std::optional<QString>& error);
    void beginStep();

    Keychain& m_keychain;
    std::optional<QString> m_token;
    std::optional<QString> m_deviceId;
    std::optional<QString> m_email;
    std::optional<QString> m_userName;
    std::optional<QString> m_workspaceId;
    std::optional<QString> m_organizationId;
    bool m_busy = false;
    std::optional<QString> m_lastError;
    bool m_webRejected = false;
    // The stored session is still being read from the keyring.
    bool m_restoring = true;
    BrowserOpener* m_browser;
    Scheduler& m_scheduler;
    WebApi* m_api;
    // Until when a browser sign-in opened by this process waits for its callback; no other callback is accepted.
    std::optional<qint64> m_signInPendingUntil;
};
