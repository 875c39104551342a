#include "work/console/WorkConsoleReader.h"

#include "db/LocalDB.h"
#include "db/OpsQueries.h"
#include "db/WorkQueries.h"
#include "work/console/WorkDisplayLists.h"
#include "work/surfaces/WorkSurfaceRules.h"

namespace {
using namespace Qt::StringLiterals;

template<class Row, class Map> auto mapped(const QList<Row>& rows, Map map)
{
    QList<std::invoke_result_t<Map, const Row&>> seeds;
    seeds.reserve(rows.size());
    for (const Row& row : rows)
        seeds.append(map(row));
    return seeds;
}
} // namespace

std::optional<WorkContextRow> WorkConsoleReader::selectedPersistentContext(const QList<WorkContextRow>& contexts,
                                                                           const QString& selectedContextId)
{
    if (contexts.isEmpty())
        return std::nullopt;
    for (const WorkContextRow& context : contexts) {
        if (context.id == selectedContextId)
            return context;
    }
    return contexts.first();
}

QString WorkConsoleReader::askKey(const std::optional<WorkContextRow>& context, const QString& moduleKey)
{
    return context ? context->slug : u"empty-"_s + moduleKey;
}

WorkConsoleSnapshot WorkConsoleReader::read(LocalDB& db, const QString& module, const QString& selectedContextId)
{
    const QString key = module.toLower();
    WorkQueries work(db);
    WorkConsoleSnapshot snapshot;
    snapshot.contexts = work.fetchWorkContexts(key, contextLimit);
    snapshot.contextTotal = work.countWorkContexts(key);
    // Kinds that differ only in letter case make one group.
    for (const auto& [kind, count] : work.countWorkContextsByKind(key))
        snapshot.contextGroupTotals[WorkSeeds::contextGroup(kind)] += count;
    const std::optional<WorkContextRow> selected = selectedPersistentContext(snapshot.contexts, selectedContextId);
    if (selected)
        snapshot.contextFilter = selected->id;
    const std::optional<QString>& filter = snapshot.contextFilter;
    snapshot.sessions = mapped(work.fetchWorkSessions(key, filter, listLimit), WorkSeeds::session);
    snapshot.agents = mapped(work.fetchWorkAgents(key, filter, listLimit), WorkSeeds::agent);
    // Items and decisions of every status, but those still waiting first in what the limit keeps: a queue of settled
    // rows never hides the ones the counts and buttons are for.
    snapshot.items
        = mapped(work.fetchWorkItemQueue(key, filter, WorkDisplayLists::closedStatuses(), listLimit), WorkSeeds::item);
    snapshot.evidence = mapped(work.fetchWorkEvidence(key, filter, listLimit), WorkSeeds::evidence);
    snapshot.decisions = mapped(work.fetchWorkDecisionQueue(key, filter, listLimit), WorkSeeds::decision);
    snapshot.memory = mapped(work.fetchWorkMemory(key, filter, listLimit), WorkSeeds::memory);
    snapshot.chat = mapped(work.fetchWorkMessages(key, filter, chatLimit), WorkSeeds::chat);
    // Counting reads every row of the context: a list shorter than its limit already is its own count (the figures
    // never show fewer than the lists hold).
    const bool cut = snapshot.items.size() >= listLimit || snapshot.agents.size() >= listLimit
        || snapshot.evidence.size() >= listLimit || snapshot.decisions.size() >= listLimit
        || snapshot.chat.size() >= chatLimit;
    if (cut)
        snapshot.counts
            = work.countWorkLists(key, filter, WorkDisplayLists::closedStatuses(), WorkSurfaceRules::highRisks());

    // Asks are not kept per module: those of the context's project and those of no project are shown, chosen in the
    // query, so that other projects' asks never fill the limit.
    const QString askProject = askKey(selected, key);
    snapshot.asks = OpsQueries(db).fetchOpsAsksOfProject(askProject, askLimit);
    if (snapshot.asks.size() >= askLimit)
        snapshot.askCounts = OpsQueries(db).countOpsAsksOfProject(askProject);
    return snapshot;
}
