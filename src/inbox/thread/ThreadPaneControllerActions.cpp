// What the thread pane's header, assistant row, composer and message list ask the thread to do.

#include "inbox/thread/ThreadPaneController.h"

#include "db/ContactQueries.h"
#include "db/DraftQueries.h"
#include "db/KeptWrites.h"
#include "db/LocalDB.h"
#include "db/MessageQueries.h"
#include "db/WAName.h"
#include "engines/AccountStore.h"
#include "engines/DraftDispatcher.h"
#include "engines/EngineCommands.h"
#include "engines/EngineManager.h"
#include "inbox/thread/ComposerDictation.h"
#include "inbox/thread/VoiceRecorder.h"
#include "speech/SpeechReader.h"

#include <QDebug>

#include <algorithm>

using namespace Qt::StringLiterals;

std::optional<Account> ThreadPaneController::accountBySlug(const QString& slug) const
{
    for (const Account& account : m_store.accounts()) {
        if (account.slug == slug)
            return account;
    }
    return std::nullopt;
}

void ThreadPaneController::notAccountConnected(const QString& slug)
{
    setSendError(u"Account "_s + slug + u" is not connected"_s);
}

void ThreadPaneController::raiseRevision()
{
    // The engine manager refreshes the unread badge with it; the revision reloads the list and this thread on the
    // next turn.
    m_engine.bumpInboxRevision();
}

// ---- Header and assistant row ----

void ThreadPaneController::call()
{
    if (!m_hasContact)
        return;
    const std::optional<ReplyTarget> target = ContactQueries(*m_db).replyTarget(m_contact.id, whatsApp);
    const QString suffix = u'@' + WAName::userServer;
    if (!target || !target->chatId.endsWith(suffix))
        return;
    const QString digits = WAName::numbersOf(target->chatId.chopped(suffix.size()));
    if (digits.isEmpty())
        return;
    const QUrl url(u"https://wa.me/"_s + digits);
    if (!url.isValid() || !m_urlOpener)
        return;
    m_urlOpener(url);
}

void ThreadPaneController::toggleCRM()
{
    emit inspectorToggleRequested();
}

void ThreadPaneController::markRead()
{
    if (!m_hasContact)
        return;
    markContactRead(m_contact);
    raiseRevision();
}

void ThreadPaneController::markContactRead(const ContactRow& contact)
{
    report(m_db->press(u"Marking the conversation read"_s, [&] { return ContactQueries(*m_db).markRead(contact.id); }),
           "ThreadPaneController.markRead");
    if (!contact.platforms.contains(whatsApp))
        return;
    const std::optional<ReplyTarget> target = ContactQueries(*m_db).replyTarget(contact.id, whatsApp);
    if (!target)
        return;
    if (const std::optional<Account> account = accountBySlug(target->account))
        m_engine.markRead(*account, target->chatId);
}

// ---- Composer ----

void ThreadPaneController::send()
{
    const QString text = m_composer.trimmed();
    if (text.isEmpty() || !m_hasContact)
        return;
    const std::optional<ReplyTarget> target = ContactQueries(*m_db).replyTarget(m_contact.id, m_replyPlatform);
    if (!target) {
        setSendError(u"No "_s + channelLabel(m_replyPlatform) + u" conversation for this contact"_s);
        return;
    }
    const std::optional<Account> account = accountBySlug(target->account);
    if (!account || !m_engine.sendText(*account, target->chatId, text)) {
        notAccountConnected(target->account);
        return;
    }
    rememberReplyPlatform(m_replyPlatform, m_contact);
    setSendError(std::nullopt);
    setComposer(QString());
}

void ThreadPaneController::sendShortcut()
{
    if (trailingControl() == TrailingControl::Send)
        send();
}

void ThreadPaneController::chooseReplyPlatform(const QString& platform)
{
    setReplyPlatform(platform);
    setSendError(std::nullopt);
}

void ThreadPaneController::dismissSendError()
{
    setSendError(std::nullopt);
}

void ThreadPaneController::setComposerFocused(bool focused)
{
    setComposerEditing(focused);
}

void ThreadPaneController::startVoiceNote()
{
    m_voice->start();
}

void ThreadPaneController::discardVoiceNote()
{
    if (m_pendingVoiceSend && m_pendingVoiceSend == m_voice->url())
        m_pendingVoiceSend.reset();
    m_voice->cancel();
}

void ThreadPaneController::sendVoiceNote()
{
    const std::optional<QString> path = m_voice->stop();
    if (!path)
        return;
    if (m_voice->fileComplete(*path)) {
        sendVoice(*path);
        return;
    }
    // The capture is still finishing the file; it is sent once whole.
    m_pendingVoiceSend = path;
}

