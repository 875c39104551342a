#include "work/console/WorkDisplayLists.h"

#include "base/OutsideText.h"
#include "work/console/WorkConsoleRules.h"

#include <algorithm>

namespace {
using namespace Qt::StringLiterals;

const QString dot = u" \u00B7 "_s;
} // namespace

WorkContextSeed WorkDisplayLists::emptyContext(const WorkConsoleConfig& config)
{
    return { u"empty-"_s + config.moduleKey(),
             u"Empty"_s,
             u"No "_s + config.contextTitle.toLower() + u" yet"_s,
             u"They appear when created via work_context."_s,
             u"0 open"_s,
             u"empty"_s };
}

QList<WorkContextSeed> WorkDisplayLists::displayContexts(const WorkConsoleConfig& config,
                                                         const WorkConsoleSnapshot& snapshot)
{
    if (snapshot.contexts.isEmpty())
        return { emptyContext(config) };
    QList<WorkContextSeed> seeds;
    seeds.reserve(snapshot.contexts.size());
    for (const WorkContextRow& row : snapshot.contexts)
        seeds.append(WorkSeeds::context(row));
    return seeds;
}

QString WorkDisplayLists::displayContextCount(const WorkConsoleSnapshot& snapshot)
{
    // The rail lists the newest contexts only; the count is of them all.
    return QString::number(std::max<qsizetype>(snapshot.contextTotal, snapshot.contexts.size())) + u" active"_s;
}

int WorkDisplayLists::contextGroupCount(const WorkConsoleSnapshot& snapshot, const QString& group, qsizetype shown)
{
    return int(std::max<qsizetype>(snapshot.contextGroupTotals.value(group), shown));
}

WorkContextSeed WorkDisplayLists::selectedContext(const WorkConsoleConfig& config, const WorkConsoleSnapshot& snapshot,
                                                  const QString& selectedContextId)
{
    for (const WorkContextRow& row : snapshot.contexts) {
        if (row.id == selectedContextId)
            return WorkSeeds::context(row);
    }
    return snapshot.contexts.isEmpty() ? emptyContext(config) : WorkSeeds::context(snapshot.contexts.first());
}

QList<std::pair<QString, QList<WorkContextSeed>>>
WorkDisplayLists::groupedContexts(const QList<WorkContextSeed>& contexts)
{
    QList<std::pair<QString, QList<WorkContextSeed>>> groups;
    for (const WorkContextSeed& context : contexts) {
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const auto& entry) { return entry.first == context.group; });
        if (group == groups.end())
            groups.append({ context.group, { context } });
        else
            group->second.append(context);
    }
    return groups;
}

std::optional<WorkItemTest> WorkDisplayLists::tabKinds(WorkConsoleTab tab)
{
    const QStringList tickets { u"ticket"_s, u"bug"_s, u"support"_s, u"repro"_s };
    switch (tab) {
    case WorkConsoleTab::Tickets:
        return WorkItemTest { .kindWords = tickets };
    case WorkConsoleTab::Processes:
    case WorkConsoleTab::Finance:
        return WorkItemTest { .kindWords = tickets, .withoutKindWords = true };
    case WorkConsoleTab::Hiring:
        return WorkItemTest { .kindWords = { u"hiring"_s, u"screen"_s } };
    case WorkConsoleTab::Handoffs:
        return WorkItemTest { .kindWords = { u"handoff"_s } };
    default:
        return std::nullopt;
    }
}

QStringList WorkDisplayLists::tabLanes(const WorkConsoleConfig& config, const std::optional<WorkContextRow>& selected,
                                       WorkConsoleTab tab)
{
    if (tab == WorkConsoleTab::Tickets)
        return { u"Open"_s, u"Repro"_s, u"Waiting"_s, u"Done"_s };
    if (tab == WorkConsoleTab::Processes || tab == WorkConsoleTab::Hiring)
        return WorkConsoleRules::processBoardLanes(config, selected);
    return {};
}

const WorkTabItems* WorkDisplayLists::tabItems(const WorkConsoleSnapshot& snapshot, WorkConsoleTab tab)
{
    for (const WorkTabItems& items : snapshot.tabItems) {
        if (items.tab == tab)
            return &items;
    }
    return nullptr;
}

const QStringList& WorkDisplayLists::closedStatuses()
{
    static const QStringList closed { u"done"_s, u"closed"_s, u"rejected"_s };
    return closed;
}

