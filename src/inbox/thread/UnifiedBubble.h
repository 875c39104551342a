#pragma once

#include "inbox/thread/MessageBubbleModel.h"

#include <QWidget>

#include <functional>

class BubbleAudio;
class FileOpener;
class MediaImageCache;
class AudioTranscriptions;
class QMenu;
class SpeechReader;
class TextLayoutCache;

// One message of the thread, whatever its channel: the sender's name in group chats, the content (text, picture,
// sticker, voice message or a media card), the reaction, and at the end of a run the time, the delivery mark and the
// read-aloud button. Its context menu offers reacting, copying, forwarding as a draft and deleting the local copy.
// A long text shows only its start, with "Show more" for the rest. It keeps no state and writes nothing: every action
// is a request signal. Built for one row width; the message list builds it again when the width or the message
// changes.
class UnifiedBubble final : public QWidget
{
    Q_OBJECT

public:
    struct Services
    {
        FileOpener* opener = nullptr;
        // Pictures and stickers are decoded here; without it they show as missing media.
        MediaImageCache* images = nullptr;
        // The play state of a voice message on disk.
        std::function<BubbleAudio*(const QString& path)> audioFor;
        // Sizes of wrapped texts already measured; without it every bubble measures its own.
        TextLayoutCache* layouts = nullptr;
        // Reading aloud and the transcription of voice messages; without them both are unavailable.
        SpeechReader* reader = nullptr;
        AudioTranscriptions* transcriptions = nullptr;
    };

    static constexpr int pictureBox = 260;
    static constexpr int stickerBox = 160;
    static constexpr int textMaxWidth = 480;
    // The free room a bubble always leaves beside it.
    static constexpr int sideGap = 60;

    UnifiedBubble(const UnifiedBubbleFields& fields, const Services& services, int rowWidth, QWidget* parent = nullptr);

    const MessageBubbleModel& model() const { return m_model; }
    MessageBubbleModel::Content content() const { return m_content.content; }
    QWidget* contentWidget() const { return m_contentWidget; }

    // Whether the media file came or went since the bubble was made.
    bool mediaFileChanged() const;

    // The context menu as it would open now; the caller owns it.
    QMenu* buildContextMenu(QWidget* parent);
    // The targets only fill the menu: taken over without building the bubble again.
    void setForwardTargets(const QList<ContactRow>& targets);

signals:
    void copyRequested();
    void deleteLocalRequested();
    void forwardRequested(const QString& targetContactId);
    // The emoji, or the empty text to remove the reaction.
    void reactRequested(const QString& emoji);
    void downloadRequested();
    // "Show more" under a text shown in part.
    void showMoreRequested();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeContent(int columnWidth);
    QWidget* makeTimeRow();

    MessageBubbleModel m_model;
    Services m_services;
    MessageBubbleModel::ContentChoice m_content;
    QWidget* m_contentWidget = nullptr;
};
