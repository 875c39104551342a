#include "inbox/thread/MessageList.h"

#include "inbox/thread/AudioTranscriptions.h"
#include "inbox/thread/BubbleFrame.h"
#include "inbox/thread/DateSeparator.h"
#include "inbox/thread/MediaAudioPlayer.h"
#include "inbox/thread/MediaImageCache.h"
#include "inbox/thread/MessageListController.h"
#include "inbox/thread/MessageTextViewer.h"
#include "inbox/thread/UnifiedBubble.h"
#include "speech/SpeechReader.h"
#include "ui/AppFont.h"
#include "ui/FocusChain.h"
#include "ui/FocusOutline.h"
#include "ui/Icon.h"
#include "ui/QorvTheme.h"
#include "ui/SinglePress.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int insetX = 14;
constexpr int insetY = 10;
constexpr int loadOlderGap = 8;
constexpr int emptyTextGap = 44;
constexpr int bottomRowHeight = 1;
constexpr int scrollAnimationMs = 250;
// Rows are made this far beyond the visible part, and dropped beyond twice as far.
constexpr double keepAheadScreens = 1.0;
// Measuring can change heights, which moves rows; a few rounds settle it.
constexpr int settleRounds = 4;

// A row widget that goes: hidden at once, deleted when the event loop is back (it may be inside its own signal).
void discard(QWidget* widget)
{
    widget->hide();
    widget->deleteLater();
}

// Heights for rows not yet made, close enough that the scroll bar does not jump much when they are measured.
constexpr int estimatedDateHeight = 26;
constexpr int estimatedTimeRow = 14;
constexpr int estimatedCardHeight = 58;
constexpr int estimatedAudioHeight = 54;
constexpr int estimatedShowMoreHeight = 18;
// Other widths a row keeps its height for (the last few a window was resized through).
constexpr int keptWidths = 8;
} // namespace

MessageList::MessageList(EngineManager* engine, FileOpener* opener, Scheduler& scheduler, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_controller(new MessageListController(engine, scheduler, this))
    , m_opener(opener)
    , m_header(new QWidget(viewport()))
    , m_loadOlder(new QToolButton(m_header))
    , m_empty(new QLabel(MessageListController::emptyText(), m_header))
    , m_animation(new QPropertyAnimation(verticalScrollBar(), "value", this))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(24);
    // A stop of its own: the arrows and Page Up/Down scroll the conversation for reading.
    FocusOutline::install(this, QStringLiteral("Messages"));
    m_animation->setDuration(scrollAnimationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QPropertyAnimation::finished, this, [this] {
        if (m_stickToBottom)
            setScrollValue(verticalScrollBar()->maximum());
        else if (m_centerTarget)
            setScrollValue(centerValue(*m_centerTarget));
        m_centerTarget.reset();
        placeVisibleRows();
    });

    m_controller->setAudioPlayerFactory(MediaAudioPlayer::factory());

    auto* header = new QVBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(0);
    m_loadOlder->setObjectName(QStringLiteral("loadOlder"));
    m_loadOlder->setAutoRaise(true);
    m_loadOlder->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_loadOlder->setFont(AppFont::ui(12));
    // Each press goes further back (while the last one's wait lets it).
    SinglePress::countEveryPress(m_loadOlder);
    header->addWidget(m_loadOlder, 0, Qt::AlignHCenter);
    header->addSpacing(loadOlderGap);
    m_empty->setObjectName(QStringLiteral("emptyThread"));
    m_empty->setFont(AppFont::ui(12));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setContentsMargins(0, emptyTextGap, 0, emptyTextGap);
    m_empty->setForegroundRole(QPalette::PlaceholderText);
    header->addWidget(m_empty);
    connect(m_loadOlder, &QToolButton::clicked, m_controller, &MessageListController::loadOlder);

    connect(m_controller, &MessageListController::itemsChanged, this, &MessageList::rebuildRows);
    connect(m_controller, &MessageListController::contactChanged, this, [this] {
        refreshHeader();
        // Of the contact, rows show only whether it is a group (its senders are labelled): its other details change
        // with every message and leave the rows alone.
        if (m_controller->contact().isGroup == m_rowsForGroup)
            return;
        m_rowsForGroup = m_controller->contact().isGroup;
        dropRowWidgets(true);
        forgetHeights();
        relayout();
    });
    // Forward targets only fill the context menu: the bubbles take them over as they stand.
    connect(m_controller, &MessageListController::forwardTargetsChanged, this, [this] {
        for (const Row& row : std::as_const(m_rows)) {
            if (auto* bubble = qobject_cast<UnifiedBubble*>(row.widget))
                bubble->setForwardTargets(m_controller->forwardTargets());
        }
    });
    connect(m_controller, &MessageListController::fullTextRequested, this,
            [this](const QString&, const QString& text) { openFullText(text); });
    connect(m_controller, &MessageListController::loadingMoreChanged, this, [this] { refreshHeader(); });
    connect(m_controller, &MessageListController::hasOlderChanged, this, [this] { refreshHeader(); });
    connect(m_controller, &MessageListController::highlightIdChanged, this, [this](const std::optional<QString>& id) {
        if (m_highlighted)
            refreshRow(*m_highlighted);
        m_highlighted = id;
        if (id)
            refreshRow(*id);
    });
    connect(m_controller, &MessageListController::mediaDownloadStatusChanged, this, &MessageList::refreshRow);
    // Scrolling waits for the rows of the current change to be laid out.
    connect(m_controller, &MessageListController::scrollToBottomRequested, this, [this](bool animated) {
        ++m_queuedScrolls;
        QTimer::singleShot(0, this, [this, animated] {
            --m_queuedScrolls;
            scrollToBottom(animated);
        });
    });
    connect(m_controller, &MessageListController::scrollToCenterRequested, this, &MessageList::scrollToCenter);
    connectImages();
    refreshHeader();
}

