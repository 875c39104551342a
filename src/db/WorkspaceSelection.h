#pragma once

#include "base/Result.h"

#include <QList>
#include <QString>

#include <optional>

class LocalDB;
struct WorkspaceRow;

// The active workspace of one connection: which workspace scopes nearly every operation, the directory of the web
// workspaces known locally, the user's choice and its repair. The application's connection keeps the selection
// (the selection row, the preference, the move of rows still marked 'local', the notification of a change); a
// worker's connection only reads it. The answer is cached while the file is unchanged. The connection owns it.
class WorkspaceSelection final
{
public:
    // `keepsSelection`: the application's connection, which persists, repairs and notifies.
    WorkspaceSelection(LocalDB& db, bool keepsSelection);

    // Never empty, trimmed. With repair, a selection without conversations moves to the workspace that has the most,
    // leaving a one-time notice. A worker's connection gives the same answer without writing anything.
    QString activeWorkspaceId(bool repairIfNeeded);
    // The notice of a repaired choice, once: it is removed as it is read.
    static std::optional<QString> consumeWorkspaceSelectionNotice();

    // By organisation name, the default first, then by workspace name.
    QList<WorkspaceRow> fetchWorkspaceRows() const;
    // Stores the directory in one transaction and makes the current, the preferred, the default or the first of its
    // workspaces active (moving rows still marked 'local' into it). Gives the active workspace id.
    QString storeWorkspaceRows(const QList<WorkspaceRow>& rows, const std::optional<QString>& preferredWorkspaceId);
    // The two halves of storeWorkspaceRows: the rows alone in one transaction (false when rolled back; any connection
    // may write them), then the choice of the active workspace among them (the application's connection only).
    bool storeDirectoryRows(const QList<WorkspaceRow>& rows);
    QString chooseWorkspaceFrom(const QList<WorkspaceRow>& rows, const std::optional<QString>& preferredWorkspaceId);
    // Blank means "local"; the same move of 'local' rows. Gives the active id, which the repair may still move. A
    // press of the user's: it waits for another program's write lock at most LocalDB::pressLockWaitMs, and keeps the
    // workspace as it was when it could not write, failing with the reason.
    Result<QString> selectWorkspace(const QString& workspaceId, const std::optional<QString>& orgId);

private:
    struct WorkspaceChoice
    {
        QString workspaceId;
        std::optional<QString> orgId;
        QString name;
    };

    // Writes the selection row and the preference and, when the id changed or rows moved into the workspace, posts
    // "qorv.activeWorkspaceChanged" (queued). All in one transaction with the move of legacy rows; false, with
    // nothing changed, on any failure.
    bool persistActiveWorkspace(const QString& workspaceId, std::optional<QString> orgId, bool migrateLegacyRows);
    // Must run inside an open transaction; false as soon as a statement fails.
    bool migrateLegacyLocalRowsInOpenTransaction(const QString& workspaceId);
    std::optional<WorkspaceChoice> workspaceWithDataWhenSelectedIsEmpty(const QString& selected);
    bool workspaceHasLiveConversations(const QString& workspaceId);
    std::optional<WorkspaceChoice> busiestOtherWorkspace(const QString& selected) const;

    // Another connection's commit moves the data version; a write of this connection moves its change count.
    struct FileState
    {
        qint64 dataVersion = 0;
        qint64 ownChanges = 0;
        bool operator==(const FileState&) const = default;
    };
    std::optional<FileState> fileState() const;

    struct WorkspaceCache
    {
        FileState state;
        QString candidate; // the answer without repair
        std::optional<QString> repaired; // the answer with repair, once asked for
    };

    LocalDB& m_db;
    bool m_keepsSelection;
    std::optional<WorkspaceCache> m_workspaceCache;
    // The id this object last posted or handed out; a notification goes out only when the active id differs.
    std::optional<QString> m_lastWorkspaceId;
};
