#pragma once

#include "inbox/thread/AudioPlayer.h"
#include "inbox/thread/TextLayoutCache.h"
#include "inbox/thread/ThreadBuilder.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

class EngineManager;
class FileOpener;
class MediaImageCache;
class MessageListController;
class AudioTranscriptions;
class SpeechReader;
class MessageTextViewer;
class QPropertyAnimation;
class QLabel;
class QToolButton;
class Scheduler;

// The thread's scrolling list of day separators and message bubbles. Rows are made only near the visible part, so a
// thread of a thousand messages costs the few rows on screen; a row's height is measured once per width and kept, and
// so is the size of each wrapped text, so scrolling back or resizing to a width seen before lays nothing out again.
// Rows are keyed by their item identity: new items make their rows, changed ones are made again alone, and the rest
// keep their widgets, whatever else of the contact or the forward targets changed. Its logic, inputs and requests
// live in controller(): the pane sets contact, items, forward targets and the jump request there and connects to its
// request signals.
class MessageList final : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // `engine` may be null. `opener` opens media files (clicks on pictures, "Open" on cards); null opens nothing.
    MessageList(EngineManager* engine, FileOpener* opener, Scheduler& scheduler, QWidget* parent = nullptr);
    ~MessageList() override;

    MessageListController* controller() const { return m_controller; }

    // Pictures come from this cache (none until set); voice messages play through players of this factory
    // (QtMultimedia unless set).
    void setImageCache(MediaImageCache* cache);
    void setAudioPlayerFactory(AudioPlayerFactory factory);
    // The speech services the bubbles use: a row is made again when its voice message's transcription changes.
    void setSpeech(AudioTranscriptions* transcriptions, SpeechReader* reader);

    // The row widget shown for an identity ("d:<label>", a message id, "thread-bottom"), when it is made now.
    QWidget* rowWidget(const QString& identity) const;
    // Whether the bottom row is inside the visible part.
    bool isAtBottom() const;
    // A scroll the list decided on is still under way (waiting for the layout, or animating).
    bool isScrolling() const;
    // Vertical position of a row's top inside the content, and the content's height; -1 for an unknown identity.
    int rowTop(const QString& identity) const;
    int contentHeight() const;
    // The sizes of wrapped message texts, measured once per text and width.
    const TextLayoutCache& textLayouts() const { return m_textLayouts; }
    // The window with the whole text of a message, while it is open.
    MessageTextViewer* textViewer() const;

signals:
    // A row's widget was made (rows are made when they come near the visible part, and again when their item
    // changed).
    void rowMade(const QString& identity);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Row
    {
        QString identity;
        int height = -1; // measured for the current width; -1 until then
        int estimate = -1; // what it is thought to take until it is measured
        QWidget* widget = nullptr;
        // Heights measured at other widths, kept for a return to one of them.
        QHash<int, int> otherHeights;
    };
    // A row and where its top is on screen, to keep it there while heights change.
    struct Anchor
    {
        QString identity;
        int delta = 0;
    };

    void connectImages();
    void rebuildRows();
    void refreshHeader(const std::optional<Anchor>& anchor = std::nullopt);
    // Drops row widgets (they are made again when seen); their heights stay unless they are forgotten.
    void dropRowWidgets(bool messagesOnly);
    void forgetHeights();
    // The rows' heights for a new row width: the ones measured at it before, else estimates.
    void switchWidth();
    void openFullText(const QString& text);
    void refreshRow(const QString& identity);
    QWidget* makeRow(int index);
    int measure(QWidget* widget) const;
    int estimateHeight(int index) const;
    void computeOffsets();
    std::optional<Anchor> currentAnchor() const;
    void relayout(const std::optional<Anchor>& anchor = std::nullopt);
    // Makes and measures the rows near the visible part; true when a height changed.
    bool measureVisibleRows();
    void positionRows();
    void placeVisibleRows();
    void chainRowStops();
    int firstRowBelow(int y) const;
    void updateScrollRange();
    void setScrollValue(int value);
    int centerValue(const QString& identity) const;
    void scrollToBottom(bool animated);
    void scrollToCenter(const QString& identity);
    int headerHeight() const;
    int rowWidth() const;

    MessageListController* m_controller;
    FileOpener* m_opener;
    QPointer<AudioTranscriptions> m_transcriptions;
    QPointer<SpeechReader> m_reader;
    QPointer<MediaImageCache> m_images;
    QWidget* m_header;
    QToolButton* m_loadOlder;
    QLabel* m_empty;
    QPropertyAnimation* m_animation;
    QList<Row> m_rows;
    // The items the rows were made for, to tell which rows a new thread leaves unchanged.
    QList<ThreadItem> m_rowItems;
    QHash<QString, int> m_index; // row identity -> index
    QList<int> m_offsets; // top of each row inside the content
    int m_contentHeight = 0;
    // The row width the current heights are for.
    int m_rowsWidth = -1;
    // Rows show sender labels in group chats only: whether they were made for one.
    bool m_rowsForGroup = false;
    TextLayoutCache m_textLayouts;
    QPointer<MessageTextViewer> m_viewer;
    std::optional<QString> m_highlighted;
    int m_queuedScrolls = 0;
    bool m_inRelayout = false;
    // Rows were made since their buttons were last put in the Tab order.
    bool m_rowsMade = false;
    bool m_programmaticScroll = false;
    bool m_shownOnce = false;
    // The view follows the newest message after a scroll to the bottom (while rows are measured, panels beside the
    // list open and messages arrive), until the user scrolls up or a jump centres a message.
    bool m_stickToBottom = true;
    // The row a running jump heads for.
    std::optional<QString> m_centerTarget;
};
