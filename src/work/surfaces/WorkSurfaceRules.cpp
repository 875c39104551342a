#include "work/surfaces/WorkSurfaceRules.h"

#include <QSet>

#include <algorithm>
#include <utility>

namespace {
using namespace Qt::StringLiterals;

const QString separator = u" \u00B7 "_s;

bool isHighRisk(const QString& risk)
{
    return WorkSurfaceRules::highRisks().contains(risk.toLower());
}
} // namespace

const QStringList& WorkSurfaceRules::highRisks()
{
    static const QStringList risks { u"money"_s, u"credential"_s, u"external"_s, u"high"_s };
    return risks;
}

WorkQueueTotals WorkSurfaceRules::queueTotals(const QList<WorkItemSeed>& items, const QList<OpsAskRow>& asks,
                                              const QList<WorkDecisionSeed>& decisions)
{
    return { int(items.size()), int(asks.size()), int(std::count_if(asks.cbegin(), asks.cend(), &isOpenAsk)),
             int(decisions.size()),
             int(std::count_if(decisions.cbegin(), decisions.cend(),
                               [](const WorkDecisionSeed& decision) { return isHighRisk(decision.risk); })) };
}

bool WorkSurfaceRules::isOpenAsk(const OpsAskRow& ask)
{
    return ask.status.toLower() == u"open"_s;
}

QString WorkSurfaceRules::askBadgeText(const QList<OpsAskRow>& asks)
{
    const WorkQueueTotals totals = queueTotals({}, asks, {});
    return askBadgeText(totals.openAsks, totals.asks);
}

QString WorkSurfaceRules::askBadgeText(int open, int asks)
{
    if (open > 0)
        return QString::number(open) + u" awaiting"_s;
    if (asks == 0)
        return u"none"_s;
    return QString::number(asks) + u" answered"_s;
}

QString WorkSurfaceRules::decisionBadgeText(const QList<WorkDecisionSeed>& decisions)
{
    const WorkQueueTotals totals = queueTotals({}, {}, decisions);
    return decisionBadgeText(totals.highRiskDecisions, totals.decisions);
}

QString WorkSurfaceRules::decisionBadgeText(int high, int decisions)
{
    if (high > 0)
        return QString::number(high) + u" high"_s;
    if (decisions == 0)
        return u"clear"_s;
    return QString::number(decisions) + u" pending"_s;
}

QString WorkSurfaceRules::askStatusLine(const OpsAskRow& ask)
{
    if (isOpenAsk(ask))
        return u"awaiting answer"_s + separator
            + (ask.projectSlug.isEmpty() ? u"no project/agent attached"_s : ask.projectSlug);
    if (!ask.answer.isEmpty())
        return ask.answer;
    return u"answered by "_s + (ask.answeredBy.isEmpty() ? u"agent"_s : ask.answeredBy);
}

bool WorkSurfaceRules::isProposed(const QString& status)
{
    return status.toLower() == u"proposed"_s;
}

bool WorkSurfaceRules::isDone(const QString& status)
{
    return status.toLower() == u"done"_s;
}

WorkItemTest WorkSurfaceRules::laneTest(const QString& lane)
{
    const QString l = lane.toLower();
    const auto statuses = [](QStringList list) { return WorkItemTest { .statuses = std::move(list) }; };
    if (l == u"open"_s || l == u"sourcing"_s)
        return statuses({ u"open"_s, u"todo"_s, u"new"_s, u"in_progress"_s, u"running"_s, u"doing"_s });
    if (l == u"queued"_s)
        return statuses({ u"open"_s, u"todo"_s, u"new"_s, u"queued"_s });
    if (l == u"check"_s)
        return statuses({ u"check"_s, u"in_progress"_s, u"running"_s, u"doing"_s });
    if (l == u"approval"_s)
        return statuses({ u"approval"_s, u"review"_s, u"proposed"_s, u"waiting"_s, u"pending"_s });
    if (l == u"repro"_s || l == u"screen"_s)
        return { .statusOrKindWords = { l } };
    if (l == u"waiting"_s || l == u"hold"_s)
        return statuses({ u"waiting"_s, u"pending"_s, u"blocked"_s, u"hold"_s, u"paused"_s });
    if (l == u"done"_s)
        return statuses({ u"done"_s, u"closed"_s });
    if (l == u"review"_s)
        return statuses({ u"review"_s, u"proposed"_s });
    return statuses({ l });
}

bool WorkSurfaceRules::standsInLane(const WorkItemSeed& item, const QString& lane)
{
    return passes(item, laneTest(lane));
}

bool WorkSurfaceRules::passes(const WorkItemSeed& item, const WorkItemTest& test)
{
    const QString status = item.status.toLower();
    const QString kind = item.kind.toLower();
    const auto holds = [](const QString& text, const QStringList& words) {
        return std::any_of(words.cbegin(), words.cend(), [&text](const QString& word) { return text.contains(word); });
    };
    if (!test.kindWords.isEmpty() && holds(kind, test.kindWords) == test.withoutKindWords)
        return false;
    if (!test.exactKind.isEmpty() && item.kind != test.exactKind)
        return false;
    if (!test.exactStatuses.isEmpty() && test.exactStatuses.contains(item.status) == test.withoutExactStatuses)
        return false;
    if (test.statuses.isEmpty() && test.statusOrKindWords.isEmpty())
        return true;
    return test.statuses.contains(status) || holds(status, test.statusOrKindWords)
        || holds(kind, test.statusOrKindWords);
}

QString WorkSurfaceRules::cardDetail(const WorkItemSeed& item)
{
    QStringList parts;
    if (!item.priority.isEmpty())
        parts.append(item.priority);
    const QString who = item.owner.isEmpty() ? item.kind : item.owner;
    if (!who.isEmpty())
        parts.append(who);
    return parts.join(separator);
}
