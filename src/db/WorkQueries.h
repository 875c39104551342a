#pragma once

#include "base/Result.h"
#include "db/DbValue.h"
#include "db/WorkRows.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class LocalDB;

// The work tables that agents and the work screens share (contexts, items, agents, evidence, decisions, sessions,
// memory and chat messages) and the sync health rows, over the application's connection. Built where used; holds
// nothing but the connection.
class WorkQueries final
{
public:
    explicit WorkQueries(LocalDB& db)
        : m_db(db)
    {
    }

    // ---- Readers --------------------------------------------------------------------------------------------------

    // Readers of the work tables; a missing table gives an empty list. The module is compared in lower case and,
    // when given, the context must match. Where a reader or a count takes `search`, the text of a search field
    // trimmed and lower-cased (empty: every row), only the rows that hold it in one of the fields a search looks
    // through are read or counted (SqlTextTest): an agent's name, tool, role, status and current task; evidence's
    // title, kind, source, uri and summary; an item's title, kind, status, priority, owner and summary.
    QList<WorkContextRow> fetchWorkContexts(const QString& module, int limit);
    QList<WorkItemRecord> fetchWorkItems(const QString& module, const std::optional<QString>& contextId, int limit);
    QList<WorkAgentRecord> fetchWorkAgents(const QString& module, const std::optional<QString>& contextId, int limit,
                                           const QString& search = {});
    QList<WorkEvidenceRecord> fetchWorkEvidence(const QString& module, const std::optional<QString>& contextId,
                                                int limit, const QString& search = {});
    QList<WorkSessionRecord> fetchWorkSessions(const QString& module, const std::optional<QString>& contextId,
                                               int limit);
    // Riskiest first ("money", "credential", "external", "high", the rest), then the most recently updated.
    QList<WorkDecisionRecord> fetchWorkDecisions(const QString& module, const std::optional<QString>& contextId,
                                                 int limit);
    // The lists of a queue that the user works through, in the order of the readers above and at most `limit` rows of
    // every status, where a row still waiting is never left out for a settled one: decisions whose status, in lower
    // case, is "proposed", and work items whose status, in lower case, is none of `closedStatuses`, come before the
    // others in what is kept, whatever their rank.
    QList<WorkDecisionRecord> fetchWorkDecisionQueue(const QString& module, const std::optional<QString>& contextId,
                                                     int limit);
    // Only the items that pass `test`, when given, are listed.
    QList<WorkItemRecord> fetchWorkItemQueue(const QString& module, const std::optional<QString>& contextId,
                                             const QStringList& closedStatuses, int limit,
                                             const WorkItemTest& test = {});
    // The rows the counts below count, in the order of the readers above, at most `limit`: decisions whose status is
    // exactly `status`, and work items whose status, in lower case, is none of `excludedStatuses` (and that hold
    // `search` in the fields above joined by blanks, so that it may span two of them).
    QList<WorkDecisionRecord> fetchWorkDecisionsOfStatus(const QString& module, const QString& status, int limit);
    QList<WorkItemRecord> fetchWorkItemsExcept(const QString& module, const QStringList& excludedStatuses, int limit,
                                               const QString& search = {});
    // How many rows there are, whatever a list's limit: decisions whose status is exactly `status`, work items whose
    // status, in lower case, is none of `excludedStatuses`, and the module's contexts. A missing table counts 0.
    int countWorkDecisions(const QString& module, const QString& status);
    int countWorkItemsExcept(const QString& module, const QStringList& excludedStatuses, const QString& search = {});
    // The same items by context: (context id, empty for none; how many), in no order.
    QList<std::pair<QString, int>> countWorkItemsByContextExcept(const QString& module,
                                                                 const QStringList& excludedStatuses,
                                                                 const QString& search = {});
    int countWorkContexts(const QString& module);
    // The module's contexts by kind, or by status where the kind is empty: (that text, how many), in no order.
    QList<std::pair<QString, int>> countWorkContextsByKind(const QString& module);
    // Whether a word search of items looks through their owner as well (see below).
    enum class ItemOwner { Searched, NotSearched };
    // The module's rows that hold one of `words` (lower-case words, found in text of any letter case: SqlWordTest),
    // in the order of the readers above, at most `limit`; none without words. Contexts are searched in kind, slug,
    // title, subtitle and reference; items in kind, title, summary and, unless told not to, owner; decisions in
    // title, proposal, rationale and risk; evidence in kind, title, source, uri and summary. Each reads every row of
    // its table once, in the table's own order: walking the module's index would look each row up on its own,
    // several times slower when the module holds most rows.
    QList<WorkContextRow> fetchWorkContextsWithWords(const QString& module, const QStringList& words, int limit);
    QList<WorkItemRecord> fetchWorkItemsWithWords(const QString& module, const QStringList& words, int limit,
                                                  ItemOwner owner = ItemOwner::Searched, const QString& search = {});
    QList<WorkDecisionRecord> fetchWorkDecisionsWithWords(const QString& module, const QStringList& words, int limit);
    QList<WorkEvidenceRecord> fetchWorkEvidenceWithWords(const QString& module, const QStringList& words, int limit);
    // How many rows the same searches find, whatever the lists' limits; 0 for a missing table. Items also alone: (how
    // many, how many of them not exactly "done").
    std::pair<int, int> countWorkItemsWithWords(const QString& module, const QStringList& words, ItemOwner owner,
                                                const QString& search = {});
    WorkWordCounts countWorkWithWords(const QString& module, const QStringList& words);
    // How many rows the readers above would give without a limit, for the module and the context (every context's
    // when none is given). Statuses and risks are compared in lower case with `closedStatuses` and `highRisks`, given
    // in lower case. The items that pass each of `itemTests` are counted as well. A missing table counts 0.
    WorkListCounts countWorkLists(const QString& module, const std::optional<QString>& contextId,
                                  const QStringList& closedStatuses, const QStringList& highRisks,
                                  const QList<WorkItemTest>& itemTests = {});
    // Memory entries whose status is exactly `status` (with `among` false: any other), in fetchWorkMemory's order.
    QList<WorkMemoryRecord> fetchWorkMemoryOfStatus(const QString& module, const std::optional<QString>& contextId,
                                                    const QString& status, bool among, int limit);
    // How many agents the module has (of the context, when given), and how many of them are exactly "live" or
    // "running"; how much evidence. 0 for a missing table.
    std::pair<int, int> countWorkAgents(const QString& module, const std::optional<QString>& contextId,
                                        const QString& search = {});
    int countWorkEvidence(const QString& module, const std::optional<QString>& contextId, const QString& search = {});
    // "proposed" first, then "approved", then the rest, each most recently updated first.
    QList<WorkMemoryRecord> fetchWorkMemory(const QString& module, const std::optional<QString>& contextId, int limit);
    // The newest `limit` chat messages, shown oldest first.
    QList<WorkMessageRecord> fetchWorkMessages(const QString& module, const std::optional<QString>& contextId,
                                               int limit);
    // Agents of every module, live ones first.
    QList<WorkAgentRecord> fetchRosterAgents(int limit);
    // Decisions still "proposed", riskiest first.
    QList<WorkDecisionRecord> fetchPendingWorkDecisions(int limit);
    QList<SyncHealthRow> fetchSyncHealthRows();
    // The id of the module's most recently updated context; none when it has none or the table is missing.
    std::optional<QString> latestWorkContextId(const QString& module);
    // The module's context that holds `slug` (compared as stored: lower case); none when none does or the table is
    // missing. Its counts are not read.
    std::optional<WorkContextRow> fetchWorkContextBySlug(const QString& module, const QString& slug);
    // A project's context of `module`: the one that carries the project's id as its external reference (of several,
    // the one of `slug`, else the newest), else the one of `slug` that carries no reference at all (made elsewhere for
    // the project). Never one that another project's id claims, whatever the slugs, so a project keeps its work
    // through renames and a new project under an old slug starts empty. Its counts are not read.
    std::optional<WorkContextRow> findProjectContext(const QString& module, const QString& projectId,
                                                     const QString& slug);
    // The id of the project's context, or the id syncProjectContext gives it when it writes it first.
    QString projectContextId(const QString& module, const QString& projectId, const QString& slug);

