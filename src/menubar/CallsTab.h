#pragma once

#include <QPointer>
#include <QWidget>

class CallsTabController;
class MenuBarPanelState;
class QTimer;
class ProposalController;
struct CallRecordingRow;

// The Calls tab: the recorder, auto-record, system audio and proposal states; the six newest recordings with their
// summary or error; the pending call CRM proposals. No controls but those of the proposal rows.
class CallsTab final : public QWidget
{
    Q_OBJECT

public:
    CallsTab(CallsTabController* controller, ProposalController* proposals, MenuBarPanelState& state,
             QWidget* parent = nullptr);

public slots:
    void refresh();
    // Once per burst of changes, on the next turn: a button may still be inside its click when the state changes.
    void scheduleRefresh();

private:
    QWidget* callEntry(const CallRecordingRow& call);

    QPointer<CallsTabController> m_controller;
    QPointer<ProposalController> m_proposals;
    MenuBarPanelState& m_state;
    QTimer* m_coalesce;
};
