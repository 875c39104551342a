#pragma once

#include "db/OpsRows.h"
#include "ui/KeyedRows.h"
#include "work/console/WorkSeeds.h"
#include "work/surfaces/WorkSurfaceRules.h"

#include <QColor>
#include <QScrollArea>

#include <memory>
#include <optional>

class WorkAskRow;
class WorkDecisionReviewRow;
class WorkItemReviewRow;
class WorkQueueCard;
class WorkSafetyPanel;

// The Approvals tab: the Ask Queue, the Decision Queue (approve and reject on proposed decisions), Open Work (mark
// done) and the safety panel over the same decisions, two cards a row. It shows what it is given and asks for the
// review actions through its signals; rows are kept by id.
class WorkApprovalsSurface final : public QScrollArea
{
    Q_OBJECT

public:
    explicit WorkApprovalsSurface(const QColor& accent, QWidget* parent = nullptr);
    ~WorkApprovalsSurface() override;

    // The badges count `totals` when the lists stop at a limit, else the lists.
    void setData(const QList<WorkItemSeed>& items, const QList<OpsAskRow>& asks,
                 const QList<WorkDecisionSeed>& decisions, const std::optional<WorkQueueTotals>& totals = std::nullopt);

    WorkQueueCard* askQueue() const { return m_asks; }
    WorkQueueCard* decisionQueue() const { return m_decisions; }
    WorkQueueCard* openWork() const { return m_items; }
    WorkSafetyPanel* safetyPanel() const { return m_safety; }
    const QList<WorkAskRow*>& askRows() const;
    const QList<WorkDecisionReviewRow*>& decisionRows() const;
    const QList<WorkItemReviewRow*>& itemRows() const;

signals:
    void decisionStatusRequested(const WorkDecisionSeed& decision, const QString& status);
    void itemDoneRequested(const WorkItemSeed& item);

private:
    QColor m_accent;
    WorkQueueCard* m_asks;
    WorkQueueCard* m_decisions;
    WorkQueueCard* m_items;
    WorkSafetyPanel* m_safety;
    std::unique_ptr<KeyedRows<OpsAskRow, WorkAskRow>> m_askRows;
    std::unique_ptr<KeyedRows<WorkDecisionSeed, WorkDecisionReviewRow>> m_decisionRows;
    std::unique_ptr<KeyedRows<WorkItemSeed, WorkItemReviewRow>> m_itemRows;
};