MessageList::~MessageList() = default;

void MessageList::setImageCache(MediaImageCache* cache)
{
    if (m_images)
        disconnect(m_images, nullptr, this, nullptr);
    m_images = cache;
    connectImages();
    dropRowWidgets(false);
    relayout();
}

void MessageList::setAudioPlayerFactory(AudioPlayerFactory factory)
{
    m_controller->setAudioPlayerFactory(std::move(factory));
}

QWidget* MessageList::rowWidget(const QString& identity) const
{
    if (identity == MessageListController::threadBottomID)
        return nullptr;
    const int index = m_index.value(identity, -1);
    return index >= 0 ? m_rows.at(index).widget : nullptr;
}

MessageTextViewer* MessageList::textViewer() const
{
    return m_viewer;
}

bool MessageList::isAtBottom() const
{
    return verticalScrollBar()->value() >= verticalScrollBar()->maximum();
}

int MessageList::rowTop(const QString& identity) const
{
    if (identity == MessageListController::threadBottomID)
        return m_contentHeight - insetY - bottomRowHeight;
    const int index = m_index.value(identity, -1);
    return index >= 0 && index < m_offsets.size() ? m_offsets.at(index) : -1;
}

bool MessageList::isScrolling() const
{
    return m_queuedScrolls > 0 || m_animation->state() == QAbstractAnimation::Running;
}

int MessageList::contentHeight() const
{
    return m_contentHeight;
}

void MessageList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (rowWidth() != m_rowsWidth)
        switchWidth();
    relayout();
}

void MessageList::scrollContentsBy(int, int)
{
    if (!m_programmaticScroll && m_animation->state() != QAbstractAnimation::Running) {
        // The user scrolled.
        m_stickToBottom = isAtBottom();
        m_centerTarget.reset();
    }
    placeVisibleRows();
}

void MessageList::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    relayout();
    if (!m_shownOnce) {
        m_shownOnce = true;
        m_controller->shown();
    }
}

void MessageList::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // What was measured was measured in the old font and style.
        m_textLayouts.clear();
        forgetHeights();
    }
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange
        || event->type() == QEvent::FontChange) {
        // Colours are resolved when a row is made.
        dropRowWidgets(false);
        refreshHeader();
        QTimer::singleShot(0, this, [this] { placeVisibleRows(); });
    }
}

void MessageList::connectImages()
{
    if (!m_images)
        return;
    auto refreshPath = [this](const QString& path) {
        const QList<ThreadItem>& items = m_controller->items();
        for (int i = 0; i < items.size(); ++i) {
            const ThreadItem& item = items.at(i);
            if (item.isMessage() && item.msg().row.mediaPath == path)
                refreshRow(item.identity());
        }
    };
    connect(m_images, &MediaImageCache::imageReady, this, refreshPath);
    connect(m_images, &MediaImageCache::imageUnavailable, this, refreshPath);
}