void ThreadPaneController::voiceFinished(const QString& path, bool complete)
{
    if (m_pendingVoiceSend != path)
        return;
    m_pendingVoiceSend.reset();
    if (complete)
        sendVoice(path);
    else
        qWarning().noquote() << "ThreadPane.sendVoice: the recording" << path << "could not be finished; not sent";
}

void ThreadPaneController::sendVoice(const QString& path)
{
    if (!m_hasContact)
        return;
    const std::optional<ReplyTarget> target = ContactQueries(*m_db).replyTarget(m_contact.id, m_replyPlatform);
    if (!target)
        return;
    const std::optional<Account> account = accountBySlug(target->account);
    if (!account)
        return;
    if (!m_engine.sendAudio(*account, target->chatId, path)) {
        notAccountConnected(target->account);
        return;
    }
    rememberReplyPlatform(m_replyPlatform, m_contact);
    setSendError(std::nullopt);
}

// ---- Message list ----

void ThreadPaneController::loadMore()
{
    if (!m_hasContact)
        return;
    if (m_hasOlder) {
        m_pageSize += loadMoreCount;
        load();
    }
    const std::optional<ReplyTarget> target = ContactQueries(*m_db).replyTarget(m_contact.id, whatsApp);
    if (!target)
        return;
    const std::optional<Account> account = accountBySlug(target->account);
    if (!account)
        return;
    if (!m_engine.loadMoreHistory(*account, target->chatId, loadMoreCount))
        notAccountConnected(target->account);
}

void ThreadPaneController::copyText(const QString& text)
{
    if (m_textCopier)
        m_textCopier(text);
}

void ThreadPaneController::deleteMessage(const QString& messageId)
{
    if (report(
            m_db->press(u"Deleting the message"_s, [&] { return MessageQueries(*m_db).deleteMessageLocal(messageId); }),
            "ThreadPaneController.deleteMessage"))
        raiseRevision();
}

void ThreadPaneController::forwardMessage(const QString& targetContactId, const QString& text)
{
    LocalDB& db = *m_db;
    const std::optional<QString> conversationId = ContactQueries(db).latestConversationId(targetContactId);
    if (!conversationId)
        return;
    if (report(db.press(u"Queueing the draft"_s,
                        [&] { return DraftQueries(db).queueDraft(*conversationId, text, u"forward"_s); }),
               "ThreadPaneController.forwardMessage"))
        m_dispatcher.refreshDrafts();
}

void ThreadPaneController::reactToMessage(const QString& messageId, const QString& direction, const QString& channel,
                                          const QString& emoji)
{
    if (!m_hasContact)
        return;
    // The reaction belongs in the chat the message is in: a contact can have several conversations on one channel
    // (two accounts, a merge), and the contact's newest one would not know the message.
    std::optional<ReplyTarget> target;
    const auto row = std::find_if(m_rows.cbegin(), m_rows.cend(),
                                  [&messageId](const UnifiedMsgRow& r) { return r.id == messageId; });
    if (row != m_rows.cend() && !row->accountId.isEmpty() && !row->externalId.isEmpty())
        target = ReplyTarget { row->accountId, row->externalId };
    else
        target = ContactQueries(*m_db).replyTarget(m_contact.id, channel);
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
    // The engine has it already; a reaction not stored here shows again once the engine reports it back.
    if (report(m_db->press(u"Reacting to the message"_s,
                           [&] { return MessageQueries(*m_db).setReaction(messageId, emoji); }),
               "ThreadPaneController.reactToMessage"))
        raiseRevision();
}

void ThreadPaneController::readThreadAloud()
{
    if (m_reader)
        m_reader->toggle(threadReadingId(), readableThreadText());
}

void ThreadPaneController::storeTranscript(const UnifiedMsgRow& msg, const SpeechTranscriptResult& result)
{
    const TranscriptModel model { result.model.repository, result.model.revision, result.model.variant };
    // Kept while another program writes, also past this thread's closing.
    m_db->kept().write(
        QStringLiteral("Storing the transcript"),
        [id = msg.id, path = msg.mediaPath, text = result.text, model](LocalDB& db) {
            return MessageQueries(db).storeAudioTranscript(id, path, text, model);
        },
        this,
        [this](Result<void> stored) {
            if (report(stored, "ThreadPaneController.storeTranscript"))
                raiseRevision();
        });
}

void ThreadPaneController::paneHidden()
{
    m_composerDictation->reset();
}
