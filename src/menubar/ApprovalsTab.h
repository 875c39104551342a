#pragma once

#include "menubar/ApprovalsTabController.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class MenuBarPanelState;
class MessageBar;
class QVBoxLayout;
class ProposalController;
class QTimer;
template<class Record> class RecordBlock;
template<class Record> class RecordRows;

// The Approvals tab: an all-clear card when nothing waits, then the collapsible sections of outbound drafts, CRM
// proposals and agent decisions with their rows. Once per burst of changes, from what the stores publish, only the
// rows and headers whose records changed are drawn again.
class ApprovalsTab final : public QWidget
{
    Q_OBJECT

public:
    // What a section header shows.
    struct SectionHeader
    {
        QString title;
        QString key;
        int count = 0;
        bool collapsed = false;

        bool operator==(const SectionHeader&) const = default;
    };
    // A draft and what its row offers.
    struct DraftLine
    {
        PendingDraft draft;
        ApprovalsTabController::DraftState state = ApprovalsTabController::DraftState::Open;

        bool operator==(const DraftLine&) const = default;
    };

    ApprovalsTab(ApprovalsTabController* controller, ProposalController* proposals, MenuBarPanelState& state,
                 QWidget* parent = nullptr);
    ~ApprovalsTab() override;

public slots:
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // A collapsible card: its header, and under a hairline the empty text or the rows.
    struct Section
    {
        QWidget* card = nullptr;
        std::unique_ptr<RecordBlock<SectionHeader>> header;
        QWidget* divider = nullptr;
        QWidget* body = nullptr;
        QWidget* empty = nullptr;
        QVBoxLayout* rows = nullptr;
    };

    void makeSection(Section& section, const QString& key, const QString& empty);
    void showSection(Section& section, const SectionHeader& header, bool isEmpty);
    void keepTabOrder();
    QWidget* sectionHeader(const SectionHeader& header);
    QWidget* draftRow(const DraftLine& line);
    QWidget* decisionRow(const WorkDecisionRecord& decision);
    void scheduleRefresh();

    QPointer<ApprovalsTabController> m_controller;
    QPointer<ProposalController> m_proposals;
    MenuBarPanelState& m_state;
    QTimer* m_coalesce;
    QWidget* m_allClear;
    // What the last press on a proposal could not do.
    MessageBar* m_proposalError;
    // What the last press on a draft or a decision could not do.
    MessageBar* m_pressError;
    Section m_draftSection;
    Section m_proposalSection;
    Section m_decisionSection;
    std::unique_ptr<RecordRows<DraftLine>> m_drafts;
    std::unique_ptr<RecordRows<CRMUpdateProposalRow>> m_proposalRows;
    std::unique_ptr<RecordRows<WorkDecisionRecord>> m_decisions;
};
