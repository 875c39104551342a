// What the inbox's lists, the thread pane, the inspector, the approvals bar, the palette and the compose sheet ask
// the inbox to do.

#include "inbox/InboxController.h"

#include "db/LocalDB.h"
#include "db/WAName.h"
#include "engines/AccountStore.h"
#include "base/Channel.h"
#include "engines/EngineCommands.h"
#include "engines/EngineManager.h"

#include <algorithm>

namespace {
using namespace Qt::StringLiterals;

const QString whatsApp = u"WHATSAPP"_s;

QString numericCharacters(const QString& text)
{
    QString digits;
    const QList<uint> scalars = text.toUcs4();
    for (const uint scalar : scalars) {
        if (QChar::isNumber(char32_t(scalar)))
            digits += QString::fromUcs4(reinterpret_cast<const char32_t*>(&scalar), 1);
    }
    return digits;
}

// The personal chat id the engines use for a phone number: its digits at WhatsApp's user server.
QString personalChatId(const QString& digits)
{
    return digits + u'@' + WAName::userServer;
}
} // namespace

void InboxController::notAccountConnected(const QString& slug)
{
    setSendError(u"Account "_s + slug + u" is not connected"_s);
}

// ---- Thread pane and inspector --------------------------------------------------------------------------------------

void InboxController::markRead(const ContactRow& contact)
{
    m_engine.db()->markRead(contact.id);
    if (!contact.platforms.contains(whatsApp))
        return;
    const std::optional<ReplyTarget> target = m_engine.db()->replyTarget(contact.id, whatsApp);
    if (!target)
        return;
    if (const std::optional<Account> account = accountBySlug(target->account))
        m_engine.markRead(*account, target->chatId);
}

void InboxController::send()
{
    const QString text = m_composer.trimmed();
    const std::optional<ContactRow> contact = selected();
    if (text.isEmpty() || !contact)
        return;
    const std::optional<ReplyTarget> target = m_engine.db()->replyTarget(contact->id, m_replyPlatform);
    if (!target) {
        setSendError(u"No "_s + channelLabel(m_replyPlatform) + u" conversation for this contact"_s);
        return;
    }
    const std::optional<Account> account = accountBySlug(target->account);
    if (!account || !m_engine.sendText(*account, target->chatId, text)) {
        notAccountConnected(target->account);
        return;
    }
    rememberReplyPlatform(m_replyPlatform, *contact);
    setSendError(std::nullopt);
    setComposer(QString());
}

void InboxController::sendVoice(const QString& path)
{
    const std::optional<ContactRow> contact = selected();
    if (!contact)
        return;
    const std::optional<ReplyTarget> target = m_engine.db()->replyTarget(contact->id, m_replyPlatform);
    if (!target)
        return;
    const std::optional<Account> account = accountBySlug(target->account);
    if (!account)
        return;
    if (!m_engine.sendAudio(*account, target->chatId, path)) {
        notAccountConnected(target->account);
        return;
    }
    rememberReplyPlatform(m_replyPlatform, *contact);
    setSendError(std::nullopt);
}

void InboxController::loadMore()
{
    const std::optional<ContactRow> contact = selected();
    if (!contact)
        return;
    const std::optional<ReplyTarget> target = m_engine.db()->replyTarget(contact->id, whatsApp);
    if (!target)
        return;
    const std::optional<Account> account = accountBySlug(target->account);
    if (!account)
        return;
    if (!m_engine.loadMoreHistory(*account, target->chatId, loadMoreCount))
        notAccountConnected(target->account);
}

void InboxController::callOnWhatsApp(bool video)
{
    // The chat link is all Linux offers: no desktop client here takes a scripted press of its call menu item, so
    // video and voice open the same chat.
    Q_UNUSED(video);
    const std::optional<ContactRow> contact = selected();
    if (!contact)
        return;
    const std::optional<ReplyTarget> target = m_engine.db()->replyTarget(contact->id, whatsApp);
    const QString suffix = u'@' + WAName::userServer;
    if (!target || !target->chatId.endsWith(suffix))
        return;
    const QString digits = numericCharacters(target->chatId.chopped(suffix.size()));
    if (digits.isEmpty())
        return;
    const QUrl url(u"https://wa.me/"_s + digits);
    if (!url.isValid() || !m_urlOpener)
        return;
    m_urlOpener(url);
}

