#pragma once

#include "base/Result.h"
#include "base/WorkerRead.h"
#include "db/CRMRows.h"
#include "db/InboxRows.h"
#include "db/MessageRows.h"
#include "engines/Account.h"
#include "inbox/thread/IncrementalThreadBuilder.h"
#include "inbox/thread/MessageBubbleModel.h"
#include "inbox/thread/ThreadBuilder.h"
#include "speech/SpeechModelSpec.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class AccountStore;
class AudioTranscriptions;
class ComposerDictation;
class DraftDispatcher;
class EngineManager;
class LocalDB;
class SpeechModelManager;
class SpeechReader;
class QTimer;
class VoiceRecorder;

// The conversation beside the inbox list, and the one owner of everything the thread pane shows and does: the open
// contact, its newest messages built into items, the composer, the reply channel (remembered per contact), the send
// error, the jump target and the editing flag; sending text and voice notes, reactions, forwarding, local deletes,
// copying, older history, the call link and mark read. The pane's widgets draw what this holds and forward the
// user's acts to it. The inbox only hands it the selected contact and the contacts to offer for forwarding, and
// follows its request to toggle the inspector.
//
// The thread is read on a worker thread over a connection of its own, and a read overtaken by a newer one is
// dropped. It is read again when another contact opens and when the engines raise the inbox revision (once per
// event-loop turn, workspace switches included), not when the inbox list reloads. GUI thread only.
class ThreadPaneController final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString composer READ composer WRITE setComposer NOTIFY composerChanged)
    Q_PROPERTY(QString replyPlatform READ replyPlatform WRITE setReplyPlatform NOTIFY replyPlatformChanged)
    Q_PROPERTY(std::optional<QString> jumpMsgId READ jumpMsgId WRITE setJumpMsgId NOTIFY jumpMsgIdChanged)
    Q_PROPERTY(std::optional<QString> sendError READ sendError WRITE setSendError NOTIFY sendErrorChanged)
    Q_PROPERTY(bool composerEditing READ composerEditing WRITE setComposerEditing NOTIFY composerEditingChanged)

