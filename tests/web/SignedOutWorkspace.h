#pragma once

#include "doubles/WorkspaceServer.h"
#include "web/SessionStore.h"

#include <QFile>
#include <QSettings>

#include <memory>

// The start of a web test: no saved preferences, no session token file, and the workspace server double running on
// loopback as the application's API base.
namespace SignedOutWorkspace {

// The running server, or none when it did not come up.
inline std::unique_ptr<WorkspaceServer> start()
{
    QSettings().clear();
    QFile::remove(SessionStore::tokenFilePath());
    auto server = std::make_unique<WorkspaceServer>();
    if (!server->start())
        return nullptr;
    server->useAsBase();
    return server;
}

} // namespace SignedOutWorkspace
