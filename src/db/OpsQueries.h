#pragma once

#include "base/Result.h"
#include "db/OpsRows.h"

#include <QList>
#include <QString>

#include <optional>

class LocalDB;

// The ops relay's projects, tabs, updates, asks and orders, over the application's connection. Built where used;
// holds nothing but the connection.
class OpsQueries final
{
public:
    explicit OpsQueries(LocalDB& db)
        : m_db(db)
    {
    }

    // ---- Projects, tabs and updates -------------------------------------------------------------------------------

    // Every project with its tabs by liveness, open asks and newest update: lowest priority number (none counts as
    // 3) first, then the most recently updated. Empty when any relay table is missing.
    QList<OpsProjectRow> fetchOpsProjects();
    // The tabs of one project, or of every project when none is given, newest first; liveness as of the read.
    QList<OpsTabRow> fetchOpsTabs(const std::optional<QString>& projectId);
    // The newest updates of one project, or of all, at most `limit`; updates of a missing project are left out.
    QList<OpsUpdateRow> fetchOpsUpdates(const std::optional<QString>& projectId, int limit);
    // Edits the project with that id, else the one with that slug, else creates it ("pj:" + UUID unless an id is
    // given). Gives the project's id; fails for a blank slug or name, a missing table or a refused write. Writes no
    // file: whoever commits the write then calls writeOpsProjectMirror, so a save that fails or is rolled back
    // leaves PROJECT.md, and the folders, as they were.
    Result<QString> upsertOpsProject(const std::optional<QString>& id, const QString& slug, const QString& name,
                                     const QString& goal, const QString& status, int priority, const QString& category,
                                     const QString& controlDir, const QString& repoPath, const QString& execHost);
    // Rewrites PROJECT.md in the control folder of the project stored with that id, keeping the log section; nothing
    // for a project that is not stored. A control folder is only derived from a slug that names one folder. A file
    // that cannot be written is logged: the row is the record, the file its mirror.
    void writeOpsProjectMirror(const QString& projectId);
    // The id of the project with that slug (trimmed); none for a blank slug or when no project has it.
    std::optional<QString> resolveOpsProjectId(const std::optional<QString>& slug);

    // ---- Asks and orders ------------------------------------------------------------------------------------------

    // Open asks first, by urgency ("high", "normal", the rest), newest first; answered ones only when asked for.
    QList<OpsAskRow> fetchOpsAsks(const std::optional<QString>& projectId, bool includeAnswered, int limit);
    // The asks, open and answered, of the project of that slug (joined by the project's id) and those of no project,
    // in the order above: the rows countOpsAsksOfProject counts.
    QList<OpsAskRow> fetchOpsAsksOfProject(const QString& projectSlug, int limit);
    // How many asks are open, whatever a list's limit: whose status is "open", exactly or in any letter case.
    int countOpenOpsAsks(Qt::CaseSensitivity statusCase = Qt::CaseSensitive);
    // The asks of the project of that slug (joined by the project's id) and those of no project, answered or not.
    OpsAskCounts countOpsAsksOfProject(const QString& projectSlug);
    // An open ask about the project given by id, else by slug (none when neither names one); the stored row. Fails
    // for a blank question, a missing table or a refused insert.
    Result<OpsAskRow> createOpsAsk(const std::optional<QString>& projectId, const std::optional<QString>& tabId,
                                   const QString& projectSlug, const QString& question, const QString& urgency);
    // Answers the ask (an earlier answer is replaced); the stored row. Fails for a blank answer, an ask that is no
    // longer stored, a missing table or a refused update.
    Result<OpsAskRow> answerOpsAsk(const QString& askId, const QString& answer, const QString& answeredBy);
    // Queues a pending order for a tab; the order's id. Fails for a blank body, a missing table or a refused insert.
    Result<QString> createOpsOrder(const std::optional<QString>& projectId, const std::optional<QString>& targetTabId,
                                   const QString& body, const std::optional<QString>& fromTabId);

private:
    struct OpsTabLiveness
    {
        std::optional<qint64> staleSec;
        bool isLive = false;
    };

    // Live while the heartbeat is at most 2 x max(interval, 30) seconds old; a heartbeat in the future is live.
    OpsTabLiveness opsTabLiveness(const QString& heartbeat, int intervalSec) const;
    // Brings the project forward in lists ordered by their last change; its result does not matter.
    void touchOpsProject(const QString& projectId, const QString& at);
    std::optional<OpsAskRow> fetchOpsAsk(const QString& id);

    LocalDB& m_db;
};
