#pragma once

#include "db/CRMRows.h"
#include "db/InboxRows.h"
#include "db/MessageRows.h"
#include "inbox/thread/ThreadBuilder.h"
#include "inbox/thread/ThreadPaneEngine.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class VoiceRecorder;

// The conversation pane beside the inbox list: one contact's thread across its channels, its header, the assistant
// row and the composer bar. The inbox hands it the contact, the built thread and the lists below, and keeps its own
// state in step with the pane's two-way values (composer, reply channel, inspector toggle, jump target, send error,
// editing flag): each has a setter that notifies only on a change, so binding both ways does not loop.
//
// The pane never writes the database. Every lasting act leaves as a request signal that the inbox carries out, after
// which it hands the pane new items. The pane owns only transient state and its two recorders: one for voice notes,
// one for dictation. The GUI thread only.
class ThreadPaneController final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString composer READ composer WRITE setComposer NOTIFY composerChanged)
    Q_PROPERTY(QString replyPlatform READ replyPlatform WRITE setReplyPlatform NOTIFY replyPlatformChanged)
    Q_PROPERTY(bool showCRM READ showCRM WRITE setShowCRM NOTIFY showCRMChanged)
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

    // Messages read aloud for the whole thread: the newest this many, empty ones skipped after counting.
    static constexpr int readAloudRows = 30;
    static inline const QString whatsApp = QStringLiteral("WHATSAPP");

    // `voice` and `dictation` are the pane's two recorders; the controller takes them over.
    ThreadPaneController(ThreadPaneEngine engine, std::unique_ptr<VoiceRecorder> voice,
                         std::unique_ptr<VoiceRecorder> dictation, QObject* parent = nullptr);
    ~ThreadPaneController() override;

    // ---- Inputs from the inbox ----

    const ContactRow& contact() const { return m_contact; }
    bool hasContact() const { return m_hasContact; }
    // The first contact is the pane's first showing. A contact with another id resets the pane's transient work:
    // dictation is cancelled (its file deleted); a voice note being recorded, the composer and the inbox's values
    // stay as they are.
    void setContact(const ContactRow& contact);

    const QList<ThreadItem>& items() const { return m_items; }
    void setItems(const QList<ThreadItem>& items);
    const QList<NoteRow>& notes() const { return m_notes; }
    void setNotes(const QList<NoteRow>& notes);
    const QList<IdentityEntry>& identities() const { return m_identities; }
    void setIdentities(const QList<IdentityEntry>& identities);
    const QList<ContactRow>& forwardTargets() const { return m_forwardTargets; }
    void setForwardTargets(const QList<ContactRow>& targets);

    // ---- Two-way values ----

    QString composer() const { return m_composer; }
    void setComposer(const QString& composer);
    QString replyPlatform() const { return m_replyPlatform; }
    void setReplyPlatform(const QString& platform);
    bool showCRM() const { return m_showCRM; }
    void setShowCRM(bool show);
    std::optional<QString> jumpMsgId() const { return m_jumpMsgId; }
    void setJumpMsgId(const std::optional<QString>& id);
    std::optional<QString> sendError() const { return m_sendError; }
    void setSendError(const std::optional<QString>& error);
    bool composerEditing() const { return m_composerEditing; }
    void setComposerEditing(bool editing);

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

    // ---- Actions of the pane's controls ----

    // Header.
    void call();
    void toggleCRM();
    // Assistant row: asks the inbox to mark the contact read, then raises the inbox revision once.
    void markRead();

    // Composer. send() is the Send button and submitting the field alike, whatever the text holds (the inbox ignores
    // blank text); sendShortcut() is Ctrl+Return, which exists only while the Send button does.
    void send();
    void sendShortcut();
    void chooseReplyPlatform(const QString& platform);
    void dismissSendError();
    // The composer field gained or lost the keyboard focus.
    void setComposerFocused(bool focused);
    // Voice notes: record, discard (the file is deleted), send (the recording stops; its file goes to the inbox once
    // it is complete).
    void startVoiceNote();
    void discardVoiceNote();
    void sendVoiceNote();

    // Message list.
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
    void notesChanged();
    void identitiesChanged();
    void forwardTargetsChanged();

    void composerChanged(const QString& composer);
    void replyPlatformChanged(const QString& platform);
    void showCRMChanged(bool show);
    void jumpMsgIdChanged(const std::optional<QString>& id);
    void sendErrorChanged(const std::optional<QString>& error);
    void composerEditingChanged(bool editing);

    // Another contact replaced the open one (not the first showing); transient panels go back to idle.
    void contactReset();
    // "qorv.focusComposer" arrived while the composer field is shown.
    void focusComposerRequested();

    // Requests the inbox carries out.
    void sendRequested();
    void callRequested();
    void sendVoiceRequested(const QString& path);
    void loadMoreRequested();
    void copyTextRequested(const QString& text);
    void deleteMessageRequested(const QString& messageId);
    void forwardMessageRequested(const QString& targetContactId, const QString& text);
    void reactRequested(const QString& messageId, const QString& direction, const QString& channel,
                        const QString& emoji);
    void markReadRequested(const ContactRow& contact);

private:
    void handleNotification(const QString& name);
    void voiceFinished(const QString& path, bool complete);

    ThreadPaneEngine m_engine;
    std::unique_ptr<VoiceRecorder> m_voice;
    std::unique_ptr<VoiceRecorder> m_dictation;

    ContactRow m_contact;
    bool m_hasContact = false;
    QList<ThreadItem> m_items;
    QList<NoteRow> m_notes;
    QList<IdentityEntry> m_identities;
    QList<ContactRow> m_forwardTargets;

    QString m_composer;
    QString m_replyPlatform = whatsApp;
    bool m_showCRM = false;
    std::optional<QString> m_jumpMsgId;
    std::optional<QString> m_sendError;
    bool m_composerEditing = false;

    // A voice note whose Send was pressed while its file was still being finished.
    std::optional<QString> m_pendingVoiceSend;
};
