// What the inbox's lists, the inspector, the approvals bar, the palette and the compose sheet ask the inbox to do.

#include "inbox/InboxController.h"

#include "base/Channel.h"
#include "db/CRMQueries.h"
#include "db/ContactQueries.h"
#include "db/DraftQueries.h"
#include "db/LocalDB.h"
#include "db/WAName.h"
#include "engines/DraftDispatcher.h"
#include "engines/EngineManager.h"
#include "inbox/thread/ThreadPaneController.h"

#include <algorithm>

namespace {
using namespace Qt::StringLiterals;

// The personal chat id the engines use for a phone number: its digits at WhatsApp's user server.
QString personalChatId(const QString& digits)
{
    return digits + u'@' + WAName::userServer;
}
} // namespace

// ---- Inspector ------------------------------------------------------------------------------------------------------

Result<void> InboxController::addNote(const QString& text)
{
    if (!m_selectedId || WAName::trimBlanks(text).isEmpty())
        return {};
    // The inspector that asked shows a failure beside its note field, so it is only logged here.
    const Result<void> added
        = m_db->press(u"Saving the note"_s, [&] { return CRMQueries(*m_db).addNote(*m_selectedId, text); });
    added.logIfFailed("InboxController.addNote");
    loadNotes();
    return added;
}

// ---- List pane and top bar -----------------------------------------------------------------------------------------

void InboxController::moveSelection(int step)
{
    const QList<ContactRow> rows = shownOrder();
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
    m_thread->markContactRead(contact);
    raiseRevision();
}

void InboxController::toggleArchived(const ContactRow& contact)
{
    if (filter() == InboxFilter::archived) {
        report(m_db->press(u"Unarchiving the conversation"_s,
                           [&] { return ContactQueries(*m_db).unarchiveContact(contact.id); }),
               "InboxController.toggleArchived");
    } else {
        if (report(m_db->press(u"Archiving the conversation"_s,
                               [&] { return ContactQueries(*m_db).archiveContact(contact.id); }),
                   "InboxController.toggleArchived")
            && m_selectedId == contact.id)
            setSelectedId(std::nullopt);
    }
    raiseRevision();
}

void InboxController::toggleMuted(const ContactRow& contact)
{
    report(m_db->press(u"Changing the mute of the conversation"_s,
                       [&] { return ContactQueries(*m_db).setMuted(contact.id, !contact.isMuted); }),
           "InboxController.toggleMuted");
    raiseRevision();
}

void InboxController::openMessageHit(const MessageHit& hit)
{
    setSelectedId(hit.contactId);
    m_thread->setJumpMsgId(hit.id);
}

void InboxController::markAllRead()
{
    report(m_db->press(u"Marking every conversation read"_s, [&] { return ContactQueries(*m_db).markAllRead(); }),
           "InboxController.markAllRead");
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
    m_dispatcher.refreshDrafts();
    const QList<PendingDraft>& drafts = m_dispatcher.pendingDrafts();
    const auto current
        = std::find_if(drafts.cbegin(), drafts.cend(), [&draft](const PendingDraft& d) { return d.id == draft.id; });
    return current != drafts.cend() && current->status.toLower() == draft.status.toLower();
}

void InboxController::approveDraft(const PendingDraft& draft)
{
    if (!draftStillShownAs(draft))
        return;
    DraftQueries drafts(*m_db);
    const std::optional<Account> account = accountBySlug(draft.accountId);
    if (!account) {
        report(m_db->press(u"Failing the draft"_s,
                           [&] {
                               return drafts.markDraftFailed(
                                   draft.id, u"Account "_s + draft.accountId + u" is no longer connected"_s);
                           }),
               "InboxController.approveDraft");
        m_dispatcher.refreshDrafts();
        return;
    }
    // The user's Send approves the draft first: delivery takes only approved drafts.
    if (draft.status.toLower() == u"failed"_s || draft.status.toLower() == u"pending"_s) {
        const Result<bool> approved
            = m_db->press(u"Approving the draft"_s, [&] { return drafts.markDraft(draft.id, u"approved"_s); });
        if (!report(approved, "InboxController.approveDraft") || !approved.value()) {
            m_dispatcher.refreshDrafts();
            return;
        }
        // What an earlier press of the bar could not do no longer holds.
        setErrorText(QString());
    }
    m_dispatcher.deliver(draft, *account);
    m_dispatcher.refreshDrafts();
}

void InboxController::discardDraft(const PendingDraft& draft)
{
    if (!draftStillShownAs(draft))
        return;
    if (report(m_db->press(u"Rejecting the draft"_s,
                           [&] { return DraftQueries(*m_db).markDraft(draft.id, u"rejected"_s); }),
               "InboxController.discardDraft"))
        setErrorText(QString());
    m_dispatcher.refreshDrafts();
}

// ---- Palette and compose ------------------------------------------------------------------------------------------

void InboxController::openContactFromPalette(const QString& contactId)
{
    setShowPalette(false);
    setSearch(QString());
    requestSelection(contactId);
    reload();
}

void InboxController::runPaletteAction(PaletteAction action)
{
    setShowPalette(false);
    switch (action) {
    case PaletteAction::archiveCurrent:
        if (const std::optional<ContactRow> contact = selected()) {
            if (report(m_db->press(u"Archiving the conversation"_s,
                                   [&] { return ContactQueries(*m_db).archiveContact(contact->id); }),
                       "InboxController.runPaletteAction"))
                setSelectedId(std::nullopt);
            raiseRevision();
        }
        break;
    case PaletteAction::muteCurrent:
        if (const std::optional<ContactRow> contact = selected()) {
            report(m_db->press(u"Changing the mute of the conversation"_s,
                               [&] { return ContactQueries(*m_db).setMuted(contact->id, !contact->isMuted); }),
                   "InboxController.runPaletteAction");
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

Result<void> InboxController::composeNew(const Account& account, const QString& recipient, const QString& message)
{
    const QString trimmed = WAName::trimBlanks(recipient);
    const Channel channel = channelOf(account);
    const QString code = channelRawValue(channel);
    const QString externalId = channel == Channel::WhatsApp ? personalChatId(WAName::numbersOf(trimmed)) : trimmed;

    LocalDB& db = *m_db;
    // The conversation and its draft are one press: a refused draft leaves no empty conversation behind.
    const Result<void> queued = db.press(u"Queueing the draft"_s, [&]() -> Result<void> {
        const Result<QString> conversationId
            = ContactQueries(db).ensureConversation(code, account.slug, externalId, trimmed);
        if (!conversationId.ok())
            return Failure { conversationId.error() };
        return DraftQueries(db).queueDraft(*conversationId, message, u"compose"_s);
    });
    if (!queued.logIfFailed("InboxController.composeNew"))
        return queued;
    m_dispatcher.refreshDrafts();
    // The next read lists the new conversation and opens it, its pending draft in the bar.
    requestSelection(u"ct:"_s + code + u':' + externalId);
    raiseRevision();
    m_list->scheduleReload();
    return {};
}
