#include "engines/DraftDispatcher.h"

#include "base/Channel.h"
#include "db/DraftQueries.h"
#include "engines/EngineCommands.h"
#include "engines/EngineManager.h"

#include <QTimer>

namespace {
using namespace Qt::StringLiterals;

// Channels whose engines prepare the message in the service's own composer rather than sending it.
bool deliversAsDraft(Channel channel)
{
    return channel == Channel::LinkedIn || channel == Channel::Instagram || channel == Channel::Messenger;
}
} // namespace

DraftDispatcher::DraftDispatcher(LocalDB& db, EngineManager& engine, QObject* parent)
    : QObject(parent)
    , m_db(&db)
    , m_engine(engine)
    , m_draftTimer(new QTimer(this))
{
    m_draftTimer->setInterval(draftWatchIntervalMs);
    connect(m_draftTimer, &QTimer::timeout, this, &DraftDispatcher::refreshDrafts);
    connect(&m_engine, &EngineManager::draftsIngested, this, &DraftDispatcher::refreshDrafts);
}

void DraftDispatcher::startDraftWatch()
{
    refreshDrafts();
    // Restarting the one timer replaces the running watch instead of adding a second.
    m_draftTimer->start();
}

void DraftDispatcher::refreshDrafts()
{
    DraftQueries drafts(*m_db);
    drafts.failStaleSendingDrafts(sendingTimeoutMs).logIfFailed("DraftDispatcher.refreshDrafts");

    const QList<PendingDraft> approved = drafts.fetchDrafts({ u"approved"_s }, draftListLimit);
    for (const PendingDraft& draft : approved) {
        // A draft of an account not started in this run waits until its engine is started elsewhere.
        if (const std::optional<Account> account = m_engine.runningAccount(draft.accountId))
            deliver(draft, *account);
    }

    const QList<PendingDraft> attention
        = drafts.fetchDrafts({ u"failed"_s, u"pending"_s, u"sending"_s, u"placed"_s }, draftListLimit);
    if (attention == m_pendingDrafts)
        return;
    m_pendingDrafts = attention;
    emit pendingDraftsChanged();
}

bool DraftDispatcher::deliver(const PendingDraft& draft, const Account& account)
{
    // Relaunching an engine that gave up after its restarts, once per pass, would be a crash loop without back-off.
    // The draft stays approved; the account's state says why, and a start by the user picks it up again.
    if (m_engine.hasGivenUp(account.id) && !m_engine.isRunning(account))
        return false;
    // Only a draft that may be sent becomes "sending": a second approval, or one of a draft already sent or
    // rejected, changes no row and sends nothing.
    DraftQueries drafts(*m_db);
    const Result<bool> sending = drafts.markDraft(draft.id, u"sending"_s);
    if (!sending.logIfFailed("DraftDispatcher.deliver") || !*sending)
        return false;

    const bool written = deliversAsDraft(channelOf(account))
        ? m_engine.writeCommand(account, EngineCommands::draft(draft.externalId, draft.body, draft.id))
        : m_engine.sendText(account, draft.externalId, draft.body, draft.id);
    if (written)
        return true;
    drafts.requeueDraft(draft.id).logIfFailed("DraftDispatcher.deliver");
    m_engine.start(account);
    return false;
}
