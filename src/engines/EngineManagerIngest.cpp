// Ingestion: the data events of the engines written into the shared database, one transaction per burst, and the
// published state that follows them (inbox revision, unread total and badge, media downloads).

#include "engines/EngineManager.h"

#include "base/AppPaths.h"
#include "base/Channel.h"
#include "base/PrivateFiles.h"
#include "db/ContactQueries.h"
#include "db/LocalDB.h"
#include "db/MessageQueries.h"
#include "engines/AccountStore.h"
#include "engines/ContactsBridge.h"
#include "engines/EngineCommands.h"
#include "engines/Notifier.h"
#include "platform/BadgeSink.h"

#include <QDebug>
#include <QDir>
#include <QSaveFile>
#include <QTimer>

#include <variant>

namespace {
using namespace Qt::StringLiterals;

const QString messageIdPrefix = u"wa:msg:"_s;
const QString mediaFetchFailed = u"Couldn't fetch this media from WhatsApp."_s;
const QString retryMissingIds = u"This message is missing the WhatsApp ids needed to retry."_s;
const QString retryNotRunning = u"WhatsApp engine is not running for this account."_s;

template<class... F> struct Overloaded : F...
{
    using F::operator()...;
};

QString contactIdFor(const QString& channel, const QString& handle)
{
    return u"ct:"_s + channel + u':' + handle;
}

// A path an engine reports for a file it wrote: absolute, already in its plain form (no "." or ".." steps, no
// doubled or trailing slashes) and free of control characters, so it names exactly the file it appears to.
bool isPlainAbsolutePath(const QString& path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || QDir::cleanPath(path) != path)
        return false;
    return std::none_of(path.cbegin(), path.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

bool isFileNameCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
}
} // namespace

void EngineManager::ingest(const QUuid& accountId, const QList<EngineEvent>& events)
{
    // One transaction per burst: a statement per transaction would cost one fsync each. A statement that fails
    // inside still fails alone; the rest of the burst goes on.
    LocalDB::Transaction transaction(*m_db);
    const bool inTransaction = transaction.isActive();
    Burst burst(*m_db);
    burst.workspaceId = m_db->activeWorkspaceId(true);
    for (const EngineEvent& event : events) {
        std::visit(
            Overloaded {
                [&](const MessageEvent& e) { ingestMessage(accountId, e, burst); },
                [&](const AvatarEvent& e) {
                    if (!isPlainAbsolutePath(e.path)) {
                        qWarning("EngineManager.avatar: ignored a picture path of %s that is not a plain "
                                 "absolute path",
                                 qUtf8Printable(slugOf(accountId)));
                        return;
                    }
                    burst.counted(
                        ContactQueries(*m_db).setContactAvatar(contactIdFor(channelCodeOf(accountId), e.jid), e.path));
                    burst.revisionChanged = true;
                },
                [&](const MsgStatusEvent& e) {
                    burst.counted(burst.writes.raiseMessageStatus(e.providerMsgId, e.status));
                    burst.revisionChanged = true;
                },
                [&](const ReactionEvent& e) {
                    burst.counted(MessageQueries(*m_db).setReactionByProviderMsgId(e.targetProviderMsgId, e.emoji));
                    burst.revisionChanged = true;
                },
                [&](const MediaEvent& e) { handleMediaEvent(e, burst); },
                [&](const ContactNameEvent& e) {
                    if (e.name.isEmpty())
                        return;
                    burst.counted(
                        ContactQueries(*m_db).setContactName(contactIdFor(channelCodeOf(accountId), e.jid), e.name));
                    burst.resolvedContacts.clear();
                    burst.revisionChanged = true;
                },
                [&](const PhoneEvent& e) { ingestPhone(accountId, e, burst); },
                [&](const SendAckEvent& e) { handleSendAck(e, burst); },
                [](const auto&) {},
            },
            event);
    }
    if (burst.failedWrites > 0) {
        qWarning("EngineManager.ingest: %d write(s) for the %d event(s) of %s failed", burst.failedWrites,
                 int(events.size()), qUtf8Printable(slugOf(accountId)));
    }
    if (inTransaction && !transaction.commit()) {
        qWarning("EngineManager.ingest: the %d event(s) of %s were rolled back: the commit failed", int(events.size()),
                 qUtf8Printable(slugOf(accountId)));
        return;
    }

    if (m_notifier) {
        for (const Burst::Notification& n : std::as_const(burst.notifications))
            m_notifier->notifyMessage(n.contactId, n.name, n.channel, n.body);
    }
    if (burst.revisionChanged)
        scheduleInboxRevision();
    if (burst.draftsChanged)
        refreshDrafts();
}

