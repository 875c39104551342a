#pragma once

#include "db/WorkspaceRow.h"

#include <QList>
#include <QObject>
#include <QPointer>

class LocalDB;
class SessionStore;

// The workspace directory and the active workspace.
class WebSync final : public QObject
{
    Q_OBJECT

public:
    explicit WebSync(QObject* parent = nullptr);

    // The session and the application's connection, handed over by the start-up sequence; neither is owned here.
    void setSession(SessionStore* session) { m_session = session; }
    void setDb(LocalDB* db) { m_db = db; }
    LocalDB* db() const { return m_db; }

    const QList<WorkspaceRow>& workspaces() const { return m_workspaces; }
    QString selectedWorkspaceId() const { return m_selectedWorkspaceId; }

    void setWorkspaces(const QList<WorkspaceRow>& workspaces);
    void setSelectedWorkspaceId(const QString& workspaceId);
    // The user's choice: the database makes it active (and may repair it); the id it answers is published. Without
    // a database the id is published as given.
    void selectWorkspace(const QString& workspaceId);

signals:
    void workspacesChanged();
    void selectedWorkspaceIdChanged(const QString& workspaceId);

private:
    QPointer<SessionStore> m_session;
    LocalDB* m_db = nullptr;
    QList<WorkspaceRow> m_workspaces;
    QString m_selectedWorkspaceId;
};
