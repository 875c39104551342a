#pragma once

#include "db/CallRows.h"
#include "db/ProposalRows.h"
#include "ui/ThemeColor.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class CallsTabController;
class MenuBarPanelState;
class QTimer;
class ProposalController;
template<class Record> class RecordRows;

// The Calls tab: the recorder, auto-record, system audio and proposal states; the six newest recordings with their
// summary or error; the pending call CRM proposals. No controls but those of the proposal rows. A row is drawn again
// only when what it shows changed.
class CallsTab final : public QWidget
{
    Q_OBJECT

public:
    // A state line of the Call Intelligence card.
    struct StateLine
    {
        QString symbol;
        QString title;
        QString subtitle;
        ThemeColor tone = ThemeColor::fixed(0);

        bool operator==(const StateLine&) const = default;
    };
    // A recording and its date, duration and capture line.
    struct CallLine
    {
        CallRecordingRow call;
        QString detail;

        bool operator==(const CallLine&) const = default;
    };

    CallsTab(CallsTabController* controller, ProposalController* proposals, MenuBarPanelState& state,
             QWidget* parent = nullptr);
    ~CallsTab() override;

public slots:
    void refresh();
    // Once per burst of changes, on the next turn: a button may still be inside its click when the state changes.
    void scheduleRefresh();

private:
    QWidget* callEntry(const CallLine& line);

    QPointer<CallsTabController> m_controller;
    QPointer<ProposalController> m_proposals;
    MenuBarPanelState& m_state;
    QTimer* m_coalesce;
    QWidget* m_statesCard;
    QWidget* m_recentCard;
    QWidget* m_noCalls;
    QWidget* m_proposalsCard;
    QWidget* m_noProposals;
    std::unique_ptr<RecordRows<StateLine>> m_states;
    std::unique_ptr<RecordRows<CallLine>> m_calls;
    std::unique_ptr<RecordRows<CRMUpdateProposalRow>> m_proposalRows;
};
