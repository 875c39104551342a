// Ingestion: the data events of the engines handed to the ingestion worker, which stores each burst in one
// transaction on its own thread, and the published state that follows each commit (inbox revision, unread total and
// badge, media downloads, notifications).

#include "engines/EngineManager.h"

#include "base/Channel.h"
#include "db/ContactQueries.h"
#include "db/LocalDB.h"
#include "db/MessageRows.h"
#include "db/WorkerDbRead.h"
#include "engines/ContactsBridge.h"
#include "engines/EngineCommands.h"
#include "engines/IngestWorker.h"
#include "engines/Notifier.h"
#include "platform/BadgeSink.h"

#include <QDebug>
#include <QTimer>

#include <utility>

namespace {
using namespace Qt::StringLiterals;

const QString messageIdPrefix = u"wa:msg:"_s;
const QString retryMissingIds = u"This message is missing the WhatsApp ids needed to retry."_s;
const QString retryNotRunning = u"WhatsApp engine is not running for this account."_s;
} // namespace

void EngineManager::ingest(const QUuid& accountId, const QList<EngineEvent>& events)
{
    IngestJob job;
    job.accountId = accountId;
    job.slug = slugOf(accountId);
    job.channel = channelCodeOf(accountId);
    const std::optional<Account> account = startedAccount(accountId);
    job.photoAccount = account ? account->slug : u"x"_s;
    job.events = events;
    // The address book is read here, where its index lives; the worker gets the entries it needs.
    if (m_contacts) {
        for (const EngineEvent& event : events) {
            if (const auto* phone = std::get_if<PhoneEvent>(&event)) {
                if (const std::optional<ContactsBridge::Entry> entry = m_contacts->match(phone->phone))
                    job.addressBook.insert(phone->phone, { entry->name, entry->image });
            }
        }
    }
    m_handOver.append(std::move(job));
    ++m_pendingIngestBursts;
    if (!m_handOverTimer->isActive())
        m_handOverTimer->start();
}

void EngineManager::handOverBursts()
{
    if (m_handOver.isEmpty())
        return;
    QMetaObject::invokeMethod(
        m_ingestWorker.get(),
        [worker = m_ingestWorker.get(), jobs = std::exchange(m_handOver, {})] { worker->accept(jobs); },
        Qt::QueuedConnection);
}

void EngineManager::applyIngestOutcomes(const QList<IngestOutcome>& outcomes)
{
    bool revisionChanged = false;
    bool draftsChanged = false;
    for (const IngestOutcome& outcome : outcomes) {
        for (const IngestOutcome::MediaChange& change : outcome.mediaChanges)
            setMediaDownloadStatus(change.messageId, change.status);
        if (m_notifier) {
            for (const IngestOutcome::Notification& n : outcome.notifications) {
                // The contact open now, not when the message came in, is the one the user is reading.
                if (m_openContactId != n.contactId)
                    m_notifier->notifyMessage(n.contactId, n.name, n.channel, n.body);
            }
        }
        revisionChanged = revisionChanged || outcome.revisionChanged;
        draftsChanged = draftsChanged || outcome.draftsChanged;
        m_pendingIngestBursts -= outcome.bursts;
    }
    if (revisionChanged)
        scheduleInboxRevision();
    if (draftsChanged)
        emit draftsIngested();
}

void EngineManager::retryMediaDownload(const UnifiedMsgRow& row)
{
    if (row.platform != u"WHATSAPP"_s)
        return;
    const QString messageId = row.providerMsgId.isEmpty() ? QString(row.id).remove(messageIdPrefix) : row.providerMsgId;
    if (row.accountId.isEmpty() || row.externalId.isEmpty() || messageId.isEmpty()) {
        setMediaDownloadStatus(row.id, MediaDownloadStatus::failed(retryMissingIds));
        return;
    }
    const std::optional<Account> account = runningAccount(row.accountId);
    if (!account) {
        setMediaDownloadStatus(row.id, MediaDownloadStatus::failed(retryNotRunning));
        return;
    }
    setMediaDownloadStatus(row.id, MediaDownloadStatus::downloading());
    const std::optional<QString> participant = row.sender.isEmpty() ? std::nullopt : std::optional(row.sender);
    const QJsonObject command
        = EngineCommands::downloadMedia(row.externalId, messageId, row.direction == u"OUT"_s, participant);
    if (!writeCommand(*account, command))
        setMediaDownloadStatus(row.id, MediaDownloadStatus::failed(retryNotRunning));
}

std::optional<MediaDownloadStatus> EngineManager::mediaDownloadStatus(const QString& messageId) const
{
    const auto found = m_mediaDownloadStatus.constFind(messageId);
    if (found == m_mediaDownloadStatus.cend())
        return std::nullopt;
    return *found;
}

void EngineManager::setMediaDownloadStatus(const QString& messageId, const std::optional<MediaDownloadStatus>& status)
{
    if (status == mediaDownloadStatus(messageId))
        return;
    if (status)
        m_mediaDownloadStatus.insert(messageId, *status);
    else
        m_mediaDownloadStatus.remove(messageId);
    emit mediaDownloadStatusChanged(messageId);
}

void EngineManager::setOpenContactId(const std::optional<QString>& contactId)
{
    if (contactId == m_openContactId)
        return;
    m_openContactId = contactId;
    emit openContactIdChanged();
}

void EngineManager::scheduleInboxRevision()
{
    // The first burst of this event-loop turn starts the zero timer; later ones find it running.
    if (!m_revisionTimer->isActive())
        m_revisionTimer->start();
}

void EngineManager::bumpInboxRevision()
{
    // A raise now also covers a coalesced one still waiting: the reload it causes sees everything committed.
    m_revisionTimer->stop();
    ++m_inboxRevision;
    emit inboxRevisionChanged(m_inboxRevision);
    refreshUnreadBadge();
}

void EngineManager::refreshUnreadBadge()
{
    // Summed on a worker: after every inbox change, the sum over all conversations would hold the GUI thread. The
    // newest read wins, so a burst of changes ends with the total of the last.
    readOnWorker(
        m_unreadRead, m_db->path(),
        [workspace = m_db->activeWorkspaceId(true)](LocalDB& db) {
            return ContactQueries(db).totalUnreadIn(workspace);
        },
        [this](int total) {
            setUnreadTotal(total);
            if (m_badge && m_badgeCount != total) {
                m_badgeCount = total;
                m_badge->setCount(total);
            }
        });
}

QString EngineManager::slugOf(const QUuid& accountId) const
{
    if (const std::optional<Account> account = startedAccount(accountId))
        return account->slug;
    return accountId.toString(QUuid::WithoutBraces).toUpper();
}

QString EngineManager::channelCodeOf(const QUuid& accountId) const
{
    const std::optional<Account> account = startedAccount(accountId);
    return channelRawValue(account ? channelOf(*account) : Channel::WhatsApp);
}

std::optional<Account> EngineManager::runningAccount(const QString& slug) const
{
    for (const Account& account : m_accountsById) {
        if (account.slug == slug)
            return account;
    }
    return std::nullopt;
}
