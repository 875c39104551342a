#include "engines/IngestBurst.h"

#include "base/AppPaths.h"
#include "base/PrivateFiles.h"
#include "db/ContactQueries.h"
#include "db/DraftQueries.h"
#include "db/LocalDB.h"
#include "db/MessageQueries.h"
#include "engines/AccountStore.h"

#include <QDebug>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <span>
#include <utility>

#include <variant>

namespace {
using namespace Qt::StringLiterals;

const QString messageIdPrefix = u"wa:msg:"_s;
const QString mediaFetchFailed = u"Couldn't fetch this media from WhatsApp."_s;

template<class... F> struct Overloaded : F...
{
    using F::operator()...;
};

bool isFileNameCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
}
} // namespace

IngestBurst::IngestBurst(LocalDB& db, IngestQueries& writes, const IngestJob& job, Memory& memory)
    : m_db(db)
    , m_job(job)
    , m_writes(writes)
    , m_memory(memory)
{
    m_outcome.accountId = job.accountId;
    m_outcome.bursts = job.bursts;
}

std::optional<IngestOutcome> IngestBurst::apply()
{
    const LocalDB::TransientCheck transient(m_db);
    m_workspaceId = m_db.activeWorkspaceId(true);
    for (const EngineEvent& event : m_job.events) {
        // Messages gather until another kind of event comes, which then finds them stored, as it would alone.
        if (!std::holds_alternative<MessageEvent>(event) && !m_pendingMessages.isEmpty() && !flush())
            return std::nullopt;
        std::visit(Overloaded {
                       [&](const MessageEvent& e) { ingestMessage(e); },
                       [&](const AvatarEvent& e) {
                           const std::optional<QString> path = acceptedPath(e.path, "avatar");
                           if (!path)
                               return;
                           counted(ContactQueries(m_db).setContactAvatar(contactIdFor(e.jid), *path));
                           m_outcome.revisionChanged = true;
                       },
                       [&](const MsgStatusEvent& e) {
                           counted(m_writes.raiseMessageStatus(e.providerMsgId, e.status));
                           m_outcome.revisionChanged = true;
                       },
                       [&](const ReactionEvent& e) {
                           counted(MessageQueries(m_db).setReactionByProviderMsgId(e.targetProviderMsgId, e.emoji));
                           m_outcome.revisionChanged = true;
                       },
                       [&](const MediaEvent& e) { ingestMedia(e); },
                       [&](const ContactNameEvent& e) {
                           if (e.name.isEmpty())
                               return;
                           counted(ContactQueries(m_db).setContactName(contactIdFor(e.jid), e.name,
                                                                       ContactQueries::NameSource::ContactName));
                           m_memory.resolvedContacts.clear();
                           m_outcome.revisionChanged = true;
                       },
                       [&](const PhoneEvent& e) { ingestPhone(e); },
                       [&](const SendAckEvent& e) { ingestSendAck(e); },
                       [](const auto&) {},
                   },
                   event);
        // After a busy or full file SQLite may have ended the transaction itself: the rest would run statement by
        // statement, each able to fail on its own and be lost.
        if (transient.failed() || !m_db.inTransaction())
            return std::nullopt;
    }
    if (!flush() || transient.failed() || !m_db.inTransaction())
        return std::nullopt;
    return m_outcome;
}

