#include "web/WebSync.h"

#include "db/LocalDB.h"
#include "web/SessionStore.h"

#include <QSettings>

WebSync::WebSync(QObject* parent)
    : QObject(parent)
    , m_selectedWorkspaceId(QSettings().value(LocalDB::activeWorkspaceIdKey, QStringLiteral("local")).toString())
{
}

void WebSync::setWorkspaces(const QList<WorkspaceRow>& workspaces)
{
    if (workspaces == m_workspaces)
        return;
    m_workspaces = workspaces;
    emit workspacesChanged();
}

void WebSync::selectWorkspace(const QString& workspaceId)
{
    setSelectedWorkspaceId(m_db ? m_db->selectWorkspace(workspaceId, std::nullopt) : workspaceId);
}

void WebSync::setSelectedWorkspaceId(const QString& workspaceId)
{
    if (workspaceId == m_selectedWorkspaceId)
        return;
    m_selectedWorkspaceId = workspaceId;
    emit selectedWorkspaceIdChanged(workspaceId);
}
