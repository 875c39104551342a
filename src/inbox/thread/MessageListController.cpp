#include "inbox/thread/MessageListController.h"

#include "base/Scheduler.h"
#include "engines/EngineManager.h"
#include "inbox/thread/BubbleAudio.h"

#include <QSet>

#include <algorithm>
#include <utility>

const QStringList& MessageListController::quickEmojis()
{
    static const QStringList emojis
        = { QStringLiteral("\U0001F44D"), QStringLiteral("\u2764\uFE0F"), QStringLiteral("\U0001F602"),
            QStringLiteral("\U0001F62E"), QStringLiteral("\U0001F64F"),   QStringLiteral("\u2705") };
    return emojis;
}

QString MessageListController::emptyText()
{
    return QStringLiteral("No messages yet \u2014 this conversation will fill when local messages sync.");
}

bool MessageListController::canReact(const QString& platform)
{
    static const QSet<QString> reactableChannels = { QStringLiteral("WHATSAPP"), QStringLiteral("DISCORD"),
                                                     QStringLiteral("SLACK"), QStringLiteral("TELEGRAM") };
    return reactableChannels.contains(platform);
}

MessageListController::MessageListController(EngineManager* engine, Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_engine(engine)
    , m_scheduler(scheduler)
{
    if (engine) {
        connect(engine, &EngineManager::mediaDownloadStatusChanged, this,
                &MessageListController::mediaDownloadStatusChanged);
    }
}

MessageListController::~MessageListController() = default;

void MessageListController::setContact(const ContactRow& contact)
{
    if (m_hasContact && contact == m_contact)
        return;
    const bool idChanged = m_hasContact && contact.id != m_contact.id;
    // A body that arrives for the previous contact has nothing left to do.
    if (idChanged) {
        m_pending.clear();
        m_olderRequested = false;
    }
    m_contact = contact;
    m_hasContact = true;
    emit contactChanged();
    // A pending jump is carried out by the item count and jump changes that come with the new contact.
    if (idChanged && !m_jumpMsgId)
        emit scrollToBottomRequested(false);
}

void MessageListController::setItems(const QList<ThreadItem>& items)
{
    const bool countChanged = items.size() != m_items.size();
    m_items = items;
    pruneAudio();
    emit itemsChanged();
    if (!countChanged)
        return;
    if (std::exchange(m_olderRequested, false))
        return;
    if (!m_jumpMsgId)
        emit scrollToBottomRequested(true);
    else if (indexOfIdentity(*m_jumpMsgId) >= 0)
        jumpTo(m_jumpMsgId);
}

void MessageListController::setForwardTargets(const QList<ContactRow>& targets)
{
    if (targets == m_forwardTargets)
        return;
    m_forwardTargets = targets;
    emit forwardTargetsChanged();
}

void MessageListController::setJumpMsgId(const std::optional<QString>& messageId)
{
    if (messageId == m_jumpMsgId)
        return;
    m_jumpMsgId = messageId;
    jumpTo(m_jumpMsgId);
}

void MessageListController::setHasOlder(bool hasOlder)
{
    if (hasOlder == m_hasOlder)
        return;
    m_hasOlder = hasOlder;
    emit hasOlderChanged();
}

bool MessageListController::showsLoadOlder() const
{
    return m_hasOlder && m_contact.platforms.contains(QStringLiteral("WHATSAPP"));
}

int MessageListController::indexOfIdentity(const QString& identity) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).identity() == identity)
            return i;
    }
    return -1;
}

std::optional<MediaDownloadStatus> MessageListController::mediaDownloadStatus(const QString& messageId) const
{
    if (!m_engine)
        return std::nullopt;
    return m_engine->mediaDownloadStatus(messageId);
}

BubbleAudio* MessageListController::audioFor(const QString& messageId, const QString& path)
{
    BubbleAudio*& audio = m_audio[messageId];
    if (audio && audio->path() != path) {
        audio->deleteLater();
        audio = nullptr;
    }
    if (!audio)
        audio = new BubbleAudio(path, m_playerFactory, this);
    return audio;
}

void MessageListController::setAudioPlayerFactory(AudioPlayerFactory factory)
{
    m_playerFactory = std::move(factory);
}

void MessageListController::shown()
{
    if (m_jumpMsgId)
        jumpTo(m_jumpMsgId);
    else
        emit scrollToBottomRequested(false);
}

