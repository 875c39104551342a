#include "work/surfaces/WorkApprovalsSurface.h"

#include "work/kit/WorkColors.h"
#include "work/kit/WorkScroll.h"
#include "work/rows/WorkActivityRow.h"
#include "work/rows/WorkReviewRows.h"
#include "work/surfaces/WorkQueueCard.h"
#include "work/surfaces/WorkSafetyPanel.h"
#include "work/surfaces/WorkSurfaceRules.h"

#include <QGridLayout>

namespace {
using namespace Qt::StringLiterals;
} // namespace

WorkApprovalsSurface::WorkApprovalsSurface(const QColor& accent, QWidget* parent)
    : QScrollArea(parent)
    , m_accent(accent)
{
    QWidget* content = workScrollContent(this);
    QGridLayout* grid = workTwoColumnGrid(content);

    m_asks = new WorkQueueCard(
        u"Ask Queue"_s,
        WorkQueueCard::paddedEmptyState(u"No asks yet"_s,
                                        u"Ask rows appear here after Create Ask writes to the ops ask table. If no "
                                        u"human or agent can answer, the row stays awaiting answer."_s,
                                        accent),
        content);
    m_decisions = new WorkQueueCard(u"Decision Queue"_s,
                                    new WorkActivityRow(u"held"_s, u"No proposed decisions yet"_s,
                                                        u"Use Approval Ask, Draft Reply, Client Update, or Invoice "
                                                        u"Check to create one."_s,
                                                        accent),
                                    content);
    m_items = new WorkQueueCard(
        u"Open Work"_s,
        WorkQueueCard::paddedEmptyState(u"No work items yet"_s,
                                        u"Approval-related tasks appear when created via work_item."_s, accent),
        content);
    m_safety = new WorkSafetyPanel(accent, content);
    grid->addWidget(m_asks, 0, 0, Qt::AlignTop);
    grid->addWidget(m_decisions, 0, 1, Qt::AlignTop);
    grid->addWidget(m_items, 1, 0, Qt::AlignTop);
    grid->addWidget(m_safety, 1, 1, Qt::AlignTop);
    grid->setRowStretch(2, 1);

    m_askRows = std::make_unique<KeyedRows<OpsAskRow, WorkAskRow>>(
        m_asks->rows(), 0, [this](const OpsAskRow& ask) { return new WorkAskRow(ask, m_accent, m_asks); });
    m_decisionRows = std::make_unique<KeyedRows<WorkDecisionSeed, WorkDecisionReviewRow>>(
        m_decisions->rows(), 0, [this](const WorkDecisionSeed& decision) {
            auto* row = new WorkDecisionReviewRow(decision, m_accent, m_decisions);
            connect(row, &WorkDecisionReviewRow::statusRequested, this, &WorkApprovalsSurface::decisionStatusRequested);
            return row;
        });
    m_itemRows = std::make_unique<KeyedRows<WorkItemSeed, WorkItemReviewRow>>(
        m_items->rows(), 0, [this](const WorkItemSeed& item) {
            auto* row = new WorkItemReviewRow(item, m_accent, m_items);
            connect(row, &WorkItemReviewRow::doneRequested, this, &WorkApprovalsSurface::itemDoneRequested);
            return row;
        });
    // The empty texts follow the rows shown: rows waiting under the pointer still show.
    m_askRows->setAfterHold([this] { m_asks->showEmpty(m_askRows->rows().isEmpty()); });
    m_decisionRows->setAfterHold([this] { m_decisions->showEmpty(m_decisionRows->rows().isEmpty()); });
    m_itemRows->setAfterHold([this] { m_items->showEmpty(m_itemRows->rows().isEmpty()); });
    setData({}, {}, {});
}

WorkApprovalsSurface::~WorkApprovalsSurface() = default;

void WorkApprovalsSurface::setData(const QList<WorkItemSeed>& items, const QList<OpsAskRow>& asks,
                                   const QList<WorkDecisionSeed>& decisions,
                                   const std::optional<WorkQueueTotals>& totals)
{
    const WorkQueueTotals counted = totals.value_or(WorkSurfaceRules::queueTotals(items, asks, decisions));
    m_asks->setBadge(WorkSurfaceRules::askBadgeText(counted.openAsks, counted.asks), m_accent);
    m_askRows->sync(asks);
    m_asks->showEmpty(m_askRows->rows().isEmpty());

    m_decisions->setBadge(WorkSurfaceRules::decisionBadgeText(counted.highRiskDecisions, counted.decisions),
                          counted.highRiskDecisions > 0 ? QColor::fromRgb(WorkColors::red) : m_accent);
    m_decisionRows->sync(decisions);
    m_decisions->showEmpty(m_decisionRows->rows().isEmpty());

    m_items->setBadge(QString::number(counted.items), m_accent);
    m_itemRows->sync(items);
    m_items->showEmpty(m_itemRows->rows().isEmpty());

    m_safety->setDecisions(decisions);
}

const QList<WorkAskRow*>& WorkApprovalsSurface::askRows() const
{
    return m_askRows->rows();
}

const QList<WorkDecisionReviewRow*>& WorkApprovalsSurface::decisionRows() const
{
    return m_decisionRows->rows();
}

const QList<WorkItemReviewRow*>& WorkApprovalsSurface::itemRows() const
{
    return m_itemRows->rows();
}
