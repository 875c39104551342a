#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>
#include <tuple>

class Keychain;

// The link between this computer and the web workspace: the bearer token, the device id and the claims read from
// the token. The token alone decides whether the main window shows the sign-in wall or the shell.
class SessionStore final : public QObject
{
    Q_OBJECT

public:
    static inline const QString tokenAccount = QStringLiteral("companion.jwt");
    static inline const QString deviceAccount = QStringLiteral("companion.deviceId");

    // Restores the stored session from the keychain and rewrites the token file.
    explicit SessionStore(Keychain& keychain, QObject* parent = nullptr);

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
    // A URL opened with the application (the browser's sign-in callback).
    void handleCallback(const QUrl& url);

    // Path of the token file, "companion.jwt" in the application's data folder.
    static QString tokenFilePath();

signals:
    // One signal for every change of the published fields.
    void changed();
    void tokenChanged();

private:
    using PublishedFields
        = std::tuple<std::optional<QString>, std::optional<QString>, std::optional<QString>, std::optional<QString>,
                     std::optional<QString>, std::optional<QString>, bool, std::optional<QString>, bool>;

    PublishedFields publishedFields() const;
    void announceChanges(const PublishedFields& before);
    void decodeClaims(const QString& token);
    void writeTokenFile(const QString& token);
    void deleteTokenFile();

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
    // Set while a browser sign-in opened by this process waits for its callback; no other callback is accepted.
    bool m_signInPending = false;
};
