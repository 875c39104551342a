#include "inbox/thread/UnifiedBubble.h"

#include "base/RelTime.h"
#include "inbox/thread/AudioBubble.h"
#include "inbox/thread/AudioTranscriptions.h"
#include "inbox/thread/BubbleFrame.h"
#include "inbox/thread/FileOpener.h"
#include "inbox/thread/MediaBubble.h"
#include "inbox/thread/MediaImageCache.h"
#include "inbox/thread/ReadAloudButton.h"
#include "inbox/thread/TextLayoutCache.h"
#include "speech/SpeechReader.h"
#include "ui/AppFont.h"
#include "ui/GlassFrame.h"
#include "ui/Icon.h"
#include "ui/QorvTheme.h"
#include "ui/SymbolLabel.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <tuple>

namespace {
constexpr int columnSpacing = 2;
constexpr int topPadding = 8;
constexpr int groupedTopPadding = 2;
constexpr int highlightPadding = 6;
constexpr qreal highlightRadius = 10;
constexpr qreal highlightOpacity = 0.18;
constexpr qreal senderSize = 10.5;
constexpr qreal bodySize = 12.5;
constexpr int bodyPaddingX = 11;
constexpr int bodyPaddingY = 6;
constexpr qreal showMoreSize = 11.5;
constexpr int showMoreGap = 4;
constexpr qreal bubbleRadius = 16;
constexpr qreal reactionSize = 12;
constexpr int reactionPaddingX = 5;
constexpr int reactionPaddingY = 1;
constexpr int timeSpacing = 3;
constexpr qreal timeSize = 9;
constexpr qreal markSymbolSize = 8.5;
constexpr qreal markTextSize = 9;
constexpr qreal pictureRadius = 14;
constexpr qreal stickerRadius = 12;
// A pixel or two of slack keeps measured lines intact when the text is laid out again at the measured width.
constexpr int textSlack = 2;
const QColor readColor(74, 163, 224);

// A decoded picture or sticker, fitted into its box keeping its aspect ratio, with rounded corners; a click opens
// the file. Until the decode lands it keeps the place the picture will take.
class PictureView final : public QWidget
{
public:
    PictureView(const QString& path, const QImage& image, const QSize& shown, qreal radius, FileOpener* opener,
                QWidget* parent)
        : QWidget(parent)
        , m_path(path)
        , m_image(image)
        , m_radius(radius)
        , m_opener(opener)
    {
        setFixedSize(shown);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_opener)
            std::ignore = m_opener->open(m_path);
        QWidget::mouseReleaseEvent(event);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        if (m_image.isNull()) {
            painter.fillPath(shape, QorvTheme::panelSecondary().resolve(QorvTheme::appearanceOf(this)));
            return;
        }
        painter.setClipPath(shape);
        painter.drawImage(QRectF(rect()), m_image);
    }

private:
    QString m_path;
    QImage m_image;
    qreal m_radius;
    FileOpener* m_opener;
};

// The message text, sized once from what was measured (or remembered) for its width. Layouts take that size rather
// than asking the label, which lays its whole text out again for every size question it is asked.
class BodyLabel final : public QLabel
{
public:
    using QLabel::QLabel;

    // An empty text is one empty line tall: QLabel takes an empty text for no text and has no height for it.
    int naturalHeight(int width) const
    {
        return text().isEmpty() ? fontMetrics().height() : QLabel::heightForWidth(width);
    }
    void setMeasuredSize(const QSize& size)
    {
        m_size = size;
        setFixedSize(size);
        updateGeometry();
    }

    QSize sizeHint() const override { return m_size; }
    QSize minimumSizeHint() const override { return m_size; }
    bool hasHeightForWidth() const override { return false; }
    int heightForWidth(int) const override { return m_size.height(); }

private:
    QSize m_size;
};

