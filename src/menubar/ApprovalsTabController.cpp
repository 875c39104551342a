#include "menubar/ApprovalsTabController.h"

#include "base/Channel.h"
#include "calendar/CallRecorder.h"
#include "engines/ApprovalsStore.h"
#include "engines/DraftDispatcher.h"
#include "menubar/MenuBarPanelState.h"
#include "menubar/MenuBarStatus.h"

namespace {
using namespace Qt::StringLiterals;

const QString separator = u" \u00B7 "_s;
} // namespace

ApprovalsTabController::ApprovalsTabController(DraftDispatcher* dispatcher, CallRecorder* calls,
                                               ApprovalsStore* approvals, MenuBarPanelState& state, QObject* parent)
    : QObject(parent)
    , m_dispatcher(dispatcher)
    , m_calls(calls)
    , m_approvals(approvals)
    , m_state(state)
{
    if (dispatcher)
        connect(dispatcher, &DraftDispatcher::pendingDraftsChanged, this, &ApprovalsTabController::changed);
    if (calls)
        connect(calls, &CallRecorder::pendingProposalsChanged, this, &ApprovalsTabController::changed);
    if (approvals) {
        connect(approvals, &ApprovalsStore::decisionsChanged, this, &ApprovalsTabController::changed);
        connect(approvals, &ApprovalsStore::armedDraftsChanged, this, &ApprovalsTabController::changed);
        connect(approvals, &ApprovalsStore::actionFailed, this, [this](const QString& message) {
            m_errorText = message;
            emit errorTextChanged();
        });
    }
    connect(&state, &MenuBarPanelState::draftEditingChanged, this, &ApprovalsTabController::changed);
    connect(&state, &MenuBarPanelState::sectionsChanged, this, &ApprovalsTabController::changed);
}

QList<PendingDraft> ApprovalsTabController::drafts() const
{
    return m_dispatcher ? m_dispatcher->pendingDrafts() : QList<PendingDraft>();
}

QList<CRMUpdateProposalRow> ApprovalsTabController::proposals() const
{
    return m_calls ? m_calls->pendingProposals() : QList<CRMUpdateProposalRow>();
}

QList<WorkDecisionRecord> ApprovalsTabController::decisions() const
{
    return m_approvals ? m_approvals->decisions() : QList<WorkDecisionRecord>();
}

int ApprovalsTabController::actionableDraftCount() const
{
    return MenuBarStatus::countWaitingDrafts(drafts());
}

bool ApprovalsTabController::allClear() const
{
    return drafts().isEmpty() && proposals().isEmpty() && decisions().isEmpty();
}

ApprovalsTabController::DraftState ApprovalsTabController::draftState(const PendingDraft& draft) const
{
    if (m_approvals && m_approvals->armedDrafts().contains(draft.id))
        return DraftState::Armed;
    if (m_state.editingDraftId() == draft.id)
        return DraftState::Editing;
    if (draft.status.toLower() == u"sending"_s)
        return DraftState::Sending;
    return DraftState::Open;
}

bool ApprovalsTabController::canSave() const
{
    return !m_state.editDraftText().trimmed().isEmpty();
}

void ApprovalsTabController::appeared()
{
    if (m_approvals)
        m_approvals->refresh();
}

void ApprovalsTabController::approveDraft(const QString& id)
{
    dismissError();
    if (m_approvals)
        m_approvals->approveDraft(id, undoWindowMs);
}

void ApprovalsTabController::undoDraft(const QString& id)
{
    if (m_approvals)
        m_approvals->cancelApproval(id);
}

void ApprovalsTabController::editDraft(const PendingDraft& draft)
{
    m_state.startEditing(draft.id, draft.body);
}

void ApprovalsTabController::saveDraft(const QString& id)
{
    if (!canSave())
        return;
    dismissError();
    if (m_approvals) {
        // An edit that was not stored stays open as typed, for another Save.
        if (const Result<void> saved = m_approvals->saveDraftBody(id, m_state.editDraftText()); !saved.ok()) {
            m_errorText = saved.error();
            emit errorTextChanged();
            return;
        }
    }
    m_state.stopEditing();
}

void ApprovalsTabController::cancelEdit()
{
    m_state.stopEditing();
}

void ApprovalsTabController::rejectDraft(const QString& id)
{
    dismissError();
    if (m_approvals)
        m_approvals->rejectDraft(id);
}

void ApprovalsTabController::dismissError()
{
    if (m_errorText.isEmpty())
        return;
    m_errorText.clear();
    emit errorTextChanged();
}

void ApprovalsTabController::decide(const QString& decisionId, bool approve)
{
    dismissError();
    if (!m_approvals)
        return;
    if (approve)
        m_approvals->setDecisionStatus(decisionId, u"approved"_s, u"approve"_s);
    else
        m_approvals->setDecisionStatus(decisionId, u"rejected"_s, u"reject"_s);
}

bool ApprovalsTabController::isFailed(const PendingDraft& draft)
{
    return draft.status.toLower() == u"failed"_s;
}

QString ApprovalsTabController::draftTitle(const PendingDraft& draft)
{
    return draft.title.isEmpty() ? draft.externalId : draft.title;
}

QString ApprovalsTabController::draftStatusLine(const PendingDraft& draft)
{
    return channelDisplayName(draft.channel) + separator + draft.statusLabel();
}

ApprovalsTabController::RiskTone ApprovalsTabController::riskTone(const QString& risk)
{
    if (risk == u"money"_s || risk == u"credential"_s)
        return RiskTone::Red;
    if (risk == u"external"_s || risk == u"high"_s)
        return RiskTone::Orange;
    return RiskTone::Primary;
}

QString ApprovalsTabController::decisionDetail(const WorkDecisionRecord& decision)
{
    return decision.shortApprovalPrefix() + separator + decision.module.toUpper() + separator + decision.risk
        + u" risk"_s;
}
