#pragma once

#include "db/InboxRows.h"
#include "engines/MediaDownloadStatus.h"
#include "inbox/thread/AudioPlayer.h"
#include "inbox/thread/ThreadBuilder.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

class BubbleAudio;
class EngineManager;
class Scheduler;

// The logic of the thread's scrolling message list: which rows it shows, when it keeps to the newest message, the
// jump to a message the inbox asks for and its short highlight, loading older messages, and what each bubble's
// actions ask of the layer above. It never writes anything: copying, deleting, forwarding, reacting and loading older
// messages are requests (signals) that the pane hands to its controller; a media download goes to the engine manager.
// A message whose body the thread read cut short is shown, copied and forwarded whole: its body is asked for first
// and the action completes when it arrives. Delays run on the injected scheduler. GUI thread.
class MessageListController final : public QObject
{
    Q_OBJECT

public:
    // How long the "Load older messages" button stays disabled after a press.
    static constexpr qint64 loadingMoreMs = 4000;
    // A jump scrolls this long after the message is found, and its highlight lasts this long.
    static constexpr qint64 jumpDelayMs = 150;
    static constexpr qint64 highlightMs = 1600;
    // The identity of the invisible last row, where "scroll to the bottom" goes.
    static constexpr QLatin1String threadBottomID { "thread-bottom" };
    static QString emptyText();

    // The reactions offered on every message, in order.
    static const QStringList& quickEmojis();
    // Channels whose messages take reactions.
    static bool canReact(const QString& platform);

    // `engine` may be null (no download states, downloads do nothing).
    MessageListController(EngineManager* engine, Scheduler& scheduler, QObject* parent = nullptr);
    ~MessageListController() override;

    const ContactRow& contact() const { return m_contact; }
    const QList<ThreadItem>& items() const { return m_items; }
    const QList<ContactRow>& forwardTargets() const { return m_forwardTargets; }
    const std::optional<QString>& jumpMsgId() const { return m_jumpMsgId; }
    const std::optional<QString>& highlightId() const { return m_highlightId; }
    bool loadingMore() const { return m_loadingMore; }

    // The pane's inputs. A new contact id or a new number of items may scroll (see below); a changed jumpMsgId jumps.
    void setContact(const ContactRow& contact);
    void setItems(const QList<ThreadItem>& items);
    void setForwardTargets(const QList<ContactRow>& targets);
    void setJumpMsgId(const std::optional<QString>& messageId);
    // Whether the contact has messages older than the items hold.
    void setHasOlder(bool hasOlder);

    // The "Load older messages" button: only for a contact with a WhatsApp conversation, and only while older
    // messages exist.
    bool showsLoadOlder() const;
    // The empty-thread text.
    bool showsEmptyText() const { return m_items.isEmpty(); }
    int indexOfIdentity(const QString& identity) const;

    // The engine's download state of a message's media; none when nothing is known.
    std::optional<MediaDownloadStatus> mediaDownloadStatus(const QString& messageId) const;

    // The play state of a voice message, made on first use and kept while the message stays in the thread.
    BubbleAudio* audioFor(const QString& messageId, const QString& path);
    void setAudioPlayerFactory(AudioPlayerFactory factory);

    // The list came on screen: jump when a jump is pending, otherwise show the newest message.
    void shown();

    // User actions. The older messages that loadOlder() brings are added above without moving the view to the newest.
    void loadOlder();
    void copyMessage(const UnifiedMsgRow& row);
    void deleteMessage(const UnifiedMsgRow& row);
    void forwardMessage(const UnifiedMsgRow& row, const QString& targetContactId);
    void react(const UnifiedMsgRow& row, const QString& emoji);
    void retryMediaDownload(const UnifiedMsgRow& row);
    // "Show more": the whole text of the message.
    void showFullText(const UnifiedMsgRow& row);

    // The whole body of a message asked for with fullBodyRequested; none when it could not be read (the part the
    // thread holds stands in).
    void fullBodyRead(const QString& messageId, const std::optional<QString>& body);

signals:
    void contactChanged();
    void hasOlderChanged();
    // The items were replaced; the rows whose identity stayed keep their view.
    void itemsChanged();
    void forwardTargetsChanged();
    void loadingMoreChanged(bool loadingMore);
    void highlightIdChanged(const std::optional<QString>& highlightId);
    // The list cleared the jump request after carrying it out (not emitted for setJumpMsgId); the pane writes it back
    // to its controller.
    void jumpMsgIdChanged(const std::optional<QString>& jumpMsgId);
    void mediaDownloadStatusChanged(const QString& messageId);

    // Scrolling the view carries out, after its current layout pass.
    void scrollToBottomRequested(bool animated);
    void scrollToCenterRequested(const QString& identity);
    // The view opens the whole text of a message.
    void fullTextRequested(const QString& messageId, const QString& text);

    // Requests to the pane's controller.
    void loadMoreRequested();
    void copyTextRequested(const QString& text);
    void deleteMessageRequested(const QString& messageId);
    void forwardMessageRequested(const QString& targetContactId, const QString& text);
    void reactRequested(const QString& messageId, const QString& direction, const QString& channel,
                        const QString& emoji);
    // The whole body of a message the thread holds only in part; answered with fullBodyRead().
    void fullBodyRequested(const QString& messageId);

private:
    // An action on a message that waits for its whole body.
    struct Pending
    {
        enum class Action { Show, Copy, Forward };
        Action action;
        UnifiedMsgRow row;
        QString target; // the contact to forward to
    };

    // Runs the action now when the row holds its whole body, else once the body arrives.
    void withFullBody(Pending pending);
    void complete(const Pending& pending);

    void jumpTo(const std::optional<QString>& messageId);
    void jumpStep(const QString& identity);
    void setHighlightId(const std::optional<QString>& id);
    void pruneAudio();

    QPointer<EngineManager> m_engine;
    Scheduler& m_scheduler;
    ContactRow m_contact;
    bool m_hasContact = false;
    QList<ThreadItem> m_items;
    QList<ContactRow> m_forwardTargets;
    std::optional<QString> m_jumpMsgId;
    std::optional<QString> m_highlightId;
    bool m_loadingMore = false;
    bool m_hasOlder = false;
    // The next change of the item count brings older messages: the view keeps its place.
    bool m_olderRequested = false;
    AudioPlayerFactory m_playerFactory;
    QHash<QString, BubbleAudio*> m_audio;
    QList<Pending> m_pending;
};
