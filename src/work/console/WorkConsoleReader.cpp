#include "work/console/WorkConsoleReader.h"

#include "db/LocalDB.h"
#include "db/OpsQueries.h"
#include "db/WorkQueries.h"
#include "work/console/WorkConsoleRules.h"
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

WorkConsoleSnapshot WorkConsoleReader::read(LocalDB& db, const WorkConsoleConfig& config,
                                            const QString& selectedContextId)
{
    const QString key = config.moduleKey();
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
    // Each item tab's lists are chosen by kind, and a board's by lane too, in the query: the context's newest items
    // of other kinds or statuses would fill a limit applied first and leave a lane saying "No ... yet".
    QList<WorkItemTest> cutTests;
    for (const WorkConsoleTab tab : WorkConsoleRules::visibleTabs(config, selected)) {
        const std::optional<WorkItemTest> kinds = WorkDisplayLists::tabKinds(tab);
        if (!kinds)
            continue;
        WorkTabItems items { tab, WorkDisplayLists::tabLanes(config, selected, tab), {} };
        QList<WorkItemTest> tests;
        if (items.lanes.isEmpty())
            tests << *kinds;
        for (const QString& lane : std::as_const(items.lanes)) {
            WorkItemTest test = WorkSurfaceRules::laneTest(lane);
            test.kindWords = kinds->kindWords;
            test.withoutKindWords = kinds->withoutKindWords;
            tests << test;
        }
        for (const WorkItemTest& test : std::as_const(tests)) {
            WorkItemList list;
            list.items
                = mapped(work.fetchWorkItemQueue(key, filter, WorkDisplayLists::closedStatuses(), listLimit, test),
                         WorkSeeds::item);
            list.total = int(list.items.size());
            if (list.items.size() >= listLimit)
                cutTests << test;
            items.lists << list;
        }
        snapshot.tabItems << items;
    }

    // Counting reads every row of the context: a list shorter than its limit already is its own count (the figures
    // never show fewer than the lists hold). A tab's list cut at the limit means the list of every item was too, and
    // its items are counted in the same walk.
    const bool cut = snapshot.items.size() >= listLimit || snapshot.agents.size() >= listLimit
        || snapshot.evidence.size() >= listLimit || snapshot.decisions.size() >= listLimit
        || snapshot.chat.size() >= chatLimit;
    if (cut) {
        snapshot.counts = work.countWorkLists(key, filter, WorkDisplayLists::closedStatuses(),
                                              WorkSurfaceRules::highRisks(), cutTests);
        qsizetype next = 0;
        for (WorkTabItems& items : snapshot.tabItems) {
            for (WorkItemList& list : items.lists) {
                if (list.items.size() >= listLimit)
                    list.total = std::max(snapshot.counts.testedItems.value(next++), int(list.items.size()));
            }
        }
    }

    // Asks are not kept per module: those of the context's project and those of no project are shown, chosen in the
    // query, so that other projects' asks never fill the limit.
    const QString askProject = askKey(selected, key);
    snapshot.asks = OpsQueries(db).fetchOpsAsksOfProject(askProject, askLimit);
    if (snapshot.asks.size() >= askLimit)
        snapshot.askCounts = OpsQueries(db).countOpsAsksOfProject(askProject);
    return snapshot;
}