// The message text when a word of it is wider than the line, which a QLabel cannot break and would cut at the
// bubble's edge: a read-only text edit breaking between words and, inside a word too wide for the line, anywhere.
// Otherwise it passes for the label: no frame, background or scrolling, selectable with mouse and keyboard, focused by
// a click.
class WordBreakingBody final : public QTextEdit
{
public:
    // Sized before its text is set: a text edit lays out lazily, and parts laid out at an earlier wrap width stayed.
    WordBreakingBody(const QString& text, const QFont& font, const QSize& size, QWidget* parent)
        : QTextEdit(parent)
        , m_text(text)
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setFocusPolicy(Qt::ClickFocus);
        setTabChangesFocus(true);
        setFixedSize(size);
        setLineWrapMode(QTextEdit::FixedPixelWidth);
        setLineWrapColumnOrWidth(size.width());
        setWordWrapMode(wrapMode);
        setFont(font);
        document()->setDocumentMargin(0);
        setPlainText(text);
    }

    // The size of `text` at most `maxWidth` wide as the view lays it out: its widest line, and the height of all its
    // lines at that width.
    static QSize measure(const QString& text, const QFont& font, int maxWidth)
    {
        QTextDocument document;
        document.setDefaultFont(font);
        document.setDocumentMargin(0);
        QTextOption option = document.defaultTextOption();
        option.setWrapMode(wrapMode);
        document.setDefaultTextOption(option);
        document.setPlainText(text);
        document.setTextWidth(maxWidth);
        const int width = qMin(maxWidth, qCeil(document.idealWidth()) + textSlack);
        document.setTextWidth(width);
        return QSize(width, qCeil(document.size().height()));
    }

protected:
    // The message's own characters: the document keeps a CR LF line break as one character, and its plain text turns
    // no-break spaces into spaces.
    QMimeData* createMimeDataFromSelection() const override
    {
        const QTextCursor cursor = textCursor();
        const qsizetype start = originalPosition(cursor.selectionStart());
        auto* mime = new QMimeData;
        mime->setText(m_text.mid(start, originalPosition(cursor.selectionEnd()) - start));
        return mime;
    }

    // The list scrolls, never the text; and a read-only text edit would zoom on Ctrl+wheel, past its measured size.
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }

private:
    static constexpr QTextOption::WrapMode wrapMode = QTextOption::WrapAtWordBoundaryOrAnywhere;

    qsizetype originalPosition(qsizetype shown) const
    {
        qsizetype original = 0;
        for (; shown > 0 && original < m_text.size(); --shown) {
            const bool crLf = m_text.at(original) == QLatin1Char('\r') && original + 1 < m_text.size()
                && m_text.at(original + 1) == QLatin1Char('\n');
            original += crLf ? 2 : 1;
        }
        return original;
    }

    QString m_text;
};

// The widest line of `text` wrapped at `maxWidth`.
int wrappedWidth(const QString& text, const QFont& font, int maxWidth)
{
    const QFontMetrics metrics(font);
    return metrics.boundingRect(QRect(0, 0, maxWidth, 1 << 20), Qt::TextWordWrap | Qt::TextExpandTabs, text).width();
}
} // namespace

UnifiedBubble::UnifiedBubble(const UnifiedBubbleFields& fields, const Services& services, int rowWidth, QWidget* parent)
    : QWidget(parent)
    , m_model(fields)
    , m_services(services)
{
    const Appearance appearance = QorvTheme::appearanceOf(parent ? parent : this);
    const bool out = m_model.isOutgoing();
    const int sidePadding = fields.highlighted ? highlightPadding : 0;
    const int columnWidth = qMax(80, rowWidth - 2 * sidePadding - sideGap);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(sidePadding, fields.grouped ? groupedTopPadding : topPadding, sidePadding, 0);
    row->setSpacing(0);
    auto* column = new QVBoxLayout;
    column->setSpacing(columnSpacing);
    const Qt::Alignment side = out ? Qt::AlignRight : Qt::AlignLeft;

    if (const std::optional<QString> sender = m_model.senderLabel()) {
        const QFont font = AppFont::ui(senderSize, QFont::DemiBold);
        auto* label = new QLabel(QFontMetrics(font).elidedText(*sender, Qt::ElideRight, columnWidth), this);
        label->setObjectName(QStringLiteral("senderLabel"));
        label->setFont(font);
        label->setTextFormat(Qt::PlainText);
        BubbleFrame::setTextColor(label, QorvTheme::primary().resolve(appearance));
        column->addWidget(label, 0, side);
    }

    m_contentWidget = makeContent(columnWidth);
    column->addWidget(m_contentWidget, 0, side);

    if (!fields.msg.reaction.isEmpty()) {
        auto* reaction = new QLabel(fields.msg.reaction);
        reaction->setObjectName(QStringLiteral("reaction"));
        reaction->setFont(AppFont::ui(reactionSize));
        reaction->setTextFormat(Qt::PlainText);
        reaction->setContentsMargins(reactionPaddingX, reactionPaddingY, reactionPaddingX, reactionPaddingY);
        GlassFrame* pill = jexGlassPill(reaction);
        pill->setParent(this);
        column->addWidget(pill, 0, side);
    }

    if (fields.showTime)
        column->addWidget(makeTimeRow(), 0, side);

    if (out)
        row->addStretch(1);
    row->addLayout(column);
    if (!out)
        row->addStretch(1);
    setFixedWidth(rowWidth);
    setFixedHeight(row->hasHeightForWidth() ? row->totalHeightForWidth(rowWidth) : row->totalSizeHint().height());
}

