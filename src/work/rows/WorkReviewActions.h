#pragma once

#include "base/Result.h"
#include "work/console/WorkSeeds.h"

#include <QString>

#include <optional>

class LocalDB;

// What a review action did: nothing because the record already had the status, the change with its status message,
// nothing because another writer changed the row's status after it was read, or nothing because no row of that id
// is left.
enum class WorkReviewOutcome { AlreadyThere, Changed, Moved, NotFound };

// The console's local review actions: approve or reject a decision, mark a work item done, approve or reject a
// memory proposal. Each changes one status in the shared tables, only from the status the record shows (a stale
// record acts on nothing), and, only when a row changed, leaves a status message in the context's chat; nothing is
// sent or run anywhere. The verdict is recorded under the owner's name. Each action is one press (LocalDB::Press):
// while another program holds the write lock it changes nothing and says the database is busy.
class WorkReviewActions final
{
public:
    static constexpr const char* owner = "Remy";

    // `moduleKey` is lower case; the status messages go to `contextId` (none: no context).
    WorkReviewActions(LocalDB& db, const QString& moduleKey, const std::optional<QString>& contextId);

    Result<WorkReviewOutcome> setDecisionStatus(const WorkDecisionSeed& decision, const QString& status);
    Result<WorkReviewOutcome> markItemDone(const WorkItemSeed& item);
    Result<WorkReviewOutcome> setMemoryStatus(const WorkMemorySeed& memory, const QString& status);

    // Why the status message of the last change was not stored; empty when it was, or when the chat has no table.
    const QString& messageError() const { return m_messageError; }

    static QString decisionMessage(const QString& title, const QString& status);
    static QString itemDoneMessage(const QString& title);
    static QString memoryMessage(const QString& body, const QString& status);

private:
    // Posts the status message of a change that was made.
    Result<WorkReviewOutcome> finish(const Result<WorkStatusChange>& change, const QString& message);
    void postStatus(const QString& body);

    LocalDB& m_db;
    QString m_module;
    std::optional<QString> m_contextId;
    QString m_messageError;
};