    // ---- Writers --------------------------------------------------------------------------------------------------

    // Stamps the context's last change; nothing when no context is given or the table is missing.
    Result<void> touchWorkContext(const std::optional<QString>& contextId, const QString& at);
    // Appends a "posted" chat message with a trimmed body; the stored record. Fails for a blank body, a missing table
    // or a refused insert. The context is not touched.
    Result<WorkMessageRecord> insertWorkMessage(const QString& module, const std::optional<QString>& contextId,
                                                const QString& speaker, const QString& role, const QString& kind,
                                                const QString& body);
    // Adds the item, stamps its context and gives the new item's id. A missing table fails like the insert.
    Result<QString> insertWorkItem(const NewWorkItem& item);
    // Adds the evidence, stamps its context and gives the new row's id. A missing table fails like the insert.
    Result<QString> insertWorkEvidence(const NewWorkEvidence& evidence);
    // Adds the entry as "proposed", stamps its context and gives the new row's id. A missing table fails like the
    // insert.
    Result<QString> insertWorkMemory(const NewWorkMemory& memory);
    // The status changes are a compare-and-set on the status the caller saw (`shownStatus`, as stored): a row that
    // another writer moved meanwhile is left alone and reported as Moved, so a stale row never acts twice or
    // overturns a verdict. Each stores the trimmed status and stamps the owning context. A missing table, a blank
    // status or a refused write is a failure; a blank or unknown id is Gone.
    Result<WorkStatusChange> updateWorkItemStatus(const QString& id, const QString& shownStatus, const QString& status);
    // The entry counts as verified now exactly while its status is "approved".
    Result<WorkStatusChange> updateWorkMemoryStatus(const QString& id, const QString& shownStatus,
                                                    const QString& status, const QString& owner);
    // Records who decided; nothing is sent or applied from here.
    Result<WorkStatusChange> updateWorkDecisionStatus(const QString& id, const QString& shownStatus,
                                                      const QString& status, const QString& decidedBy);
    // Records a "ready" session prepared for an agent (not started: no pid, no folder); gives its new "sess:swift:"
    // id. Fails when the table is missing or the write failed.
    Result<QString> insertReadyWorkSession(const NewWorkSession& session);
    // Registers the agent, or refreshes the row of the same module, context (none is one value), name and tool,
    // which keeps its id and creation time. Gives the row's id; fails when the table is missing or the write failed.
    Result<QString> upsertWorkAgent(const WorkAgentRegistration& agent);
    // Saves the context of the draft's module and slug ("active", its id "ctx:<module>:<slug>" when new, both
    // lower-cased), or updates the one there, which keeps its id and creation time. Gives the stored row's id; fails
    // when the table is missing or the write failed.
    Result<QString> upsertWorkContext(const WorkContextDraft& context, const QString& at);
    // Keeps the project's context (findProjectContext, with the draft's external reference as the project's id) in step
    // with the project. A missing one is inserted ("ctx:<module>:<slug>", or "ctx:<module>:<project id>" when that id
    // is taken; under the project's id as slug when another context holds the slug; owner and metadata "{}"). A found
    // one gets kind, title, subtitle, status, external reference and the slug (unless another context holds it), and
    // only when one of them differs, so owner and metadata that others wrote stay and the last change does not move
    // while nothing changed. Gives the context's id; fails when the table is missing or the write failed.
    Result<QString> syncProjectContext(const WorkContextDraft& context, const QString& status, const QString& at);
    // Adds a new "active" context of the draft's module and slug ("ctx:<module>:<slug>", both lower-cased) and gives
    // its id. A context already there is left as it is: the insert fails, like a missing table or a refused write.
    Result<QString> insertWorkContext(const WorkContextDraft& context, const QString& at);
    // Stores the decision as "proposed" with a new "dec:swift:" id and gives the id; fails when the table is missing or
    // the write failed.
    Result<QString> insertWorkDecision(const WorkDecisionProposal& decision, const QString& at);

private:
    enum class SameSlug { Update, Fail };
    // The insert of both: a context already there under the module and slug is updated, or makes the insert fail.
    Result<QString> saveWorkContext(const WorkContextDraft& context, const QString& at, SameSlug sameSlug);
    // The compare-and-set of one status row of `table`; `assignments` sets the columns besides status and
    // updated_at, with `values` bound before the status.
    Result<WorkStatusChange> changeStatus(const QString& table, const QString& action, const QString& id,
                                          const QString& shownStatus, const QString& status, const QString& assignments,
                                          const QList<DbValue>& values);
    // The id a project's new context is given: "ctx:<module>:<slug>" while no row has it.
    QString newProjectContextId(const QString& module, const QString& projectId, const QString& slug);

    LocalDB& m_db;
};