void InboxController::reactToMessage(const QString& messageId, const QString& direction, const QString& channel,
                                     const QString& emoji)
{
    const std::optional<ContactRow> contact = selected();
    if (!contact)
        return;
    // The reaction belongs in the chat the message is in: a contact can have several conversations on one channel
    // (two accounts, a merge), and the contact's newest one would not know the message.
    std::optional<ReplyTarget> target;
    const auto row = std::find_if(m_thread.cbegin(), m_thread.cend(),
                                  [&messageId](const UnifiedMsgRow& r) { return r.id == messageId; });
    if (row != m_thread.cend() && !row->accountId.isEmpty() && !row->externalId.isEmpty())
        target = ReplyTarget { row->accountId, row->externalId };
    else
        target = m_engine.db()->replyTarget(contact->id, channel);
    if (!target)
        return;
    const std::optional<Account> account = accountBySlug(target->account);
    if (!account)
        return;

    const QString providerMsgId = messageId.section(u':', -1);
    const bool fromMe = direction == u"OUT"_s;
    if (!m_engine.writeCommand(*account, EngineCommands::react(target->chatId, providerMsgId, fromMe, emoji))) {
        notAccountConnected(target->account);
        return;
    }
    m_engine.db()->setReaction(messageId, emoji);
    // The raised revision reloads the list and the thread.
    raiseRevision();
}

void InboxController::deleteMessageLocal(const QString& messageId)
{
    m_engine.db()->deleteMessageLocal(messageId);
    raiseRevision();
}

void InboxController::forwardAsDraft(const QString& targetContactId, const QString& text)
{
    LocalDB& db = *m_engine.db();
    const std::optional<QString> conversationId
        = db.scalar(u"SELECT id FROM unified_conversation WHERE contact_id=? AND deleted_at IS NULL "
                    "ORDER BY last_ts DESC LIMIT 1;"_s,
                    { targetContactId });
    if (!conversationId)
        return;
    db.queueDraft(*conversationId, text, u"forward"_s);
    m_engine.refreshDrafts();
}

void InboxController::copyText(const QString& text)
{
    if (m_textCopier)
        m_textCopier(text);
}

void InboxController::addNote(const QString& text)
{
    if (!m_selectedId || WAName::trimBlanks(text).isEmpty())
        return;
    m_engine.db()->addNote(*m_selectedId, text);
    loadNotes();
}

// ---- List pane and top bar -----------------------------------------------------------------------------------------

void InboxController::moveSelection(int step)
{
    const QList<ContactRow> rows = visible();
    if (rows.isEmpty())
        return;
    qsizetype current = 0;
    if (m_selectedId) {
        const auto found = std::find_if(rows.cbegin(), rows.cend(),
                                        [this](const ContactRow& row) { return row.id == *m_selectedId; });
        if (found != rows.cend())
            current = found - rows.cbegin();
    }
    const qsizetype next = std::clamp<qsizetype>(current + step, 0, rows.size() - 1);
    setSelectedId(rows.at(next).id);
}

void InboxController::markReadFromList(const ContactRow& contact)
{
    markRead(contact);
    raiseRevision();
}

void InboxController::toggleArchived(const ContactRow& contact)
{
    if (m_filter == InboxFilter::archived) {
        m_engine.db()->unarchiveContact(contact.id);
    } else {
        m_engine.db()->archiveContact(contact.id);
        if (m_selectedId == contact.id)
            setSelectedId(std::nullopt);
    }
    raiseRevision();
}

void InboxController::toggleMuted(const ContactRow& contact)
{
    m_engine.db()->setMuted(contact.id, !contact.isMuted);
    raiseRevision();
}

void InboxController::openMessageHit(const MessageHit& hit)
{
    setSelectedId(hit.contactId);
    setJumpMsgId(hit.id);
}

void InboxController::clearActiveEmptyFilter()
{
    setChannelFilter(std::nullopt);
    setAccountFilter(std::nullopt);
    if (m_filter != InboxFilter::archived)
        setFilter(InboxFilter::all);
    if (!WAName::trimBlanks(m_search).isEmpty())
        setSearch(QString());
    reload();
}