void IngestBurst::ingestMessage(const MessageEvent& e)
{
    const QString conversationId = u"wa:"_s + m_job.slug + u':' + e.convExternalId;
    const QString messageId = messageIdPrefix + e.providerMsgId;
    const qint64 now = m_db.nowMs();
    const qint64 ts = e.ts.value_or(now);
    const std::optional<QString> mediaPath = e.mediaPath ? acceptedPath(*e.mediaPath, "message") : std::nullopt;

    const QString handleKey = m_job.channel + u'\n' + e.convExternalId;
    const auto resolved = m_memory.resolvedContacts.constFind(handleKey);
    if (resolved == m_memory.resolvedContacts.cend() || *resolved != e.convTitle) {
        counted(m_writes.ensureContact(m_job.channel, e.convExternalId, e.convTitle, m_workspaceId, now));
        m_memory.resolvedContacts.insert(handleKey, e.convTitle);
    }

    // The engines write the same file: the upserts accept rows that an engine stored first.
    auto place = m_conversationPlaces.constFind(conversationId);
    if (place == m_conversationPlaces.cend()) {
        place = m_conversationPlaces.insert(conversationId, m_pendingConversations.size());
        m_pendingConversations.append({ conversationId, m_workspaceId, m_job.channel, m_job.slug, e.convExternalId,
                                        e.convTitle, ts, now, QString(), 0 });
    }
    IngestedConversation& conversation = m_pendingConversations[*place];
    if (e.convTitle)
        conversation.title = e.convTitle;
    conversation.lastTs = std::max(conversation.lastTs, ts);
    conversation.updatedAt = now;
    conversation.contactId = contactIdFor(e.convExternalId);

    m_pendingMessages.append({ { messageId, m_workspaceId, conversationId, e.direction, e.body, e.sender, ts,
                                 e.providerMsgId, e.mediaType, mediaPath, u"local"_s, now },
                               e.direction == u"IN"_s,
                               e.historical,
                               *place,
                               e.convTitle.value_or(e.sender.value_or(e.convExternalId)) });
    if (mediaPath)
        m_outcome.mediaChanges.append({ messageId, std::nullopt });
    m_outcome.revisionChanged = true;
}

template<class Write> bool IngestBurst::inRuns(qsizetype total, Write write)
{
    const LocalDB::TransientCheck transient(m_db);
    qsizetype from = 0;
    for (const qsizetype run : { 64, 16, 4, 1 }) {
        for (; total - from >= run; from += run) {
            if (write(from, run))
                continue;
            if (transient.failed() || !m_db.inTransaction())
                return false;
            for (qsizetype i = from; run > 1 && i < from + run; ++i) {
                if (!write(i, 1) && (transient.failed() || !m_db.inTransaction()))
                    return false;
            }
        }
    }
    return true;
}

bool IngestBurst::flush()
{
    const QList<PendingMessage> messages = std::exchange(m_pendingMessages, {});
    QList<IngestedConversation> conversations = std::exchange(m_pendingConversations, {});
    m_conversationPlaces.clear();
    if (messages.isEmpty())
        return true;

    QList<IngestedMessage> rows;
    rows.reserve(messages.size());
    for (const PendingMessage& message : messages)
        rows.append(message.row);
    QList<bool> stored(messages.size(), false);
    const bool messagesWritten = inRuns(rows.size(), [&](qsizetype from, qsizetype count) {
        const Result<void> result = m_writes.upsertMessages(std::span(rows).subspan(from, count));
        // A run that fails is written again one by one: only those count as failed writes.
        if (count == 1)
            counted(result);
        std::fill_n(stored.begin() + from, count, result.ok());
        return result.ok();
    });
    if (!messagesWritten)
        return false;

    // Historical messages are marked too, so that the same message reported live later is no news.
    QList<qsizetype> inbound;
    QStringList inboundIds;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        if (stored.at(i) && messages.at(i).inbound) {
            inbound.append(i);
            inboundIds.append(messages.at(i).row.id);
        }
    }
    QSet<QString> marked;
    const bool countedWritten = inRuns(inboundIds.size(), [&](qsizetype from, qsizetype count) {
        const Result<QSet<QString>> result = m_writes.markCounted(std::span(inboundIds).subspan(from, count));
        if (count == 1)
            counted(result);
        if (result.ok())
            marked.unite(*result);
        return result.ok();
    });
    if (!countedWritten)
        return false;

    for (const qsizetype i : std::as_const(inbound)) {
        const PendingMessage& message = messages.at(i);
        // Marked now, and once: a message twice in the burst is news the first time only.
        if (!marked.remove(message.row.id) || message.historical)
            continue;
        IngestedConversation& conversation = conversations[message.conversation];
        ++conversation.newUnread;
        if (!isMuted(conversation.contactId))
            m_outcome.notifications.append({ conversation.contactId, message.name, m_job.channel, message.row.body });
    }

    const LocalDB::TransientCheck transient(m_db);
    for (const IngestedConversation& conversation : std::as_const(conversations)) {
        counted(m_writes.upsertConversation(conversation));
        if (transient.failed() || !m_db.inTransaction())
            return false;
    }
    return true;
}