public:
    // What stands at the end of the composer row.
    enum class TrailingControl {
        Send, // the composer holds text
        VoiceNote, // empty composer, reply channel "WHATSAPP"
        Dictate, // empty composer, any other reply channel
    };
    Q_ENUM(TrailingControl)

    // Limits of the reads and requests. A body longer than threadBodyLimit characters is read only that far (the
    // bubble shows no more of it); its whole text is read when it is asked for.
    static constexpr int threadLimit = 1000;
    static constexpr int threadBodyLimit = int(MessageBubbleModel::bodyPrefixLimit);
    static constexpr int loadMoreCount = 50;
    // Messages read aloud for the whole thread: the newest this many, empty ones skipped after counting.
    static constexpr int readAloudRows = 30;
    static inline const QString whatsApp = QStringLiteral("WHATSAPP");
    // The preference key prefix of a contact's last reply channel; the contact id follows it.
    static inline const QString replyPlatformKeyPrefix = QStringLiteral("qorv.replyPlatform.");

    // `db` (the application's connection), the engine manager, the draft dispatcher and the account store outlive the
    // controller; `voice` and `dictation` are its two recorders, which it takes over.
    ThreadPaneController(LocalDB& db, EngineManager& engine, DraftDispatcher& dispatcher, AccountStore& store,
                         std::unique_ptr<VoiceRecorder> voice, std::unique_ptr<VoiceRecorder> dictation,
                         QObject* parent = nullptr);
    ~ThreadPaneController() override;

    // ---- Seams for what only the GUI can do; each has a harmless default ----

    // The short label of a channel code ("WA" for WhatsApp) used in error texts. Default: the code itself.
    void setChannelLabel(std::function<QString(const QString& channel)> label);
    QString channelLabel(const QString& channel) const;
    // Opens a link with the desktop (QDesktopServices::openUrl in the GUI); false when it could not. Default: none.
    void setUrlOpener(std::function<bool(const QUrl& url)> opener);
    // Puts plain text on the clipboard (QClipboard in the GUI). Default: nothing.
    void setTextCopier(std::function<void(const QString& text)> copier);

    // The speech services: transcription of voice messages and composer dictation, and reading aloud. Without them
    // (the default) those features report the speech model as missing and read nothing. Both outlive the controller.
    void setSpeech(SpeechModelManager* speech, SpeechReader* reader);
    SpeechReader* reader() const;
    // The voice messages' transcriptions and the composer's dictation, owned here.
    AudioTranscriptions& transcriptions() const { return *m_transcriptions; }
    ComposerDictation& composerDictation() const { return *m_composerDictation; }

    // The engine manager behind the thread; the message list reads media download states from it.
    EngineManager& engine() const { return m_engine; }
    LocalDB& db() const { return *m_db; }

    // ---- Inputs from the inbox ----

    const ContactRow& contact() const { return m_contact; }
    bool hasContact() const { return m_hasContact; }
    // A read of the thread is under way; threadLoaded() follows it.
    bool isLoading() const { return m_threadRead.running(); }
    // Who opened the contact: a conversation the user opened (or the one the inbox opens on) is marked read; one the
    // inbox fell back to on its own (its first row after the selected contact left the list) sends no read receipt.
    enum class Opening { byUser, automatic };
    // A contact with another id than the open one opens it: the send error clears, the reply channel becomes the
    // contact's preferred one (remembered once its thread has been delivered and painted), the conversation is marked
    // read here and on WhatsApp when the user opened it, and its identities and thread are read. The same contact with
    // new details only redraws. None closes the thread (no rows). After the first contact every change of contact
    // cancels dictation (its file deleted); a voice note being recorded, the composer and the jump target stay as they
    // are.
    void setContact(const std::optional<ContactRow>& contact, Opening opening = Opening::byUser);
    // The contacts a message can be forwarded to.
    const QList<ContactRow>& forwardTargets() const { return m_forwardTargets; }
    void setForwardTargets(const QList<ContactRow>& targets);
    // By default the thread is read again at every engine revision (once per event-loop turn). An owner that paces
    // those reads itself (the inbox, a few times a second during a burst) is left the revisions and calls
    // reloadForRevision() instead.
    void leaveRevisionsToOwner();
    void reloadForRevision();

    // ---- Thread ----

    // The newest messages of the contact as last read (at most 1000, 50 more for each loadMore()), oldest first.
    const QList<UnifiedMsgRow>& rows() const { return m_rows; }
    // The contact has messages older than rows() holds.
    bool hasOlderMessages() const { return m_hasOlder; }
    // rows() as date separators and messages; extended rather than rebuilt as messages arrive.
    const QList<ThreadItem>& items() const { return m_builder.items(); }
    // The contact's identities for the assistant's draft prompt (channel, handle, e-mail, phone).
    const QList<IdentityEntry>& identities() const { return m_identities; }

    // ---- State ----

    // The composer's text, kept across conversations.
    QString composer() const { return m_composer; }
    void setComposer(const QString& composer);
    // The channel code replies go out on; a change is remembered for the open contact.
    QString replyPlatform() const { return m_replyPlatform; }
    void setReplyPlatform(const QString& platform);
    // The message the message list scrolls to; the list clears it once it got there.
    std::optional<QString> jumpMsgId() const { return m_jumpMsgId; }
    void setJumpMsgId(const std::optional<QString>& id);
    // The last action's error, shown above the composer; cleared when another contact opens.
    std::optional<QString> sendError() const { return m_sendError; }
    void setSendError(const std::optional<QString>& error);
    // The composer field has the keyboard focus (plain J and K then type instead of moving the inbox selection).
    bool composerEditing() const { return m_composerEditing; }
    void setComposerEditing(bool editing);

    // ---- Reply channel memory ----

    // The channel replies to the contact go out on: the remembered one while the contact still has it, else its
    // first channel, else "WHATSAPP".
    static QString preferredReplyPlatform(const ContactRow& contact);
    // Remembers the channel for the contact, only when it is one of the contact's channels.
    static void rememberReplyPlatform(const QString& platform, const ContactRow& contact);

    // ---- Derived ----

    // The row of every message item, in item order.
    QList<UnifiedMsgRow> threadMessages() const;
    // The last 30 messages as "You: ..." / "<name>: ..." lines, empty texts skipped, joined by line breaks.
    QString readableThreadText() const;
    // The reading id of the whole thread: "thread:" and the contact id.
    QString threadReadingId() const;

    // Header: the call button shows for a contact with a WhatsApp channel; the first channel (empty when the contact
    // has none) names the second header line and the avatar's mark.
    bool hasCallButton() const;
    QString firstChannel() const;

    // Composer: the reply-channel menu needs two channels or more.
    bool hasReplyChannelMenu() const;
    TrailingControl trailingControl() const;
    static TrailingControl trailingControlFor(const QString& composer, const QString& replyPlatform);
    // Seconds as "<minutes>:<two-digit seconds>", seconds truncated toward zero; minutes never become hours.
    static QString timeStr(double seconds);

    VoiceRecorder& voice() const { return *m_voice; }
    VoiceRecorder& dictationRecorder() const { return *m_dictation; }

    // ---- Actions ----

    // Reads the open contact's thread again (empty without a contact).
    void load();
    // Reads the whole body of one message on a worker; fullBodyRead() answers.
    void readFullBody(const QString& messageId);

    // Header. call() opens the WhatsApp link of a one-to-one chat with the desktop: Linux has no scripting of a
    // desktop client's call menu, so the user starts the call from the chat. toggleCRM() asks for the inspector.
    void call();
    void toggleCRM();
    // Assistant row: reads the thread aloud, or stops reading it.
    void readThreadAloud();
    // Assistant row: marks the open contact read, then raises the inbox revision once.
    void markRead();
    // Clears the contact's unread count and tells its WhatsApp engine; raises no revision.
    void markContactRead(const ContactRow& contact);

    // Composer. send() is the Send button and submitting the field alike: the trimmed composer goes to the reply
    // target's engine (blank text sends nothing) and failures go to sendError. sendShortcut() is Ctrl+Return, which
    // exists only while the Send button does.
    void send();
    void sendShortcut();
    void chooseReplyPlatform(const QString& platform);
    void dismissSendError();
    // The composer field gained or lost the keyboard focus.
    void setComposerFocused(bool focused);
    // Voice notes: record, discard (the file is deleted), send (the recording stops; its file is sent once it is
    // complete, silently nowhere when the contact has no such conversation).
    void startVoiceNote();
    void discardVoiceNote();
    void sendVoiceNote();

    // Message list. loadMore() shows 50 older messages of those already kept, and asks the WhatsApp engine for 50
    // older messages of the chat. A reaction goes to the
    // message's own chat on its own account, then is stored (an empty emoji removes it); a delete hides the message
    // here only; a forward queues the text as a pending draft to the target's newest live conversation (nothing
    // without one); copying goes through the copier seam.
    void loadMore();
    void copyText(const QString& text);
    void deleteMessage(const QString& messageId);
    void forwardMessage(const QString& targetContactId, const QString& text);
    void reactToMessage(const QString& messageId, const QString& direction, const QString& channel,
                        const QString& emoji);

    // The inbox stopped showing the pane: dictation is cancelled; the view state is left as it is.
    void paneHidden();