void MessageList::rebuildRows()
{
    const QList<ThreadItem>& items = m_controller->items();
    // The first visible row keeps its place on screen, found again by its identity.
    const std::optional<Anchor> anchor = currentAnchor();
    // Rows whose item did not change keep their widget and height; a widget whose media file came or went is made
    // again.
    QHash<QString, int> previous;
    for (int i = 0; i < m_rows.size(); ++i)
        previous.insert(m_rows.at(i).identity, i);
    QList<Row> rows;
    rows.reserve(items.size());
    QSet<int> reused;
    for (const ThreadItem& item : items) {
        Row row { item.identity(), -1, -1, nullptr, {} };
        const auto found = previous.constFind(row.identity);
        if (found != previous.constEnd() && !reused.contains(*found) && m_rowItems.at(*found) == item) {
            row = m_rows.at(*found);
            reused.insert(*found);
            auto* bubble = qobject_cast<UnifiedBubble*>(row.widget);
            if (bubble && bubble->mediaFileChanged()) {
                discard(bubble);
                row.widget = nullptr;
            }
        }
        rows.append(row);
    }
    for (int i = 0; i < m_rows.size(); ++i) {
        if (!reused.contains(i) && m_rows.at(i).widget)
            discard(m_rows.at(i).widget);
    }
    m_rows = rows;
    m_rowItems = items;
    m_index.clear();
    m_index.reserve(m_rows.size());
    // A day label repeated by out-of-order messages names its first separator.
    for (int i = int(m_rows.size()) - 1; i >= 0; --i)
        m_index.insert(m_rows.at(i).identity, i);
    // A change that does not add or remove rows asks for no scroll; a view that follows the newest message keeps
    // following it (a reload of the same count, another contact's thread of the same length), one the user scrolled
    // keeps its anchor.
    refreshHeader(anchor);
}

void MessageList::refreshHeader(const std::optional<Anchor>& anchor)
{
    const bool loadOlder = m_controller->showsLoadOlder();
    const bool loading = m_controller->loadingMore();
    m_loadOlder->setVisible(loadOlder);
    m_loadOlder->setText(loading ? QStringLiteral("Loading older messages\u2026")
                                 : QStringLiteral("Load older messages"));
    const QColor muted = QorvTheme::muted().resolve(QorvTheme::appearanceOf(this));
    m_loadOlder->setIcon(Icon::icon(loading ? QStringLiteral("ellipsis") : QStringLiteral("arrow.up.circle"), muted));
    m_loadOlder->setEnabled(!loading);
    m_empty->setVisible(m_controller->showsEmptyText());
    m_header->setVisible(loadOlder || m_controller->showsEmptyText());
    relayout(anchor);
}

QWidget* MessageList::makeRow(int index)
{
    const ThreadItem& item = m_rowItems.at(index);
    emit rowMade(item.identity());
    if (item.isDate())
        return new DateSeparator(item.dateLabel(), viewport());

    const ThreadMsg& msg = item.msg();
    UnifiedBubbleFields fields;
    fields.msg = msg.row;
    fields.isGroup = m_controller->contact().isGroup;
    fields.grouped = msg.grouped;
    fields.showTime = msg.showTime;
    fields.highlighted = m_controller->highlightId() == msg.row.id;
    fields.forwardTargets = m_controller->forwardTargets();
    fields.canReact = MessageListController::canReact(msg.row.platform);
    fields.mediaDownloadStatus = m_controller->mediaDownloadStatus(msg.row.id);
    fields.quickEmojis = MessageListController::quickEmojis();

    UnifiedBubble::Services services;
    services.opener = m_opener;
    services.images = m_images;
    services.layouts = &m_textLayouts;
    services.reader = m_reader;
    services.transcriptions = m_transcriptions;
    const QString id = msg.row.id;
    services.audioFor = [this, id](const QString& path) { return m_controller->audioFor(id, path); };

    auto* bubble = new UnifiedBubble(fields, services, rowWidth(), viewport());
    MessageListController* controller = m_controller;
    const UnifiedMsgRow row = msg.row;
    connect(bubble, &UnifiedBubble::copyRequested, controller, [controller, row] { controller->copyMessage(row); });
    connect(bubble, &UnifiedBubble::deleteLocalRequested, controller,
            [controller, row] { controller->deleteMessage(row); });
    connect(bubble, &UnifiedBubble::forwardRequested, controller,
            [controller, row](const QString& target) { controller->forwardMessage(row, target); });
    connect(bubble, &UnifiedBubble::reactRequested, controller,
            [controller, row](const QString& emoji) { controller->react(row, emoji); });
    connect(bubble, &UnifiedBubble::downloadRequested, controller,
            [controller, row] { controller->retryMediaDownload(row); });
    connect(bubble, &UnifiedBubble::showMoreRequested, controller,
            [controller, row] { controller->showFullText(row); });
    return bubble;
}

