#include "work/rows/WorkReviewActions.h"

#include "db/LocalDB.h"
#include "db/WorkQueries.h"

namespace {
using namespace Qt::StringLiterals;

QString verdict(const QString& status)
{
    return status == u"approved"_s ? u"Approved"_s : u"Rejected"_s;
}

// Only the stored status is lower-cased: the target comes from the console's own buttons.
bool alreadyThere(const QString& current, const QString& target)
{
    return current.toLower() == target;
}
} // namespace

WorkReviewActions::WorkReviewActions(LocalDB& db, const QString& moduleKey, const std::optional<QString>& contextId)
    : m_db(db)
    , m_module(moduleKey)
    , m_contextId(contextId)
{
}

QString WorkReviewActions::decisionMessage(const QString& title, const QString& status)
{
    return verdict(status) + u" decision locally: "_s + title + u". No external action was executed."_s;
}

QString WorkReviewActions::itemDoneMessage(const QString& title)
{
    return u"Marked work item done locally: "_s + title + u"."_s;
}

QString WorkReviewActions::memoryMessage(const QString& body, const QString& status)
{
    return verdict(status) + u" memory proposal locally: "_s + body + u"."_s;
}

Result<WorkReviewOutcome> WorkReviewActions::setDecisionStatus(const WorkDecisionSeed& decision, const QString& status)
{
    if (alreadyThere(decision.status, status))
        return WorkReviewOutcome::AlreadyThere;
    return m_db.press(u"Deciding the decision"_s, [&] {
        return finish(WorkQueries(m_db).updateWorkDecisionStatus(decision.id, decision.status, status,
                                                                 QString::fromLatin1(owner)),
                      decisionMessage(decision.title, status));
    });
}

Result<WorkReviewOutcome> WorkReviewActions::markItemDone(const WorkItemSeed& item)
{
    const QString done = u"done"_s;
    if (alreadyThere(item.status, done))
        return WorkReviewOutcome::AlreadyThere;
    return m_db.press(u"Changing the work item"_s, [&] {
        return finish(WorkQueries(m_db).updateWorkItemStatus(item.id, item.status, done), itemDoneMessage(item.title));
    });
}

Result<WorkReviewOutcome> WorkReviewActions::setMemoryStatus(const WorkMemorySeed& memory, const QString& status)
{
    if (alreadyThere(memory.status, status))
        return WorkReviewOutcome::AlreadyThere;
    return m_db.press(u"Changing the memory proposal"_s, [&] {
        return finish(
            WorkQueries(m_db).updateWorkMemoryStatus(memory.id, memory.status, status, QString::fromLatin1(owner)),
            memoryMessage(memory.body, status));
    });
}

Result<WorkReviewOutcome> WorkReviewActions::finish(const Result<WorkStatusChange>& change, const QString& message)
{
    if (!change.ok())
        return Failure { change.error() };
    switch (*change) {
    case WorkStatusChange::Moved:
        return WorkReviewOutcome::Moved;
    case WorkStatusChange::Gone:
        return WorkReviewOutcome::NotFound;
    case WorkStatusChange::Changed:
        break;
    }
    postStatus(message);
    return WorkReviewOutcome::Changed;
}

void WorkReviewActions::postStatus(const QString& body)
{
    // The verdict is recorded; a chat without its table only misses the note, a refused note is told.
    const Result<WorkMessageRecord> posted
        = WorkQueries(m_db).insertWorkMessage(m_module, m_contextId, u"Pavonet"_s, u"system"_s, u"status"_s, body);
    m_messageError = posted.ok() || !m_db.tableExists(u"work_message"_s) ? QString() : posted.error();
}
