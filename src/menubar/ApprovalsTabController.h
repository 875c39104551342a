#pragma once

#include "db/DraftRows.h"
#include "db/ProposalRows.h"
#include "db/WorkRows.h"

#include <QList>
#include <QObject>
#include <QPointer>

class ApprovalsStore;
class CallRecorder;
class DraftDispatcher;
class MenuBarPanelState;

// The Approvals tab: what waits for the user's consent (outbound drafts, CRM proposals from calls, agent decisions)
// as the stores publish it, and the draft and decision actions. Reads no table itself; the GUI thread only.
class ApprovalsTabController final : public QObject
{
    Q_OBJECT

public:
    // What a draft row offers, by the first state that holds.
    enum class DraftState {
        Armed, // inside its undo window: "Sending…" and Undo
        Editing, // Save and Cancel
        Sending, // handed to an engine: "Sending…", no button
        Open, // Approve (Retry when failed), Edit, Reject
    };
    enum class RiskTone { Red, Orange, Primary };

    static constexpr qint64 undoWindowMs = 5000;
    static inline const QString draftsKey = QStringLiteral("drafts");
    static inline const QString proposalsKey = QStringLiteral("proposals");
    static inline const QString decisionsKey = QStringLiteral("decisions");

    // Any store may be absent; the tab then lists nothing of it.
    ApprovalsTabController(DraftDispatcher* dispatcher, CallRecorder* calls, ApprovalsStore* approvals,
                           MenuBarPanelState& state, QObject* parent = nullptr);

    QList<PendingDraft> drafts() const;
    QList<CRMUpdateProposalRow> proposals() const;
    QList<WorkDecisionRecord> decisions() const;
    // Drafts pending or failed; those sending or placed are listed but not counted.
    int actionableDraftCount() const;
    // Nothing listed in any section (drafts sending or placed count as listed).
    bool allClear() const;

    DraftState draftState(const PendingDraft& draft) const;
    // Save needs text that is more than white space.
    bool canSave() const;

    // Each time the tab comes on screen.
    void appeared();
    void approveDraft(const QString& id);
    void undoDraft(const QString& id);
    void editDraft(const PendingDraft& draft);
    // Stores the edit and ends it; an edit that could not be stored stays open, the reason in errorText().
    void saveDraft(const QString& id);
    void cancelEdit();
    void rejectDraft(const QString& id);
    // Records the decision with the workspace owner as decider; a refused write is announced by the store.
    void decide(const QString& decisionId, bool approve);
    // Why the last draft or decision press did nothing; empty once another press is made or it is dismissed.
    const QString& errorText() const { return m_errorText; }
    void dismissError();

    static bool isFailed(const PendingDraft& draft);
    // The title, else the external id.
    static QString draftTitle(const PendingDraft& draft);
    // "<channel> · <status>".
    static QString draftStatusLine(const PendingDraft& draft);
    // Exact comparison: "Money" is no money risk.
    static RiskTone riskTone(const QString& risk);
    // "<prefix> · <MODULE> · <risk> risk".
    static QString decisionDetail(const WorkDecisionRecord& decision);

signals:
    void changed();
    void errorTextChanged();

private:
    QPointer<DraftDispatcher> m_dispatcher;
    QPointer<CallRecorder> m_calls;
    QPointer<ApprovalsStore> m_approvals;
    QString m_errorText;
    MenuBarPanelState& m_state;
};
