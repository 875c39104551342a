#pragma once

#include <QString>

// One web workspace known locally (a row of sync_workspace).
struct WorkspaceRow
{
    QString workspaceId;
    QString workspaceName;
    QString workspaceSlug;
    QString orgId;
    QString orgName;
    QString orgSlug;
    bool isDefault = false;

    const QString& id() const { return workspaceId; }

    // "Org · Workspace", or the workspace name alone when the organisation has no name.
    QString displayName() const
    {
        return orgName.isEmpty() ? workspaceName : orgName + QStringLiteral(" \u00B7 ") + workspaceName;
    }

    bool operator==(const WorkspaceRow&) const = default;
};
