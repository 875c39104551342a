#pragma once

#include <QPointer>
#include <QWidget>

class ApprovalsTabController;
class MenuBarPanelState;
class ProposalController;
class QTimer;
struct PendingDraft;
struct WorkDecisionRecord;

// The Approvals tab: an all-clear card when nothing waits, then the collapsible sections of outbound drafts, CRM
// proposals and agent decisions with their rows. Rebuilt, once per burst of changes, from what the stores publish.
class ApprovalsTab final : public QWidget
{
    Q_OBJECT

public:
    ApprovalsTab(ApprovalsTabController* controller, ProposalController* proposals, MenuBarPanelState& state,
                 QWidget* parent = nullptr);

public slots:
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* section(const QString& title, int count, const QString& key, QWidget* content);
    QWidget* draftRow(const PendingDraft& draft);
    QWidget* decisionRow(const WorkDecisionRecord& decision);
    void scheduleRefresh();

    QPointer<ApprovalsTabController> m_controller;
    QPointer<ProposalController> m_proposals;
    MenuBarPanelState& m_state;
    QTimer* m_coalesce;
};
