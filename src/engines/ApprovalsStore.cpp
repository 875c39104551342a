#include "engines/ApprovalsStore.h"

#include "base/AppNotifications.h"
#include "calendar/CallRecorder.h"
#include "db/DraftQueries.h"
#include "db/LocalDB.h"
#include "db/ProposalQueries.h"
#include "db/WorkQueries.h"
#include "engines/DraftDispatcher.h"
#include "engines/Notifier.h"

#include <QTimer>
#include <QUuid>
#include <QVariantMap>

#include <algorithm>
#include <array>
#include <optional>

namespace {
using namespace Qt::StringLiterals;

const QString kindDraft = u"draft"_s;
const QString kindDraftFailed = u"draft_failed"_s;
const QString kindProposal = u"proposal"_s;
const QString kindDecision = u"decision"_s;
const QString actionApprove = u"approve"_s;
const QString actionReject = u"reject"_s;

// The payload of "qorv.approvalAction": every value must be text, as the notifier posts it.
std::optional<std::array<QString, 3>> approvalAction(const QVariant& object)
{
    if (object.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = object.toMap();
    for (const QVariant& value : map) {
        if (value.typeId() != QMetaType::QString)
            return std::nullopt;
    }
    const QString keys[] = { u"kind"_s, u"id"_s, u"action"_s };
    std::array<QString, 3> values;
    for (size_t i = 0; i < values.size(); ++i) {
        if (!map.contains(keys[i]))
            return std::nullopt;
        values[i] = map.value(keys[i]).toString();
    }
    return values;
}
} // namespace

ApprovalsStore::ApprovalsStore(LocalDB& db, Notifier* notifier, Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_db(&db)
    , m_notifier(notifier)
    , m_scheduler(scheduler)
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(refreshIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &ApprovalsStore::refresh);
}

QSet<QString> ApprovalsStore::armedDrafts() const
{
    QSet<QString> ids;
    for (auto it = m_armed.cbegin(); it != m_armed.cend(); ++it)
        ids.insert(it.key());
    return ids;
}

void ApprovalsStore::attach(DraftDispatcher* dispatcher, CallRecorder* calls)
{
    m_dispatcher = dispatcher;
    m_calls = calls;
    refresh();
    // Restarting the one timer replaces the running refresh instead of adding a second.
    m_timer->start();

    disconnect(m_actionObserver);
    m_actionObserver = connect(AppNotifications::instance(), &AppNotifications::posted, this,
                               [this](const QString& name, const QVariant& object) {
                                   if (name != NotificationName::approvalAction)
                                       return;
                                   const auto action = approvalAction(object);
                                   if (!action)
                                       return;
                                   // Handled on the next turn, outside the notifier's own response handling.
                                   QMetaObject::invokeMethod(
                                       this,
                                       [this, kind = (*action)[0], id = (*action)[1], word = (*action)[2]] {
                                           handleNotificationAction(kind, id, word);
                                       },
                                       Qt::QueuedConnection);
                               });
}

void ApprovalsStore::refresh()
{
    if (!m_dispatcher)
        return;
    const QList<WorkDecisionRecord> decisions = WorkQueries(*m_db).fetchPendingWorkDecisions(decisionLimit);
    if (decisions != m_decisions) {
        m_decisions = decisions;
        emit decisionsChanged();
    }
    if (m_calls)
        m_calls->refresh();
    notifyNewItems();
}

QList<ApprovalsStore::ApprovalItem> ApprovalsStore::waitingItems() const
{
    QList<ApprovalItem> items;
    const QList<PendingDraft> drafts
        = DraftQueries(*m_db).fetchDrafts({ u"failed"_s, u"pending"_s, u"sending"_s, u"placed"_s }, draftLimit);
    for (const PendingDraft& draft : drafts) {
        const QString status = draft.status.toLower();
        // A draft keeps its key whether pending or failed, so it is announced once, in the state first seen.
        QString kind;
        if (status == u"pending"_s)
            kind = kindDraft;
        else if (status == u"failed"_s)
            kind = kindDraftFailed;
        else
            continue;
        items.append({ u"draft:"_s + draft.id, kind, draft.id, draft.title.isEmpty() ? draft.externalId : draft.title,
                       draft.body });
    }
    if (m_calls) {
        for (const CRMUpdateProposalRow& proposal : m_calls->pendingProposals()) {
            const QString preview = proposal.bodyPreview();
            items.append({ u"proposal:"_s + proposal.id, kindProposal, proposal.id, proposal.title,
                           preview.isEmpty() ? proposal.kind : preview });
        }
    }
    for (const WorkDecisionRecord& decision : m_decisions) {
        items.append({ u"decision:"_s + decision.id, kindDecision, decision.id, decision.title,
                       decision.proposal.isEmpty() ? decision.rationale : decision.proposal });
    }
    return items;
}

void ApprovalsStore::notifyNewItems()
{
    if (!m_dispatcher)
        return;
    const QList<ApprovalItem> items = waitingItems();
    if (!m_baselined) {
        // What already waits when the application starts is not news.
        for (const ApprovalItem& item : items)
            m_seen.insert(item.key);
        m_baselined = true;
        return;
    }
    for (const ApprovalItem& item : items) {
        if (m_seen.contains(item.key))
            continue;
        m_seen.insert(item.key);
        if (m_notifier)
            m_notifier->notifyApproval(item.kind, item.id, item.title, item.body);
    }
}

void ApprovalsStore::approveDraft(const QString& id, qint64 undoWindowMs)
{
    Q_ASSERT(undoWindowMs >= 0);
    if (m_armed.contains(id))
        return;
    // The task is cancelled when the window is closed early, so an Undo followed by a new approval gets a full
    // window of its own rather than the end of the first one.
    const quint64 task = m_scheduler.schedule(std::max<qint64>(undoWindowMs, 0), this, [this, id] {
        if (!m_armed.contains(id))
            return;
        m_armed.remove(id);
        emit armedDraftsChanged();
        approveNow(id);
    });
    m_armed.insert(id, task);
    emit armedDraftsChanged();
}

void ApprovalsStore::cancelApproval(const QString& id)
{
    disarm(id);
}

bool ApprovalsStore::disarm(const QString& id)
{
    const auto armed = m_armed.constFind(id);
    if (armed == m_armed.cend())
        return false;
    m_scheduler.cancel(armed.value());
    m_armed.erase(armed);
    emit armedDraftsChanged();
    return true;
}

void ApprovalsStore::approveNow(const QString& id)
{
    if (!m_dispatcher) {
        notifyActionFailure(actionApprove);
        return;
    }
    // Only a pending or failed draft becomes approved: a draft already sent, sending, rejected or discarded stays
    // as it is, and nothing is delivered again.
    const Result<bool> approved
        = m_db->press(u"Approving the draft"_s, [&] { return DraftQueries(*m_db).markDraft(id, u"approved"_s); });
    if (!approved.logIfFailed("ApprovalsStore.approveNow")) {
        notifyActionFailure(actionApprove, approved.error());
        return;
    }
    if (!*approved)
        return;
    m_dispatcher->refreshDrafts();
    refresh();
}

void ApprovalsStore::rejectDraft(const QString& id)
{
    disarm(id);
    if (!m_dispatcher) {
        notifyActionFailure(actionReject);
        return;
    }
    const Result<bool> rejected
        = m_db->press(u"Rejecting the draft"_s, [&] { return DraftQueries(*m_db).markDraft(id, u"rejected"_s); });
    if (!rejected.logIfFailed("ApprovalsStore.rejectDraft")) {
        notifyActionFailure(actionReject, rejected.error());
        return;
    }
    if (!*rejected)
        return;
    m_dispatcher->refreshDrafts();
    refresh();
}

void ApprovalsStore::setDecisionStatus(const QString& id, const QString& status, const QString& action)
{
    // The queue lists proposed decisions only, so that is the status the click saw. A decision decided or removed
    // meanwhile makes the click stale, not a failure (and a late click never overturns a verdict); a refused write
    // is one.
    if (!m_dispatcher) {
        notifyActionFailure(action);
        return;
    }
    const Result<WorkStatusChange> decided = m_db->press(u"Deciding the decision"_s, [&] {
        return WorkQueries(*m_db).updateWorkDecisionStatus(id, u"proposed"_s, status, decider);
    });
    if (!decided.logIfFailed("ApprovalsStore.setDecisionStatus")) {
        notifyActionFailure(action, decided.error());
        return;
    }
    refresh();
}

Result<void> ApprovalsStore::saveDraftBody(const QString& id, const QString& body)
{
    // QString::trimmed removes Unicode white space, line breaks included.
    const QString trimmed = body.trimmed();
    if (trimmed.isEmpty())
        return {};
    if (!m_dispatcher)
        return Failure { u"Updating the draft failed: no engine is ready; try again"_s };
    // The database takes the text only while the draft is pending or failed.
    const Result<bool> updated
        = m_db->press(u"Updating the draft"_s, [&] { return DraftQueries(*m_db).updateDraftBody(id, trimmed); });
    m_dispatcher->refreshDrafts();
    if (!updated.logIfFailed("ApprovalsStore.saveDraftBody"))
        return Failure { updated.error() };
    return {};
}

void ApprovalsStore::applyProposal(const QString& id)
{
    if (!m_calls) {
        notifyActionFailure(actionApprove);
        return;
    }
    LocalDB* db = m_calls->db();
    if (!db) {
        m_calls->refresh();
        notifyActionFailure(actionApprove);
        return;
    }
    const Result<bool> applied = db->press(
        u"Applying the proposal"_s, [&]() -> Result<bool> { return ProposalQueries(*db).applyCRMUpdateProposal(id); });
    m_calls->refresh();
    if (applied == true) {
        refresh();
        return;
    }
    if (!applied.logIfFailed("ApprovalsStore.applyProposal")) {
        notifyActionFailure(actionApprove, applied.error());
        return;
    }
    // A proposal applied or rejected elsewhere meanwhile no longer waits: nothing to say about it.
    const std::optional<CRMUpdateProposalRow> proposal = ProposalQueries(*db).crmProposal(id);
    if (proposal && proposal->status == u"pending"_s)
        notifyActionFailure(actionApprove);
}

void ApprovalsStore::rejectProposal(const QString& id)
{
    if (!m_calls) {
        notifyActionFailure(actionReject);
        return;
    }
    if (LocalDB* db = m_calls->db()) {
        const Result<bool> rejected = db->press(u"Rejecting the proposal"_s, [&]() -> Result<bool> {
            return ProposalQueries(*db).rejectCRMUpdateProposal(id);
        });
        if (!rejected.logIfFailed("ApprovalsStore.rejectProposal"))
            notifyActionFailure(actionReject, rejected.error());
    }
    m_calls->refresh();
    refresh();
}

void ApprovalsStore::handleNotificationAction(const QString& kind, const QString& id, const QString& action)
{
    if (kind == kindDraft || kind == kindDraftFailed) {
        if (action == actionApprove) {
            // Approved at once; an undo window still open for the same draft must not approve it a second time.
            disarm(id);
            approveNow(id);
        } else if (action == actionReject) {
            rejectDraft(id);
        }
    } else if (kind == kindProposal) {
        if (action == actionApprove)
            applyProposal(id);
        else if (action == actionReject)
            rejectProposal(id);
    } else if (kind == kindDecision) {
        if (action == actionApprove)
            setDecisionStatus(id, u"approved"_s, actionApprove);
        else if (action == actionReject)
            setDecisionStatus(id, u"rejected"_s, actionReject);
    }
}

void ApprovalsStore::notifyActionFailure(const QString& action, const QString& why)
{
    emit actionFailed(!why.isEmpty() ? why
                                     : (action == actionReject ? u"Rejecting failed"_s : u"Approving failed"_s)
                              + u": no engine is ready; try again"_s);
    if (!m_notifier)
        return;
    const QString title = action == actionReject ? u"Couldn't reject"_s : u"Couldn't approve"_s;
    // A fresh id each time, so every notice is a notification of its own.
    m_notifier->notifyApproval(u"approval_error"_s, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), title,
                               title + u" — "_s + (why.isEmpty() ? u"engine not ready, try again"_s : why));
}