bool IngestBurst::isMuted(const QString& contactId)
{
    const auto known = m_memory.muted.constFind(contactId);
    if (known != m_memory.muted.cend())
        return *known;
    const bool muted = m_writes.isMuted(contactId);
    m_memory.muted.insert(contactId, muted);
    return muted;
}

void IngestBurst::ingestPhone(const PhoneEvent& e)
{
    const auto entry = m_job.addressBook.constFind(e.phone);
    if (entry == m_job.addressBook.cend())
        return;
    const QString contactId = contactIdFor(e.jid);
    counted(ContactQueries(m_db).setContactName(contactId, entry->name, ContactQueries::NameSource::AddressBook));
    m_memory.resolvedContacts.clear();
    if (!entry->image.isEmpty()) {
        if (const std::optional<QString> path = writeAddressBookPhoto(e.jid, entry->image))
            counted(ContactQueries(m_db).setContactAvatar(contactId, *path));
    }
    m_outcome.revisionChanged = true;
}

void IngestBurst::ingestMedia(const MediaEvent& e)
{
    const QString messageId = messageIdPrefix + e.providerMsgId;
    if (e.state == u"requested"_s) {
        m_outcome.mediaChanges.append({ messageId, MediaDownloadStatus::downloading() });
    } else if (e.state == u"success"_s) {
        if (const std::optional<QString> path = e.mediaPath ? acceptedPath(*e.mediaPath, "media") : std::nullopt)
            counted(MessageQueries(m_db).updateMessageMedia(e.providerMsgId, e.mediaType, *path));
        m_outcome.mediaChanges.append({ messageId, std::nullopt });
        m_outcome.revisionChanged = true;
    } else if (e.state == u"failed"_s) {
        m_outcome.mediaChanges.append({ messageId, MediaDownloadStatus::failed(e.error.value_or(mediaFetchFailed)) });
        m_outcome.revisionChanged = true;
    }
}

void IngestBurst::ingestSendAck(const SendAckEvent& e)
{
    DraftQueries drafts(m_db);
    if (e.status == u"sent"_s || e.status == u"placed"_s)
        counted(drafts.markDraftCompleted(e.draftId, *e.status, e.providerMsgId));
    else
        counted(drafts.markDraftFailed(e.draftId, e.error.value_or(u"Send failed"_s)));
    m_outcome.draftsChanged = true;
}

std::optional<QString> IngestBurst::acceptedPath(const QString& path, const char* what) const
{
    // The thread opens these files and shows them; an engine must not point it at files of its own choosing.
    std::optional<QString> inside = AppPaths::insideDataFolder(path);
    if (!inside) {
        QDebug line = qWarning().nospace().noquote();
        line << "IngestBurst." << what << ": refused a path of " << m_job.slug << " outside the data folder: ";
        // Quoted, so that control characters in it cannot start a log line of their own.
        line.quote() << path;
    }
    return inside;
}

QString IngestBurst::contactIdFor(const QString& handle) const
{
    return u"ct:"_s + m_job.channel + u':' + handle;
}

std::optional<QString> IngestBurst::addressBookPhotoPath(const QString& jid, const QString& account)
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

std::optional<QString> IngestBurst::writeAddressBookPhoto(const QString& jid, const QByteArray& data) const
{
    const std::optional<QString> path = addressBookPhotoPath(jid, m_job.photoAccount);
    if (!path) {
        qWarning("IngestBurst.writeAddressBookPhoto: refused the invalid account slug \"%s\"",
                 qUtf8Printable(m_job.photoAccount));
        return std::nullopt;
    }
    PrivateFiles::makeFolder(QFileInfo(*path).absolutePath());
    // Written beside and renamed over, so a link planted at the name is replaced rather than followed.
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(data) != data.size() || !file.commit()) {
        qWarning("IngestBurst.writeAddressBookPhoto: writing the picture failed: %s",
                 qUtf8Printable(file.errorString()));
        return std::nullopt;
    }
    return *path;
}
