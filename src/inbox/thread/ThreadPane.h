#pragma once

#include <QList>
#include <QWidget>

class AvatarCache;
class ComposerBar;
class ContactAvatar;
class FileOpener;
struct InboxServices;
class MediaImageCache;
class MessageList;
class QLabel;
class QToolButton;
class Scheduler;
class ThreadAssistantController;
class ThreadDraftPanel;
class ThreadPaneController;
class ThreadSummaryPanel;

// The conversation pane in the middle of the inbox, top to bottom: the header (avatar, name and main channel, call
// and inspector toggles), the assistant row (four pills, mark read, read aloud), the summary strip, the message list,
// the draft panel and the composer bar, with dividers between them. It draws its controller, which owns the thread,
// and forwards the user's acts to it; the assistant's strips and pills are driven by its assistant controller. The
// read-aloud button comes with the speech services and stands disabled until then.
class ThreadPane final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int minimumWidth = 300;
    static constexpr int headerHeight = 46;
    static constexpr int assistantRowHeight = 32;
    static constexpr int avatarSize = 34;

    // The controller outlives the pane; `opener` opens media files; the scheduler runs the list's delays.
    ThreadPane(ThreadPaneController* controller, FileOpener* opener, Scheduler& scheduler,
               const InboxServices& services, QWidget* parent = nullptr);
    // The inbox's pane: media files open with the desktop, the list's delays run on the system clock.
    static ThreadPane* forInbox(ThreadPaneController* controller, const InboxServices& services,
                                QWidget* parent = nullptr);

    ThreadPaneController* controller() const { return m_controller; }
    ComposerBar* composerBar() const { return m_composer; }
    MessageList* messageList() const { return m_list; }

    // Header and assistant row controls, for tests.
    ContactAvatar* avatar() const { return m_avatar; }
    QLabel* nameLabel() const { return m_name; }
    QLabel* channelLabel() const { return m_channel; }
    QToolButton* callButton() const { return m_call; }
    QToolButton* inspectorToggle() const { return m_toggle; }
    QToolButton* markReadButton() const { return m_markRead; }
    QToolButton* readAloudButton() const { return m_readAloud; }
    const QList<QToolButton*>& assistantPills() const { return m_pills; }
    ThreadAssistantController* assistant() const { return m_assistant; }
    ThreadSummaryPanel* summaryPanel() const { return m_summaryPanel; }
    ThreadDraftPanel* draftPanel() const { return m_draftPanel; }

protected:
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildHeader(AvatarCache* avatars);
    QWidget* buildAssistantRow();
    MessageList* buildMessageList(FileOpener* opener, Scheduler& scheduler, MediaImageCache* images);
    QWidget* divider();
    void refreshHeader();
    void refreshIcons();
    void refreshAssistantControls();
    void refreshPillIcon(qsizetype index);
    void buildRewriteMenu();
    void applySpeech();

    ThreadPaneController* m_controller;
    ContactAvatar* m_avatar = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_channel = nullptr;
    QToolButton* m_call = nullptr;
    QToolButton* m_toggle = nullptr;
    QList<QToolButton*> m_pills;
    QToolButton* m_markRead = nullptr;
    QToolButton* m_readAloud = nullptr;
    MessageList* m_list = nullptr;
    QMetaObject::Connection m_readerConnection;
    ComposerBar* m_composer = nullptr;
    ThreadAssistantController* m_assistant = nullptr;
    ThreadSummaryPanel* m_summaryPanel = nullptr;
    ThreadDraftPanel* m_draftPanel = nullptr;
};