void MessageListController::loadOlder()
{
    if (m_loadingMore)
        return;
    m_loadingMore = true;
    m_olderRequested = true;
    emit loadingMoreChanged(true);
    emit loadMoreRequested();
    // The older messages come later through ingestion, if at all; the button is offered again after a while either
    // way.
    m_scheduler.schedule(loadingMoreMs, this, [this] {
        m_loadingMore = false;
        m_olderRequested = false;
        emit loadingMoreChanged(false);
    });
}

void MessageListController::copyMessage(const UnifiedMsgRow& row)
{
    withFullBody({ Pending::Action::Copy, row, {} });
}

void MessageListController::deleteMessage(const UnifiedMsgRow& row)
{
    emit deleteMessageRequested(row.id);
}

void MessageListController::forwardMessage(const UnifiedMsgRow& row, const QString& targetContactId)
{
    withFullBody({ Pending::Action::Forward, row, targetContactId });
}

void MessageListController::react(const UnifiedMsgRow& row, const QString& emoji)
{
    emit reactRequested(row.id, row.direction, row.platform, emoji);
}

void MessageListController::showFullText(const UnifiedMsgRow& row)
{
    withFullBody({ Pending::Action::Show, row, {} });
}

void MessageListController::withFullBody(Pending pending)
{
    if (!pending.row.bodyCut) {
        complete(pending);
        return;
    }
    const QString id = pending.row.id;
    const bool asked = std::any_of(m_pending.cbegin(), m_pending.cend(),
                                   [&id](const Pending& waiting) { return waiting.row.id == id; });
    m_pending.append(std::move(pending));
    if (!asked)
        emit fullBodyRequested(id);
}

void MessageListController::fullBodyRead(const QString& messageId, const std::optional<QString>& body)
{
    QList<Pending> ready;
    m_pending.removeIf([&](const Pending& pending) {
        if (pending.row.id != messageId)
            return false;
        ready.append(pending);
        return true;
    });
    for (Pending& pending : ready) {
        if (body) {
            pending.row.body = *body;
            pending.row.bodyCut = false;
        }
        complete(pending);
    }
}

void MessageListController::complete(const Pending& pending)
{
    const UnifiedMsgRow& row = pending.row;
    switch (pending.action) {
    case Pending::Action::Show:
        emit fullTextRequested(row.id, row.body);
        return;
    case Pending::Action::Copy: {
        const QString readable = ThreadBuilder::readableText(row);
        emit copyTextRequested(readable.isEmpty() ? row.body : readable);
        return;
    }
    case Pending::Action::Forward:
        emit forwardMessageRequested(pending.target, row.body);
        return;
    }
}

void MessageListController::retryMediaDownload(const UnifiedMsgRow& row)
{
    if (m_engine)
        m_engine->retryMediaDownload(row);
}

void MessageListController::jumpTo(const std::optional<QString>& messageId)
{
    if (!messageId || indexOfIdentity(*messageId) < 0)
        return;
    const QString identity = *messageId;
    m_scheduler.schedule(jumpDelayMs, this, [this, identity] { jumpStep(identity); });
}

void MessageListController::jumpStep(const QString& identity)
{
    emit scrollToCenterRequested(identity);
    setHighlightId(identity);
    m_scheduler.schedule(highlightMs, this, [this, identity] {
        // A newer jump's highlight stays.
        if (m_highlightId == identity)
            setHighlightId(std::nullopt);
    });
    if (m_jumpMsgId) {
        m_jumpMsgId.reset();
        emit jumpMsgIdChanged(m_jumpMsgId);
    }
}

void MessageListController::setHighlightId(const std::optional<QString>& id)
{
    if (id == m_highlightId)
        return;
    m_highlightId = id;
    emit highlightIdChanged(id);
}

void MessageListController::pruneAudio()
{
    if (m_audio.isEmpty())
        return;
    QSet<QString> present;
    for (const ThreadItem& item : std::as_const(m_items)) {
        if (item.isMessage())
            present.insert(item.msg().row.id);
    }
    for (auto it = m_audio.begin(); it != m_audio.end();) {
        if (present.contains(it.key())) {
            ++it;
            continue;
        }
        if (it.value())
            it.value()->deleteLater();
        it = m_audio.erase(it);
    }
}
