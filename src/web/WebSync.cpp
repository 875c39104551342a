#include "web/WebSync.h"

#include <QSettings>

WebSync::WebSync(QObject* parent)
    : QObject(parent)
    , m_selectedWorkspaceId(QSettings().value(activeWorkspaceIdKey, QStringLiteral("local")).toString())
{
}

void WebSync::selectWorkspace(const QString& workspaceId)
{
    setSelectedWorkspaceId(workspaceId);
}

void WebSync::setSelectedWorkspaceId(const QString& workspaceId)
{
    if (workspaceId == m_selectedWorkspaceId)
        return;
    m_selectedWorkspaceId = workspaceId;
    emit selectedWorkspaceIdChanged(workspaceId);
}
