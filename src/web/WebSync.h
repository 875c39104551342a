#pragma once

#include "db/WorkspaceRow.h"

#include <QList>
#include <QObject>

// The workspace directory and the active workspace.
class WebSync final : public QObject
{
    Q_OBJECT

public:
    explicit WebSync(QObject* parent = nullptr);

    const QList<WorkspaceRow>& workspaces() const { return m_workspaces; }
    QString selectedWorkspaceId() const { return m_selectedWorkspaceId; }

    void setWorkspaces(const QList<WorkspaceRow>& workspaces);
    void selectWorkspace(const QString& workspaceId);

signals:
    void workspacesChanged();
    void selectedWorkspaceIdChanged(const QString& workspaceId);

private:
    void setSelectedWorkspaceId(const QString& workspaceId);

    QList<WorkspaceRow> m_workspaces;
    QString m_selectedWorkspaceId;
};