void InboxController::markAllRead()
{
    m_engine.db()->markAllRead();
    raiseRevision();
}

// ---- Approvals bar -------------------------------------------------------------------------------------------------

void InboxController::requestConfirm(const PendingDraft& draft)
{
    setConfirmDraft(draft);
}

void InboxController::confirmSend()
{
    if (!m_confirmDraft)
        return;
    const PendingDraft draft = *m_confirmDraft;
    approveDraft(draft);
    setConfirmDraft(std::nullopt);
}

void InboxController::cancelConfirm()
{
    setConfirmDraft(std::nullopt);
}

bool InboxController::draftStillShownAs(const PendingDraft& draft)
{
    // The bar and its dialog show a copy that may be seconds old; the list republished now tells whether another
    // approval, a rejection or an acknowledgement came first. The moves below are guarded in the database too.
    m_engine.refreshDrafts();
    const QList<PendingDraft>& drafts = m_engine.pendingDrafts();
    const auto current
        = std::find_if(drafts.cbegin(), drafts.cend(), [&draft](const PendingDraft& d) { return d.id == draft.id; });
    return current != drafts.cend() && current->status.toLower() == draft.status.toLower();
}

void InboxController::approveDraft(const PendingDraft& draft)
{
    if (!draftStillShownAs(draft))
        return;
    LocalDB& db = *m_engine.db();
    const std::optional<Account> account = accountBySlug(draft.accountId);
    if (!account) {
        db.markDraftFailed(draft.id, u"Account "_s + draft.accountId + u" is no longer connected"_s);
        m_engine.refreshDrafts();
        return;
    }
    // A failed draft goes back through "approved", the one status delivery may take it from besides "pending".
    if (draft.status.toLower() == u"failed"_s && !db.markDraft(draft.id, u"approved"_s)) {
        m_engine.refreshDrafts();
        return;
    }
    m_engine.deliver(draft, *account);
    m_engine.refreshDrafts();
}

void InboxController::discardDraft(const PendingDraft& draft)
{
    if (!draftStillShownAs(draft))
        return;
    m_engine.db()->markDraft(draft.id, u"rejected"_s);
    m_engine.refreshDrafts();
}

// ---- Palette and compose ------------------------------------------------------------------------------------------

void InboxController::openContactFromPalette(const QString& contactId)
{
    setShowPalette(false);
    setSearch(QString());
    m_selectAfterReload = contactId;
    reload();
}

void InboxController::runPaletteAction(PaletteAction action)
{
    setShowPalette(false);
    switch (action) {
    case PaletteAction::archiveCurrent:
        if (const std::optional<ContactRow> contact = selected()) {
            m_engine.db()->archiveContact(contact->id);
            setSelectedId(std::nullopt);
            raiseRevision();
        }
        break;
    case PaletteAction::muteCurrent:
        if (const std::optional<ContactRow> contact = selected()) {
            m_engine.db()->setMuted(contact->id, !contact->isMuted);
            raiseRevision();
        }
        break;
    case PaletteAction::toggleCRM:
        setShowCRM(!m_showCRM);
        break;
    case PaletteAction::markAllRead:
        markAllRead();
        break;
    }
}

void InboxController::closePalette()
{
    setShowPalette(false);
}

void InboxController::composeNew(const Account& account, const QString& recipient, const QString& message)
{
    const QString trimmed = WAName::trimBlanks(recipient);
    const Channel channel = channelOf(account);
    const QString code = channelRawValue(channel);
    const QString externalId = channel == Channel::WhatsApp ? personalChatId(numericCharacters(trimmed)) : trimmed;

    LocalDB& db = *m_engine.db();
    const QString conversationId = db.ensureConversation(code, account.slug, externalId, trimmed);
    db.queueDraft(conversationId, message, u"compose"_s);
    m_engine.refreshDrafts();
    // The reload that the raised revision causes opens the new conversation, its pending draft in the bar.
    m_selectAfterReload = u"ct:"_s + code + u':' + externalId;
    raiseRevision();
}