int MessageList::measure(QWidget* widget) const
{
    if (widget->hasHeightForWidth())
        return widget->heightForWidth(rowWidth());
    return widget->sizeHint().height();
}

int MessageList::estimateHeight(int index) const
{
    const ThreadItem& item = m_rowItems.at(index);
    if (item.isDate())
        return estimatedDateHeight;
    const ThreadMsg& msg = item.msg();
    int height = (msg.grouped ? 2 : 8) + (msg.showTime ? estimatedTimeRow : 0)
        + (msg.row.reaction.isEmpty() ? 0 : estimatedTimeRow + 6);
    const QString type = ThreadBuilder::mediaType(msg.row);
    if (type == QLatin1String("image"))
        return height + UnifiedBubble::pictureBox * 3 / 4;
    if (type == QLatin1String("sticker"))
        return height + UnifiedBubble::stickerBox;
    if (type == QLatin1String("audio"))
        return height + estimatedAudioHeight;
    if (type == QLatin1String("document") || type == QLatin1String("video") || type == QLatin1String("gif"))
        return height + estimatedCardHeight;
    // The start of the text a bubble shows, at the font's average character width: no shaping for the rows not yet
    // seen, of which a thread has a thousand.
    static const QFontMetrics metrics(AppFont::ui(12.5));
    const QStringView shown = QStringView(msg.row.body).left(MessageBubbleModel::bodyPrefixLimit);
    const bool cut = msg.row.bodyCut || shown.size() < msg.row.body.size();
    const int textWidth = qMax(40, qMin(UnifiedBubble::textMaxWidth, rowWidth() - UnifiedBubble::sideGap) - 22);
    const qint64 advance = qint64(shown.size()) * metrics.averageCharWidth();
    const int lines = int(shown.count(QLatin1Char('\n'))) + qMax(1, int((advance + textWidth - 1) / textWidth));
    return height + lines * metrics.lineSpacing() + 12 + (cut ? estimatedShowMoreHeight : 0);
}

int MessageList::rowWidth() const
{
    return qMax(1, viewport()->width() - 2 * insetX);
}

int MessageList::headerHeight() const
{
    if (m_header->isHidden())
        return 0;
    m_header->setFixedWidth(rowWidth());
    return m_header->layout()->hasHeightForWidth() ? m_header->layout()->totalHeightForWidth(rowWidth())
                                                   : m_header->sizeHint().height();
}

void MessageList::dropRowWidgets(bool messagesOnly)
{
    for (int i = 0; i < m_rows.size(); ++i) {
        Row& row = m_rows[i];
        if (!row.widget || (messagesOnly && m_rowItems.at(i).isDate()))
            continue;
        discard(row.widget);
        row.widget = nullptr;
    }
}

void MessageList::forgetHeights()
{
    for (Row& row : m_rows) {
        row.otherHeights.clear();
        row.estimate = -1;
    }
}

void MessageList::switchWidth()
{
    // Bubbles are built for one width.
    dropRowWidgets(false);
    const int width = rowWidth();
    for (Row& row : m_rows) {
        if (row.height >= 0) {
            if (row.otherHeights.size() >= keptWidths)
                row.otherHeights.clear();
            row.otherHeights.insert(m_rowsWidth, row.height);
        }
        row.height = row.otherHeights.value(width, -1);
        row.estimate = -1;
    }
    m_rowsWidth = width;
}

void MessageList::openFullText(const QString& text)
{
    if (m_viewer)
        m_viewer->close();
    m_viewer = new MessageTextViewer(text, this);
    m_viewer->show();
}