QWidget* UnifiedBubble::makeContent(int columnWidth)
{
    const bool out = m_model.isOutgoing();
    const UnifiedMsgRow& msg = m_model.msg();
    const qreal ratio = devicePixelRatioF();
    auto box = [ratio](int side) { return QSize(qCeil(side * ratio), qCeil(side * ratio)); };
    MediaImageCache* images = m_services.images;
    // A picture counts as decoding until its decode says otherwise; the list builds the row again then.
    const QString type = m_model.mediaType();
    const int pictureSide = type == QLatin1String("sticker") ? stickerBox : pictureBox;
    m_content = m_model.content([&](const QString& path) { return images && images->decodes(path, box(pictureSide)); });

    switch (m_content.content) {
    case MessageBubbleModel::Content::Audio: {
        BubbleAudio* audio = m_services.audioFor ? m_services.audioFor(*m_content.path) : nullptr;
        AudioBubble::Speech speech;
        speech.reader = m_services.reader;
        speech.path = *m_content.path;
        if (AudioTranscriptions* transcriptions = m_services.transcriptions) {
            const UnifiedMsgRow row = msg;
            QPointer<AudioTranscriptions> guard(transcriptions);
            speech.state = transcriptions->state(msg.id);
            speech.transcriptions = transcriptions;
            speech.messageId = msg.id;
            speech.transcribe = [guard, row] {
                if (guard)
                    guard->transcribe(row);
            };
            speech.cancel = [guard, id = msg.id] {
                if (guard)
                    guard->cancel(id);
            };
        }
        auto* bubble = new AudioBubble(out, msg.audioTranscript, audio, columnWidth, this, speech);
        bubble->setObjectName(QStringLiteral("audioBubble"));
        return bubble;
    }
    case MessageBubbleModel::Content::Picture:
    case MessageBubbleModel::Content::Sticker: {
        const bool sticker = m_content.content == MessageBubbleModel::Content::Sticker;
        const int side = qMin(sticker ? stickerBox : pictureBox, columnWidth);
        const MediaImageCache::Lookup found = images->lookup(*m_content.path, box(pictureSide));
        QSize natural = found.image.size();
        if (natural.isEmpty())
            natural = QImageReader(*m_content.path).size();
        if (natural.isEmpty())
            natural = QSize(side, side * 3 / 4);
        auto* view = new PictureView(*m_content.path, found.image, natural.scaled(side, side, Qt::KeepAspectRatio),
                                     sticker ? stickerRadius : pictureRadius, m_services.opener, this);
        view->setObjectName(sticker ? QStringLiteral("sticker") : QStringLiteral("picture"));
        if (!sticker)
            view->setToolTip(QStringLiteral("Click to open"));
        return view;
    }
    case MessageBubbleModel::Content::Document:
    case MessageBubbleModel::Content::MediaFile:
    case MessageBubbleModel::Content::MissingMedia: {
        const std::optional<MediaDownloadStatus>& status = m_model.fields().mediaDownloadStatus;
        MediaBubbleModel card = [&] {
            if (m_content.content == MessageBubbleModel::Content::Document)
                return MediaBubbleModel::document(m_content.title, m_content.path, out, status);
            if (m_content.content == MessageBubbleModel::Content::MediaFile)
                return MediaBubbleModel::mediaFile(m_content.title, m_content.kind, m_content.symbol, m_content.path,
                                                   out, status);
            return MediaBubbleModel::missingMedia(m_content.title, m_content.symbol, out, status);
        }();
        auto* bubble = new MediaBubble(card, columnWidth, m_services.opener, this);
        bubble->setObjectName(QStringLiteral("mediaCard"));
        connect(bubble, &MediaBubble::downloadRequested, this, &UnifiedBubble::downloadRequested);
        return bubble;
    }
    case MessageBubbleModel::Content::Text:
        break;
    }

    auto* frame = new BubbleFrame(out, bubbleRadius, this);
    frame->setObjectName(QStringLiteral("textBubble"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(bodyPaddingX, bodyPaddingY, bodyPaddingX, bodyPaddingY);
    const MessageBubbleModel::ShownBody body = m_model.shownBody();
    const QFont font = AppFont::ui(bodySize);
    const Appearance appearance = QorvTheme::appearanceOf(this);
    const QColor ink = BubbleFrame::text(out, appearance);
    const int maxTextWidth = qMin(textMaxWidth, columnWidth) - 2 * bodyPaddingX;
    // The label measures itself, so measuring makes it; else it is made once the size is known.
    BodyLabel* label = nullptr;
    const auto makeLabel = [&] {
        label = new BodyLabel(frame);
        label->setFont(font);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setText(body.text);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    };
    const auto measure = [&]() -> TextLayoutCache::Layout {
        const int wrapWidth = maxTextWidth - textSlack;
        const int wrapped = wrappedWidth(body.text, font, wrapWidth);
        if (wrapped > wrapWidth) {
            // A word runs past the line: the label would cut it.
            return { WordBreakingBody::measure(body.text, font, maxTextWidth), true };
        }
        makeLabel();
        const int width = qMax(1, wrapped + textSlack);
        return { QSize(width, label->naturalHeight(width)), false };
    };
    const TextLayoutCache::Layout measured
        = m_services.layouts ? m_services.layouts->layout(body.text, maxTextWidth, measure) : measure();
    QWidget* text = nullptr;
    if (measured.breaksWords) {
        text = new WordBreakingBody(body.text, font, measured.size, frame);
    } else {
        if (!label)
            makeLabel();
        label->setMeasuredSize(measured.size);
        text = label;
    }
    text->setObjectName(QStringLiteral("body"));
    // The row's own menu stands in for the text's.
    text->setContextMenuPolicy(Qt::NoContextMenu);
    BubbleFrame::setTextColor(text, ink);
    BubbleFrame::setSelectionColors(text, out, appearance);
    layout->addWidget(text);
    if (body.cut) {
        auto* more = new QToolButton(frame);
        more->setObjectName(QStringLiteral("showMore"));
        more->setText(QStringLiteral("Show more"));
        more->setToolTip(QStringLiteral("Read the whole message"));
        more->setFont(AppFont::ui(showMoreSize, QFont::DemiBold));
        more->setCursor(Qt::PointingHandCursor);
        more->setAutoRaise(true);
        more->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; background: transparent; }"));
        BubbleFrame::setTextColor(more, ink);
        layout->addSpacing(showMoreGap);
        layout->addWidget(more, 0, Qt::AlignLeft);
        connect(more, &QToolButton::clicked, this, &UnifiedBubble::showMoreRequested);
    }
    return frame;
}

QWidget* UnifiedBubble::makeTimeRow()
{
    const Appearance appearance = QorvTheme::appearanceOf(this);
    const QColor muted = QorvTheme::muted().resolve(appearance);
    auto* timeRow = new QWidget(this);
    timeRow->setObjectName(QStringLiteral("timeRow"));
    auto* layout = new QHBoxLayout(timeRow);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(timeSpacing);

    auto* time = new QLabel(relTime(m_model.msg().ts), timeRow);
    time->setObjectName(QStringLiteral("time"));
    time->setFont(AppFont::ui(timeSize));
    time->setTextFormat(Qt::PlainText);
    BubbleFrame::setTextColor(time, muted);
    layout->addWidget(time);

    if (const std::optional<MessageBubbleModel::DeliveryMark> mark = m_model.deliveryMark()) {
        const QColor color = mark->tone == MessageBubbleModel::MarkTone::Read ? readColor : muted;
        QWidget* markWidget = nullptr;
        if (!mark->symbol.isEmpty()) {
            markWidget
                = new SymbolLabel(mark->symbol, ThemeColor::fixed(color.rgb() & 0xFFFFFF), markSymbolSize, timeRow);
        } else {
            auto* label = new QLabel(mark->text, timeRow);
            label->setFont(AppFont::ui(markTextSize, QFont::Medium));
            BubbleFrame::setTextColor(label, color);
            markWidget = label;
        }
        markWidget->setObjectName(QStringLiteral("deliveryMark"));
        markWidget->setToolTip(mark->help);
        layout->addWidget(markWidget, 0, Qt::AlignVCenter);
    }

    if (m_model.hasReadableText()) {
        const MessageBubbleModel* model = &m_model;
        auto* readAloud = new ReadAloudButton(
            m_services.reader, m_model.msg().id, [model] { return model->readableText(); }, muted,
            qRound(markSymbolSize), QStringLiteral("Read aloud"), timeRow);
        readAloud->setObjectName(QStringLiteral("readAloud"));
        layout->addWidget(readAloud, 0, Qt::AlignVCenter);
    }
    return timeRow;
}

bool UnifiedBubble::mediaFileChanged() const
{
    const std::optional<QString>& path = m_model.msg().mediaPath;
    return path && QFileInfo::exists(*path) != m_model.fileExists();
}

QMenu* UnifiedBubble::buildContextMenu(QWidget* parent)
{
    const QColor ink = palette().color(QPalette::WindowText);
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("messageMenu"));
    const UnifiedBubbleFields& fields = m_model.fields();

    if (m_model.offersReactions()) {
        QMenu* react = menu->addMenu(Icon::icon(QStringLiteral("face.smiling"), ink), QStringLiteral("React"));
        for (const QString& emoji : fields.quickEmojis)
            connect(react->addAction(emoji), &QAction::triggered, this, [this, emoji] { emit reactRequested(emoji); });
        if (m_model.offersRemoveReaction()) {
            react->addSeparator();
            connect(react->addAction(QStringLiteral("Remove reaction")), &QAction::triggered, this,
                    [this] { emit reactRequested(QString()); });
        }
    }
    if (m_model.hasReadableText()) {
        QAction* read
            = menu->addAction(Icon::icon(QStringLiteral("speaker.wave.2.fill"), ink), QStringLiteral("Read aloud"));
        read->setEnabled(m_services.reader != nullptr);
        QPointer<SpeechReader> reader = m_services.reader;
        connect(read, &QAction::triggered, this, [this, reader] {
            if (reader)
                reader->toggle(m_model.msg().id, m_model.readableText());
        });
    }
    connect(menu->addAction(Icon::icon(QStringLiteral("doc.on.doc"), ink), QStringLiteral("Copy text")),
            &QAction::triggered, this, &UnifiedBubble::copyRequested);
    if (m_model.offersForward()) {
        QMenu* forward = menu->addMenu(Icon::icon(QStringLiteral("arrowshape.turn.up.right"), ink),
                                       QStringLiteral("Forward as draft\u2026"));
        for (const ContactRow& target : fields.forwardTargets) {
            const QString id = target.id;
            connect(forward->addAction(target.name), &QAction::triggered, this,
                    [this, id] { emit forwardRequested(id); });
        }
    }
    menu->addSeparator();
    // Destructive: drawn in red.
    connect(menu->addAction(Icon::icon(QStringLiteral("trash"), QColor(0xFF, 0x3B, 0x30)),
                            QStringLiteral("Delete (local copy)")),
            &QAction::triggered, this, &UnifiedBubble::deleteLocalRequested);
    return menu;
}

void UnifiedBubble::setForwardTargets(const QList<ContactRow>& targets)
{
    m_model.setForwardTargets(targets);
}

void UnifiedBubble::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = buildContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void UnifiedBubble::paintEvent(QPaintEvent*)
{
    if (!m_model.fields().highlighted)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), highlightRadius, highlightRadius);
    painter.fillPath(shape, withOpacity(QorvTheme::primary().resolve(QorvTheme::appearanceOf(this)), highlightOpacity));
}
