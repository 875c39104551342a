#include "work/surfaces/WorkSurfaceRules.h"

#include <QSet>

#include <algorithm>
#include <initializer_list>

namespace {
using namespace Qt::StringLiterals;

const QString separator = u" \u00B7 "_s;

bool isOneOf(const QString& text, std::initializer_list<QStringView> values)
{
    return std::any_of(values.begin(), values.end(), [&text](QStringView value) { return text == value; });
}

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

bool WorkSurfaceRules::hasHighRiskDecision(const QList<WorkDecisionSeed>& decisions)
{
    return std::any_of(decisions.cbegin(), decisions.cend(),
                       [](const WorkDecisionSeed& decision) { return isHighRisk(decision.risk); });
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

bool WorkSurfaceRules::standsInLane(const WorkItemSeed& item, const QString& lane)
{
    const QString l = lane.toLower();
    const QString s = item.status.toLower();
    const QString k = item.kind.toLower();
    if (l == u"open"_s || l == u"sourcing"_s)
        return isOneOf(s, { u"open", u"todo", u"new", u"in_progress", u"running", u"doing" });
    if (l == u"queued"_s)
        return isOneOf(s, { u"open", u"todo", u"new", u"queued" });
    if (l == u"check"_s)
        return isOneOf(s, { u"check", u"in_progress", u"running", u"doing" });
    if (l == u"approval"_s)
        return isOneOf(s, { u"approval", u"review", u"proposed", u"waiting", u"pending" });
    if (l == u"repro"_s)
        return s.contains(u"repro"_s) || k.contains(u"repro"_s);
    if (l == u"waiting"_s || l == u"hold"_s)
        return isOneOf(s, { u"waiting", u"pending", u"blocked", u"hold", u"paused" });
    if (l == u"done"_s)
        return isOneOf(s, { u"done", u"closed" });
    if (l == u"screen"_s)
        return s.contains(u"screen"_s) || k.contains(u"screen"_s);
    if (l == u"review"_s)
        return isOneOf(s, { u"review", u"proposed" });
    return s == l;
}

QList<WorkItemSeed> WorkSurfaceRules::itemsForLane(const QList<WorkItemSeed>& items, const QString& lane)
{
    QList<WorkItemSeed> inLane;
    for (const WorkItemSeed& item : items) {
        if (standsInLane(item, lane))
            inLane.append(item);
    }
    return inLane;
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