void MessageList::setSpeech(AudioTranscriptions* transcriptions, SpeechReader* reader)
{
    if (m_transcriptions)
        disconnect(m_transcriptions, nullptr, this, nullptr);
    m_transcriptions = transcriptions;
    m_reader = reader;
    if (transcriptions)
        connect(transcriptions, &AudioTranscriptions::stateChanged, this, &MessageList::refreshRow);
}

void MessageList::refreshRow(const QString& identity)
{
    const int index = m_index.value(identity, -1);
    if (index < 0)
        return;
    Row& row = m_rows[index];
    // It is made again for what changed; its heights at other widths may no longer hold.
    row.otherHeights.clear();
    const bool wasMade = row.widget != nullptr;
    if (row.widget) {
        discard(row.widget);
        row.widget = nullptr;
    }
    if (wasMade)
        relayout();
}

void MessageList::computeOffsets()
{
    m_offsets.resize(m_rows.size());
    int y = insetY + headerHeight();
    for (int i = 0; i < m_rows.size(); ++i) {
        m_offsets[i] = y;
        Row& row = m_rows[i];
        if (row.height < 0 && row.estimate < 0)
            row.estimate = estimateHeight(i);
        y += row.height >= 0 ? row.height : row.estimate;
    }
    m_contentHeight = y + bottomRowHeight + insetY;
}

std::optional<MessageList::Anchor> MessageList::currentAnchor() const
{
    const int scroll = verticalScrollBar()->value();
    int first = firstRowBelow(scroll);
    // A day's separator moves up when older messages of that day come in above it: a message holds the place.
    for (int i = first; i < m_rowItems.size() && i < m_offsets.size(); ++i) {
        if (!m_rowItems.at(i).isDate()) {
            first = i;
            break;
        }
    }
    if (first >= m_rows.size() || first >= m_offsets.size())
        return std::nullopt;
    return Anchor { m_rows.at(first).identity, m_offsets.at(first) - scroll };
}

void MessageList::relayout(const std::optional<Anchor>& given)
{
    if (m_inRelayout)
        return;
    m_inRelayout = true;
    std::optional<Anchor> anchor = given ? given : currentAnchor();
    for (int round = 0; round < settleRounds; ++round) {
        computeOffsets();
        updateScrollRange();
        // While a scroll animation runs, measured rows move its end instead of the view.
        const bool animating = m_animation->state() == QAbstractAnimation::Running;
        if (m_stickToBottom || m_centerTarget) {
            const int target = m_stickToBottom ? verticalScrollBar()->maximum() : centerValue(*m_centerTarget);
            if (animating)
                m_animation->setEndValue(target);
            else
                setScrollValue(target);
        } else if (anchor && !animating) {
            const int index = m_index.value(anchor->identity, -1);
            if (index >= 0 && index < m_offsets.size())
                setScrollValue(m_offsets.at(index) - anchor->delta);
        }
        if (!measureVisibleRows())
            break;
        // Measuring moved rows: keep the same row in place in the next round.
        anchor = currentAnchor();
        if (round == settleRounds - 1) {
            // Out of rounds: place the rows by their measured heights now and settle the rest when the loop is back.
            computeOffsets();
            updateScrollRange();
            if (m_stickToBottom && m_animation->state() != QAbstractAnimation::Running)
                setScrollValue(verticalScrollBar()->maximum());
            QTimer::singleShot(0, this, [this] { placeVisibleRows(); });
        }
    }
    positionRows();
    m_inRelayout = false;
}

bool MessageList::measureVisibleRows()
{
    const int viewHeight = viewport()->height();
    const int ahead = int(viewHeight * keepAheadScreens);
    if (m_rowsWidth < 0)
        m_rowsWidth = rowWidth();
    const int top = verticalScrollBar()->value() - ahead;
    const int bottom = verticalScrollBar()->value() + viewHeight + ahead;
    bool changed = false;
    for (int i = firstRowBelow(top); i < m_rows.size() && m_offsets.at(i) < bottom; ++i) {
        Row& row = m_rows[i];
        if (!row.widget) {
            row.widget = makeRow(i);
            m_rowsMade = true;
            const int height = measure(row.widget);
            if (height != row.height) {
                row.height = height;
                changed = true;
            }
        }
    }
    return changed;
}

