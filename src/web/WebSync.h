#pragma once

#include "db/WorkspaceRow.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>

#include <optional>

class LocalDB;
class SessionStore;
class WebApi;

// The workspace directory of the web workspace (organisations, workspaces, connected accounts) and the active
// workspace. A refresh fetches the directory document with the session's token; failures end as lastError, as does a
// choice of workspace that could not be stored.
class WebSync final : public QObject
{
    Q_OBJECT

public:
    static inline const QString bootstrapPathKey = QStringLiteral("qorv.bootstrapPath");
    static inline const QString defaultBootstrapPath = QStringLiteral("/api/auth/companion/bootstrap");

    // One connected account that the web workspace reports.
    struct WebIntegration
    {
        QString id;
        QString type;
        QString provider;
        std::optional<QString> displayName;
        std::optional<QString> username;
        QString status;
        std::optional<QString> avatarUrl;
        std::optional<QString> workspaceId;

        bool operator==(const WebIntegration&) const = default;
    };

    // What a directory document holds, in document order.
    struct Directory
    {
        std::optional<QString> activeOrganizationId;
        QList<WorkspaceRow> workspaces;
        // Merged by id (the last listed wins: an organisation's entry beats its workspaces', a later organisation
        // beats an earlier one) and sorted: connected first, then by type, then by display name.
        QList<WebIntegration> integrations;
    };

    explicit WebSync(QObject* parent = nullptr);
    ~WebSync() override;

    // The session and the application's connection, handed over by the start-up sequence; neither is owned here.
    void setSession(SessionStore* session) { m_session = session; }
    void setDb(LocalDB* db) { m_db = db; }
    LocalDB* db() const { return m_db; }

    const QList<WorkspaceRow>& workspaces() const { return m_workspaces; }
    QString selectedWorkspaceId() const { return m_selectedWorkspaceId; }
    const QList<WebIntegration>& integrations() const { return m_integrations; }
    const std::optional<QDateTime>& lastSyncedAt() const { return m_lastSyncedAt; }
    bool syncing() const { return m_syncing; }
    const std::optional<QString>& lastError() const { return m_lastError; }

    void setWorkspaces(const QList<WorkspaceRow>& workspaces);
    void setSelectedWorkspaceId(const QString& workspaceId);
    // The user's choice: the database makes it active (and may repair it); the id it answers is published. Without
    // a database the id is published as given. A choice the database could not store leaves the active workspace
    // as it was and says why in lastError, until a choice is stored or the directory is fetched again.
    void selectWorkspace(const QString& workspaceId);

    // Fetches the directory and publishes it; a second call while one waits sends a second request.
    void refresh();

    // The directory in either shape (the document itself, or inside "data"), read strictly: a missing required
    // member or a value of the wrong type makes a shape unreadable.
    static std::optional<Directory> decodeDirectory(const QByteArray& body);

    WebApi& api() { return *m_api; }

signals:
    void workspacesChanged();
    void selectedWorkspaceIdChanged(const QString& workspaceId);
    // integrations, lastSyncedAt, syncing or lastError changed.
    void changed();

private:
    // A directory decoded and its rows written, on a worker.
    struct Stored
    {
        std::optional<Directory> directory; // none: the body could not be read
        QString excerpt; // the body's start, when it could not be read
        std::optional<QString> preferred;
        bool rowsStored = false;
    };
    // An answer that waits while another is stored.
    struct Waiting
    {
        QByteArray body;
        int status = 0;
        QPointer<SessionStore> session;
    };

    void store(const QByteArray& body, int status, const QPointer<SessionStore>& session);
    void fail(const QString& message, int status, const QPointer<SessionStore>& session);
    void publish(const Stored& stored, const QPointer<SessionStore>& session);

    QPointer<SessionStore> m_session;
    LocalDB* m_db = nullptr;
    WebApi* m_api;
    QList<WorkspaceRow> m_workspaces;
    QString m_selectedWorkspaceId;
    QList<WebIntegration> m_integrations;
    std::optional<QDateTime> m_lastSyncedAt;
    bool m_syncing = false;
    std::optional<QString> m_lastError;
    // lastError is a choice's, which the next stored choice takes away.
    bool m_choiceFailed = false;
    bool m_storing = false;
    std::optional<Waiting> m_waiting;
};
