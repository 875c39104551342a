#include "inbox/thread/ThreadPaneBinding.h"

#include "inbox/InboxController.h"
#include "inbox/thread/ThreadPaneController.h"

ThreadPaneBinding::ThreadPaneBinding(InboxController& inbox, ThreadPaneController& pane)
    : QObject(&pane)
    , m_inbox(inbox)
    , m_pane(pane)
{
    // The inbox's inputs.
    connect(&inbox, &InboxController::selectedIdChanged, this, &ThreadPaneBinding::pushContact);
    connect(&inbox, &InboxController::contactsChanged, this, [this] {
        pushContact();
        pushForwardTargets();
    });
    connect(&inbox, &InboxController::threadChanged, this, &ThreadPaneBinding::pushThread);
    connect(&inbox, &InboxController::notesChanged, this, [this] { m_pane.setNotes(m_inbox.notes()); });

    // Two-way values: each setter notifies only on a change, so the echo of a change ends at once.
    connect(&inbox, &InboxController::composerChanged, this, [this] { m_pane.setComposer(m_inbox.composer()); });
    connect(&pane, &ThreadPaneController::composerChanged, &inbox, &InboxController::setComposer);
    connect(&inbox, &InboxController::replyPlatformChanged, this,
            [this] { m_pane.setReplyPlatform(m_inbox.replyPlatform()); });
    connect(&pane, &ThreadPaneController::replyPlatformChanged, &inbox, &InboxController::setReplyPlatform);
    connect(&inbox, &InboxController::showCRMChanged, this, [this] { m_pane.setShowCRM(m_inbox.showCRM()); });
    connect(&pane, &ThreadPaneController::showCRMChanged, &inbox, &InboxController::setShowCRM);
    connect(&inbox, &InboxController::jumpMsgIdChanged, this, [this] { m_pane.setJumpMsgId(m_inbox.jumpMsgId()); });
    connect(&pane, &ThreadPaneController::jumpMsgIdChanged, &inbox, &InboxController::setJumpMsgId);
    connect(&inbox, &InboxController::sendErrorChanged, this, [this] { m_pane.setSendError(m_inbox.sendError()); });
    connect(&pane, &ThreadPaneController::sendErrorChanged, &inbox, &InboxController::setSendError);
    connect(&inbox, &InboxController::composerEditingChanged, this,
            [this] { m_pane.setComposerEditing(m_inbox.composerEditing()); });
    connect(&pane, &ThreadPaneController::composerEditingChanged, &inbox, &InboxController::setComposerEditing);

    // The pane's requests.
    connect(&pane, &ThreadPaneController::sendRequested, &inbox, &InboxController::send);
    connect(&pane, &ThreadPaneController::callRequested, &inbox, [this] { m_inbox.callOnWhatsApp(false); });
    connect(&pane, &ThreadPaneController::sendVoiceRequested, &inbox, &InboxController::sendVoice);
    connect(&pane, &ThreadPaneController::loadMoreRequested, &inbox, &InboxController::loadMore);
    connect(&pane, &ThreadPaneController::copyTextRequested, &inbox, &InboxController::copyText);
    connect(&pane, &ThreadPaneController::deleteMessageRequested, &inbox, &InboxController::deleteMessageLocal);
    connect(&pane, &ThreadPaneController::forwardMessageRequested, &inbox, &InboxController::forwardAsDraft);
    connect(&pane, &ThreadPaneController::reactRequested, &inbox, &InboxController::reactToMessage);
    connect(&pane, &ThreadPaneController::markReadRequested, &inbox, &InboxController::markRead);

    m_pane.setComposer(inbox.composer());
    m_pane.setReplyPlatform(inbox.replyPlatform());
    m_pane.setShowCRM(inbox.showCRM());
    m_pane.setJumpMsgId(inbox.jumpMsgId());
    m_pane.setSendError(inbox.sendError());
    m_pane.setComposerEditing(inbox.composerEditing());
    m_pane.setNotes(inbox.notes());
    pushContact();
    pushThread();
    pushForwardTargets();
}

void ThreadPaneBinding::pushContact()
{
    const std::optional<ContactRow> selected = m_inbox.selected();
    // Without a selection the inbox does not show the pane; it keeps what it showed last.
    if (!selected)
        return;
    const bool otherContact = !m_pane.hasContact() || m_pane.contact().id != selected->id;
    m_pane.setContact(*selected);
    if (otherContact) {
        m_pane.setIdentities(m_inbox.draftIdentities(selected->id));
        pushForwardTargets();
    }
}

void ThreadPaneBinding::pushThread()
{
    m_pane.setItems(m_builder.update(m_inbox.thread()));
}

void ThreadPaneBinding::pushForwardTargets()
{
    if (m_pane.hasContact())
        m_pane.setForwardTargets(m_inbox.forwardTargets(m_pane.contact().id));
}