int MessageList::firstRowBelow(int y) const
{
    // The offsets ascend: the first row whose bottom lies below y.
    int low = 0;
    int high = int(m_offsets.size());
    while (low < high) {
        const int mid = (low + high) / 2;
        const int rowBottom = mid + 1 < m_offsets.size() ? m_offsets.at(mid + 1) : m_contentHeight;
        if (rowBottom <= y)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

void MessageList::positionRows()
{
    const int scroll = verticalScrollBar()->value();
    const int viewHeight = viewport()->height();
    const int ahead = int(viewHeight * keepAheadScreens);
    const int keepTop = scroll - 2 * ahead;
    const int keepBottom = scroll + viewHeight + 2 * ahead;
    const int width = rowWidth();

    if (!m_header->isHidden()) {
        m_header->setFixedWidth(width);
        m_header->move(insetX, insetY - scroll);
    }
    for (int i = 0; i < m_rows.size(); ++i) {
        Row& row = m_rows[i];
        if (!row.widget)
            continue;
        const int top = m_offsets.at(i);
        const int height = row.height >= 0 ? row.height : measure(row.widget);
        if (top + height < keepTop || top > keepBottom) {
            discard(row.widget);
            row.widget = nullptr;
            continue;
        }
        row.widget->setGeometry(insetX, top - scroll, width, height);
        row.widget->show();
    }
    viewport()->update();
    if (m_rowsMade) {
        m_rowsMade = false;
        chainRowStops();
    }
}

void MessageList::chainRowStops()
{
    // Rows are made as they come near the view, each at the end of the window's Tab order: Tab goes from the list
    // through its rows' buttons in the rows' order, then on to what follows the list.
    QList<QWidget*> stops = FocusChain::stopsIn(m_header);
    for (const Row& row : std::as_const(m_rows)) {
        if (row.widget)
            stops << FocusChain::stopsIn(row.widget);
    }
    FocusChain::chainAfter(this, stops);
}

void MessageList::placeVisibleRows()
{
    if (m_inRelayout)
        return;
    if (measureVisibleRows())
        relayout();
    else
        positionRows();
}

void MessageList::updateScrollRange()
{
    QScrollBar* bar = verticalScrollBar();
    const int viewHeight = viewport()->height();
    m_programmaticScroll = true;
    bar->setRange(0, qMax(0, m_contentHeight - viewHeight));
    bar->setPageStep(viewHeight);
    m_programmaticScroll = false;
}

void MessageList::setScrollValue(int value)
{
    m_programmaticScroll = true;
    verticalScrollBar()->setValue(value);
    m_programmaticScroll = false;
}

int MessageList::centerValue(const QString& identity) const
{
    const int index = m_index.value(identity, -1);
    int top = 0;
    int height = bottomRowHeight;
    if (index >= 0 && index < m_rows.size()) {
        top = m_offsets.value(index);
        const Row& row = m_rows.at(index);
        height = row.height >= 0 ? row.height : qMax(0, row.estimate);
    } else {
        top = m_contentHeight - insetY - bottomRowHeight;
    }
    return qBound(0, top + height / 2 - viewport()->height() / 2, verticalScrollBar()->maximum());
}

void MessageList::scrollToBottom(bool animated)
{
    m_centerTarget.reset();
    m_stickToBottom = true;
    m_animation->stop();
    const int current = verticalScrollBar()->value();
    // Rows that came in at the bottom are measured before the animation picks its end.
    relayout();
    if (!animated || !isVisible())
        return;
    const int target = verticalScrollBar()->maximum();
    setScrollValue(current);
    positionRows();
    m_animation->setStartValue(current);
    m_animation->setEndValue(target);
    m_animation->start();
}

void MessageList::scrollToCenter(const QString& identity)
{
    m_stickToBottom = false;
    m_animation->stop();
    const int current = verticalScrollBar()->value();
    // Settle the rows around the target first, so the animation heads where the row really is.
    m_centerTarget = identity;
    relayout();
    const int target = centerValue(identity);
    if (!isVisible()) {
        m_centerTarget.reset();
        positionRows();
        return;
    }
    setScrollValue(current);
    positionRows();
    m_animation->setStartValue(current);
    m_animation->setEndValue(target);
    m_animation->start();
}