signals:
    void contactChanged();
    void itemsChanged();
    void hasOlderMessagesChanged(bool hasOlder);
    void identitiesChanged();
    void forwardTargetsChanged();
    // A thread read was applied (also when nothing changed).
    void threadLoaded();
    // The answer to readFullBody(); none when the message is gone or the read failed.
    void fullBodyRead(const QString& messageId, const std::optional<QString>& body);

    void composerChanged(const QString& composer);
    void replyPlatformChanged(const QString& platform);
    void jumpMsgIdChanged(const std::optional<QString>& id);
    void sendErrorChanged(const std::optional<QString>& error);
    void composerEditingChanged(bool editing);

    // Another contact replaced the open one (not the first showing); transient panels go back to idle.
    void contactReset();
    // setSpeech() handed in other speech services.
    void speechChanged();
    // "qorv.focusComposer" arrived while the composer field is shown.
    void focusComposerRequested();
    // The pane's inspector toggle was pressed; the inbox owns whether the inspector shows.
    void inspectorToggleRequested();

protected:
    void customEvent(QEvent* event) override;

private:
    // Logs a failed write under `where` and shows its message where send errors show; ok() otherwise.
    template<class T> bool report(const Result<T>& result, const char* where)
    {
        if (!result.logIfFailed(where))
            setSendError(result.error());
        return result.ok();
    }
    // An opening's reply channel: shown at once, stored once the thread is on screen (see storeOpeningReplyPlatforms).
    void openWithReplyPlatform(const QString& platform);
    void storeOpeningReplyPlatforms();
    void handleNotification(const QString& name);
    void scheduleLoad();
    void setRows(const QList<UnifiedMsgRow>& rows);
    void setHasOlder(bool hasOlder);
    void setIdentities(const QList<IdentityEntry>& identities);
    void voiceFinished(const QString& path, bool complete);
    void storeTranscript(const UnifiedMsgRow& msg, const SpeechTranscriptResult& result);
    void sendVoice(const QString& path);
    void raiseRevision();
    void notAccountConnected(const QString& slug);
    // The store's first account with the slug.
    std::optional<Account> accountBySlug(const QString& slug) const;

    LocalDB* m_db;
    EngineManager& m_engine;
    DraftDispatcher& m_dispatcher;
    AccountStore& m_store;
    std::unique_ptr<VoiceRecorder> m_voice;
    std::unique_ptr<VoiceRecorder> m_dictation;
    AudioTranscriptions* m_transcriptions;
    ComposerDictation* m_composerDictation;
    QPointer<SpeechReader> m_reader;
    std::function<QString(const QString&)> m_channelLabel;
    std::function<bool(const QUrl&)> m_urlOpener;
    std::function<void(const QString&)> m_textCopier;

    ContactRow m_contact;
    bool m_hasContact = false;
    bool m_shownOnce = false;
    QList<ContactRow> m_forwardTargets;
    QList<UnifiedMsgRow> m_rows;
    // How many of the newest messages the thread reads; loadMore() raises it until another contact opens.
    int m_pageSize = threadLimit;
    bool m_hasOlder = false;
    IncrementalThreadBuilder m_builder;
    QList<IdentityEntry> m_identities;

    QString m_composer;
    QString m_replyPlatform = whatsApp;
    std::optional<QString> m_jumpMsgId;
    std::optional<QString> m_sendError;
    bool m_composerEditing = false;

    // The reply channels openings picked, stored after the opened thread's first paint: a settings write rewrites
    // and syncs the file, which on a busy disk takes longer than the whole opening may.
    QList<std::pair<ContactRow, QString>> m_openingReplyPlatforms;

    // A voice note whose Send was pressed while its file was still being finished.
    std::optional<QString> m_pendingVoiceSend;

    // Coalesces the revisions of one event-loop turn into one read.
    QTimer* m_loadTimer;
    WorkerRead m_threadRead { this };
};
