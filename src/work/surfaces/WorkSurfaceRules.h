#pragma once

#include "db/OpsRows.h"
#include "work/console/WorkSeeds.h"

#include <QList>
#include <QString>
#include <QStringList>

// How many rows the approvals queues stand for, also past the lists they were given.
struct WorkQueueTotals
{
    int items = 0;
    int asks = 0;
    int openAsks = 0;
    int decisions = 0;
    int highRiskDecisions = 0;
};

// What the approvals, evidence and board surfaces derive from the rows they are given: the queue badges, the ask
// status line, which rows get review buttons, and which lane of a board an item stands in. Pure.
class WorkSurfaceRules final
{
public:
    WorkSurfaceRules() = delete;

    // The risks, in lower case, of a high-risk decision.
    static const QStringList& highRisks();
    // The totals of lists given whole.
    static WorkQueueTotals queueTotals(const QList<WorkItemSeed>& items, const QList<OpsAskRow>& asks,
                                       const QList<WorkDecisionSeed>& decisions);
    // "<n> awaiting" while asks are open, "none" without asks, else "<n> answered".
    static QString askBadgeText(const QList<OpsAskRow>& asks);
    static QString askBadgeText(int open, int asks);
    // "<n> high" for decisions of a high risk (money, credential, external, high; any letter case), "clear" without
    // decisions, else "<n> pending" counting every decision given.
    static QString decisionBadgeText(const QList<WorkDecisionSeed>& decisions);
    static QString decisionBadgeText(int high, int decisions);
    static bool isOpenAsk(const OpsAskRow& ask);
    // The second line of an ask row: where an open ask waits, or the answer (or who answered) of an answered one.
    static QString askStatusLine(const OpsAskRow& ask);
    // "proposed" in any letter case: the record gets approve and reject buttons.
    static bool isProposed(const QString& status);
    static bool isDone(const QString& status);

    // What stands in the lane titled `lane` (any letter case), as a test a query of the lane's items applies.
    // Statuses are compared whole except where a lane looks for a word in the status or kind (repro, screen); nothing
    // is trimmed. An item may stand in two lanes of a board, or in none.
    static WorkItemTest laneTest(const QString& lane);
    static bool standsInLane(const WorkItemSeed& item, const QString& lane);
    // Whether the item passes the test as the query applies it.
    static bool passes(const WorkItemSeed& item, const WorkItemTest& test);
    // A board card's detail line: the priority and the owner (else the kind), leaving out what is empty.
    static QString cardDetail(const WorkItemSeed& item);
};
