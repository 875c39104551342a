// Outbound draft delivery: the draft watch hands approved drafts to their account's engine and follows the
// engine's acknowledgement; the assistant-request watch runs beside it.

#include "engines/EngineManager.h"

#include "AI/AIRequestWatcher.h"
#include "base/Channel.h"
#include "db/DraftQueries.h"
#include "engines/EngineCommands.h"

#include <QTimer>

namespace {
using namespace Qt::StringLiterals;

// Channels whose engines prepare the message in the service's own composer rather than sending it.
bool deliversAsDraft(Channel channel)
{
    return channel == Channel::LinkedIn || channel == Channel::Instagram || channel == Channel::Messenger;
}
} // namespace

void EngineManager::startDraftWatch()
{
    refreshDrafts();
    // Restarting the one timer replaces the running watch instead of adding a second.
    m_draftTimer->start();
}

void EngineManager::refreshDrafts()
{
    DraftQueries drafts(*m_db);
    drafts.failStaleSendingDrafts(sendingTimeoutMs).logIfFailed("EngineManager.refreshDrafts");

    const QList<PendingDraft> approved = drafts.fetchDrafts({ u"approved"_s }, draftListLimit);
    for (const PendingDraft& draft : approved) {
        // A draft of an account not started in this run waits until its engine is started elsewhere.
        if (const std::optional<Account> account = runningAccount(draft.accountId))
            deliver(draft, *account);
    }

    const QList<PendingDraft> attention
        = drafts.fetchDrafts({ u"failed"_s, u"pending"_s, u"sending"_s, u"placed"_s }, draftListLimit);
    if (attention == m_pendingDrafts)
        return;
    m_pendingDrafts = attention;
    emit pendingDraftsChanged();
}

bool EngineManager::deliver(const PendingDraft& draft, const Account& account)
{
    // Relaunching an engine that gave up after its restarts, once per pass, would be a crash loop without back-off.
    // The draft stays approved; the account's state says why, and a start by the user picks it up again.
    if (hasGivenUp(account.id) && !isRunning(account))
        return false;
    // Only a draft that may be sent becomes "sending": a second approval, or one of a draft already sent or
    // rejected, changes no row and sends nothing.
    DraftQueries drafts(*m_db);
    const Result<bool> sending = drafts.markDraft(draft.id, u"sending"_s);
    if (!sending.logIfFailed("EngineManager.deliver") || !*sending)
        return false;

    const bool written = deliversAsDraft(channelOf(account))
        ? writeCommand(account, EngineCommands::draft(draft.externalId, draft.body, draft.id))
        : sendText(account, draft.externalId, draft.body, draft.id);
    if (written)
        return true;
    drafts.requeueDraft(draft.id).logIfFailed("EngineManager.deliver");
    start(account);
    return false;
}

bool EngineManager::hasGivenUp(const QUuid& accountId) const
{
    return m_restartAttempts.value(accountId) > maxRestartAttempts;
}

void EngineManager::startAIRequestWatch(const JexAI& ai)
{
    if (!m_aiRequestWatcher)
        m_aiRequestWatcher = std::make_unique<AIRequestWatcher>(*m_db, ai);
    m_aiRequestWatcher->start();
}