void EngineManager::ingestMessage(const QUuid& accountId, const MessageEvent& e, Burst& burst)
{
    const QString slug = slugOf(accountId);
    const QString channel = channelCodeOf(accountId);
    const QString conversationId = u"wa:"_s + slug + u':' + e.convExternalId;
    const QString messageId = messageIdPrefix + e.providerMsgId;
    const qint64 now = m_db->nowMs();
    const qint64 ts = e.ts.value_or(now);

    // The engines write the same file: both upserts accept a row that an engine stored first.
    const bool conversationStored = burst.counted(burst.writes.upsertConversation(
        { conversationId, burst.workspaceId, channel, slug, e.convExternalId, e.convTitle, ts, now }));
    if (conversationStored) {
        const QString handleKey = channel + u'\n' + e.convExternalId;
        auto resolved = burst.resolvedContacts.find(handleKey);
        if (resolved == burst.resolvedContacts.end() || resolved->first != e.convTitle) {
            resolved = burst.resolvedContacts.insert(
                handleKey,
                { e.convTitle, ContactQueries(*m_db).ensureContactId(channel, e.convExternalId, e.convTitle) });
        }
        const QString contactId = resolved->second;
        if (burst.linkedConversations.value(conversationId) != contactId) {
            burst.counted(burst.writes.linkConversation(conversationId, contactId));
            burst.linkedConversations.insert(conversationId, contactId);
        }
    }

    // Engines report messages again (reconnects, history pages); only a row stored for the first time is news.
    const bool existed = burst.writes.messageExists(messageId);
    const bool stored = burst.counted(
        burst.writes.upsertMessage({ messageId, burst.workspaceId, conversationId, e.direction, e.body, e.sender, ts,
                                     e.providerMsgId, e.mediaType, e.mediaPath, u"local"_s, now }));
    if (e.mediaPath)
        setMediaDownloadStatus(messageId, std::nullopt);

    if (stored && !existed && e.direction == u"IN"_s && !e.historical) {
        burst.counted(burst.writes.countUnread(conversationId));
        const QString contactId = contactIdFor(channel, e.convExternalId);
        if (m_openContactId != contactId && !isMutedInBurst(contactId, burst)) {
            const QString name = e.convTitle.value_or(e.sender.value_or(e.convExternalId));
            burst.notifications.append({ contactId, name, channel, e.body });
        }
    }
    burst.revisionChanged = true;
}

bool EngineManager::isMutedInBurst(const QString& contactId, Burst& burst)
{
    const auto known = burst.muted.constFind(contactId);
    if (known != burst.muted.cend())
        return *known;
    const bool muted = ContactQueries(*m_db).isMuted(contactId);
    burst.muted.insert(contactId, muted);
    return muted;
}

void EngineManager::ingestPhone(const QUuid& accountId, const PhoneEvent& e, Burst& burst)
{
    if (!m_contacts)
        return;
    const std::optional<ContactsBridge::Entry> entry = m_contacts->match(e.phone);
    if (!entry)
        return;
    const QString contactId = contactIdFor(channelCodeOf(accountId), e.jid);
    burst.counted(ContactQueries(*m_db).setContactName(contactId, entry->name));
    burst.resolvedContacts.clear();
    if (!entry->image.isEmpty()) {
        const std::optional<Account> account = startedAccount(accountId);
        const QString slug = account ? account->slug : u"x"_s;
        if (const std::optional<QString> path = writeAddressBookPhoto(e.jid, slug, entry->image))
            burst.counted(ContactQueries(*m_db).setContactAvatar(contactId, *path));
    }
    burst.revisionChanged = true;
}

std::optional<QString> EngineManager::addressBookPhotoPath(const QString& jid, const QString& account)
{
    // The slug comes from the accounts file, which other programs can write: it must not climb out of the folder.
    if (!AccountStore::isValidSlug(account))
        return std::nullopt;
    QString name;
    for (const QChar c : jid) {
        if (isFileNameCharacter(c))
            name += c;
    }
    return AppPaths::dataFolder() + u"/media/"_s + account + u"/avatars/"_s + name + u"-ab.jpg"_s;
}

std::optional<QString> EngineManager::writeAddressBookPhoto(const QString& jid, const QString& account,
                                                            const QByteArray& data)
{
    const std::optional<QString> path = addressBookPhotoPath(jid, account);
    if (!path) {
        qWarning("EngineManager.writeAddressBookPhoto: refused the invalid account slug \"%s\"",
                 qUtf8Printable(account));
        return std::nullopt;
    }
    PrivateFiles::makeFolder(QFileInfo(*path).absolutePath());
    // Written beside and renamed over, so a link planted at the name is replaced rather than followed.
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(data) != data.size() || !file.commit()) {
        qWarning("EngineManager.writeAddressBookPhoto: writing the picture failed: %s",
                 qUtf8Printable(file.errorString()));
        return std::nullopt;
    }
    return *path;
}

void EngineManager::handleMediaEvent(const MediaEvent& e, Burst& burst)
{
    const QString messageId = messageIdPrefix + e.providerMsgId;
    if (e.state == u"requested"_s) {
        setMediaDownloadStatus(messageId, MediaDownloadStatus::downloading());
    } else if (e.state == u"success"_s) {
        if (e.mediaPath)
            burst.counted(MessageQueries(*m_db).updateMessageMedia(e.providerMsgId, e.mediaType, *e.mediaPath));
        setMediaDownloadStatus(messageId, std::nullopt);
        burst.revisionChanged = true;
    } else if (e.state == u"failed"_s) {
        setMediaDownloadStatus(messageId, MediaDownloadStatus::failed(e.error.value_or(mediaFetchFailed)));
        burst.revisionChanged = true;
    }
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
    const int total = ContactQueries(*m_db).totalUnread();
    setUnreadTotal(total);
    if (m_badge && m_badgeCount != total) {
        m_badgeCount = total;
        m_badge->setCount(total);
    }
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
