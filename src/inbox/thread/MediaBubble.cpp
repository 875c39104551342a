#include "inbox/thread/MediaBubble.h"

#include "inbox/thread/BubbleFrame.h"
#include "inbox/thread/FileOpener.h"
#include "inbox/thread/MediaStatusLine.h"
#include "ui/AppFont.h"
#include "ui/QorvTheme.h"
#include "ui/SymbolLabel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <tuple>

namespace {
constexpr int paddingX = 12;
constexpr int paddingY = 9;
constexpr int spacing = 10;
constexpr int iconFrameWidth = 24;
constexpr int minimumGap = 8;
constexpr int columnSpacing = 3;
constexpr qreal titleSize = 12.5;
constexpr qreal buttonTextSize = 11;
constexpr int buttonPaddingX = 9;
constexpr int buttonPaddingY = 5;
constexpr qreal cornerRadius = 16;
constexpr int narrowestWidth = 160;

// The card's action: a label on a capsule, white at 18 % on outgoing cards, the primary colour at 14 % otherwise.
class CapsuleButton final : public QAbstractButton
{
public:
    CapsuleButton(const QString& text, bool isOut, QWidget* parent)
        : QAbstractButton(parent)
        , m_isOut(isOut)
    {
        setText(text);
        setFont(AppFont::ui(buttonTextSize, QFont::DemiBold));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return QSize(metrics.horizontalAdvance(text()) + 2 * buttonPaddingX, metrics.height() + 2 * buttonPaddingY);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = QorvTheme::appearanceOf(this);
        QColor fill = m_isOut ? BubbleFrame::white(0.18) : QorvTheme::primary().resolve(appearance);
        if (!m_isOut)
            fill.setAlphaF(0.14f);
        const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath capsule;
        capsule.addRoundedRect(shape, shape.height() / 2, shape.height() / 2);
        painter.fillPath(capsule, fill);
        QColor ink = BubbleFrame::text(m_isOut, appearance);
        if (!isEnabled())
            ink.setAlphaF(0.55f);
        painter.setPen(ink);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool m_isOut;
};
} // namespace

MediaBubble::MediaBubble(const MediaBubbleModel& card, int maxWidth, FileOpener* opener, QWidget* parent)
    : QWidget(parent)
    , m_card(card)
    , m_opener(opener)
{
    const Appearance appearance = QorvTheme::appearanceOf(parent ? parent : this);
    const bool out = card.isOut();
    const QColor ink = BubbleFrame::text(out, appearance);
    const int width = qBound(narrowestWidth, maxWidth, maximumWidth);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(paddingX, paddingY, paddingX, paddingY);
    row->setSpacing(spacing);

    auto* icon = new SymbolLabel(card.symbol(), ThemeColor::fixed(ink.rgb() & 0xFFFFFF), card.symbolSize(), this);
    icon->setObjectName(QStringLiteral("mediaIcon"));
    auto* iconFrame = new QWidget(this);
    iconFrame->setFixedWidth(iconFrameWidth);
    auto* iconLayout = new QHBoxLayout(iconFrame);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    iconLayout->addWidget(icon, 0, Qt::AlignCenter);
    row->addWidget(iconFrame, 0, Qt::AlignVCenter);

    m_button = new CapsuleButton(card.buttonLabel(), out, this);
    m_button->setObjectName(QStringLiteral("mediaAction"));
    m_button->setEnabled(card.buttonEnabled());
    connect(m_button, &QAbstractButton::clicked, this, &MediaBubble::act);

    const int columnWidth
        = width - 2 * paddingX - iconFrameWidth - 2 * spacing - minimumGap - spacing - m_button->sizeHint().width();
    auto* column = new QVBoxLayout;
    column->setSpacing(columnSpacing);
    const QFont titleFont = AppFont::ui(titleSize, QFont::Medium);
    m_title = new QLabel(BubbleFrame::elidedLines(card.title(), titleFont, columnWidth, 2), this);
    m_title->setObjectName(QStringLiteral("mediaTitle"));
    m_title->setFont(titleFont);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setFixedWidth(qMax(1, columnWidth));
    BubbleFrame::setTextColor(m_title, ink);
    column->addWidget(m_title);
    m_status = new MediaStatusLine(card, columnWidth, this);
    column->addWidget(m_status);
    row->addLayout(column);
    row->addSpacing(minimumGap);
    row->addStretch(1);
    row->addWidget(m_button, 0, Qt::AlignVCenter);

    // The card takes its full width; the gap before the button grows.
    setFixedWidth(width);
}

QString MediaBubble::titleText() const
{
    return m_title->text();
}

void MediaBubble::act()
{
    switch (m_card.action()) {
    case MediaBubbleModel::Action::Open:
        // A refused file is logged by the opener; the card stays as it is.
        if (m_opener && m_card.path())
            std::ignore = m_opener->open(*m_card.path());
        break;
    case MediaBubbleModel::Action::Download:
        emit downloadRequested();
        break;
    case MediaBubbleModel::Action::None:
        break;
    }
}

void MediaBubble::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(shape, BubbleFrame::fill(m_card.isOut(), QorvTheme::appearanceOf(this)));
}