WorkQueueTotals WorkDisplayLists::queueTotals(const WorkConsoleSnapshot& snapshot)
{
    const WorkQueueTotals loaded = WorkSurfaceRules::queueTotals(snapshot.items, snapshot.asks, snapshot.decisions);
    const WorkListCounts& counts = snapshot.counts;
    return { std::max(counts.items, loaded.items), std::max(snapshot.askCounts.asks, loaded.asks),
             std::max(snapshot.askCounts.open, loaded.openAsks), std::max(counts.decisions, loaded.decisions),
             std::max(counts.highRiskDecisions, loaded.highRiskDecisions) };
}

QList<WorkMetricSeed> WorkDisplayLists::dashboardMetrics(const WorkConsoleSnapshot& snapshot)
{
    // The lists stop at their limits; the figures are counted in the database. A loaded list is never counted short
    // (a row written between the list's read and the count's).
    const auto openWork = std::count_if(snapshot.items.cbegin(), snapshot.items.cend(), [](const WorkItemSeed& item) {
        return !closedStatuses().contains(item.status.toLower());
    });
    const auto proposed = std::count_if(snapshot.decisions.cbegin(), snapshot.decisions.cend(),
                                        [](const WorkDecisionSeed& d) { return d.status.toLower() == u"proposed"_s; });
    const WorkListCounts& counts = snapshot.counts;
    const auto metric = [](const QString& label, qsizetype value, const QString& sub, const QString& icon) {
        // The label identifies the card, so a new read updates the same card.
        return WorkMetricSeed { label, label, QString::number(value), sub, icon };
    };
    const qsizetype approvals = std::max<qsizetype>(counts.proposedDecisions, proposed);
    return {
        metric(u"Contexts"_s, std::max<qsizetype>(snapshot.contextTotal, snapshot.contexts.size()),
               u"from work_context"_s, u"square.stack.3d.up"_s),
        metric(u"Open work"_s, std::max<qsizetype>(counts.openItems, openWork), u"from work_item"_s, u"checklist"_s),
        metric(u"Agents"_s, std::max<qsizetype>(counts.agents, snapshot.agents.size()), u"from work_agent"_s, u"cpu"_s),
        metric(u"Evidence"_s, std::max<qsizetype>(counts.evidence, snapshot.evidence.size()),
               approvals >= 1 ? QString::number(approvals) + u" approvals"_s : u"from work_evidence"_s,
               u"doc.viewfinder"_s),
    };
}

QList<OpsTimelineEvent> WorkDisplayLists::opsTimeline(const WorkConsoleConfig& config,
                                                      const WorkConsoleSnapshot& snapshot)
{
    QList<OpsTimelineEvent> events;
    if (!config.isOps())
        return events;
    for (const WorkDecisionSeed& decision : snapshot.decisions) {
        if (events.size() == timelineLimit)
            return events;
        events.append({ u"decision:"_s + decision.id, u"decision"_s, decision.title,
                        decision.risk + u" - "_s + decision.status });
    }
    for (const WorkEvidenceSeed& evidence : snapshot.evidence) {
        if (events.size() == timelineLimit)
            return events;
        events.append({ u"evidence:"_s + evidence.id, u"evidence"_s, evidence.title,
                        evidence.source.isEmpty() ? evidence.kind : evidence.source });
    }
    for (const WorkChatSeed& message : snapshot.chat) {
        if (events.size() == timelineLimit)
            return events;
        events.append({ u"message:"_s + message.id, u"message"_s, message.speaker, message.body });
    }
    return events;
}

QStringList WorkDisplayLists::terminalLines(const WorkConsoleConfig& config, const WorkConsoleSnapshot& snapshot,
                                            const QString& selectedContextTitle)
{
    const QString module = config.moduleKey();
    QStringList lines;
    lines << module + u":"_s + selectedContextTitle + u" work_context selected"_s;
    lines << u"work_session list --module "_s + module + u" --context current"_s;
    for (const WorkSessionSeed& session : snapshot.sessions.mid(0, 3))
        lines << u"session "_s + session.title + dot + session.tool + dot + session.status;
    for (const WorkItemSeed& item : snapshot.items.mid(0, 3))
        lines << u"work_item  "_s + item.priority + dot + item.status + dot + item.title;
    for (const WorkDecisionSeed& decision : snapshot.decisions.mid(0, 2))
        lines << u"decision  "_s + decision.risk + dot + decision.status + dot + decision.title;
    if (snapshot.evidence.isEmpty()) {
        lines << u"evidence  none attached yet"_s;
    } else {
        for (const WorkEvidenceSeed& evidence : snapshot.evidence.mid(0, 2))
            lines << u"evidence  "_s + evidence.kind + dot + evidence.title;
    }
    lines << u"approval  risky external actions stay gated"_s;
    // Titles and statuses come from the database: each line shows as one line, in its own order.
    for (QString& line : lines)
        line = OutsideText::line(line);
    return lines;
}
