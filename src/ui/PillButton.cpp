#include "ui/PillButton.h"

#include "ui/AppFont.h"
#include "ui/FocusRing.h"
#include "ui/Icon.h"
#include "ui/QorvTheme.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {
constexpr int paddingX = 10;
// The least room kept at each side when the button is narrower than it asked for.
constexpr int tightPaddingX = 4;
constexpr int symbolGap = 5;
constexpr qreal radius = 7;
constexpr qreal symbolSize = 13;
} // namespace

PillButton::PillButton(const QString& text, const Colors& colors, QWidget* parent)
    : QAbstractButton(parent)
    , m_colors(colors)
{
    setText(text);
    setFont(AppFont::ui(12, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
}

PillButton::Colors PillButton::primaryColors()
{
    return { QorvTheme::primaryBtn(), ThemeColor::fixed(0xFFFFFF), std::nullopt };
}

PillButton::Colors PillButton::secondaryColors()
{
    return { QorvTheme::panelSecondary(), QorvTheme::foreground(), QorvTheme::border() };
}

void PillButton::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    updateGeometry();
    update();
}

void PillButton::setColors(const Colors& colors)
{
    m_colors = colors;
    update();
}

void PillButton::setHeight(int height)
{
    m_height = height;
    updateGeometry();
}

QSize PillButton::sizeHint() const
{
    int width = QFontMetrics(font()).horizontalAdvance(text()) + 2 * paddingX;
    if (!m_symbol.isEmpty())
        width += int(symbolSize) + symbolGap;
    return { width, m_height };
}

QSize PillButton::minimumSizeHint() const
{
    return sizeHint();
}

QString PillButton::shownText() const
{
    // A button narrower than its caption (one of a row of equal choices) spends its side room first, then ends the
    // caption with an ellipsis: centred, the caption ran past both edges.
    const QFontMetrics metrics(font());
    const int symbolWidth = m_symbol.isEmpty() ? 0 : int(symbolSize) + symbolGap;
    const int room = std::max(0, width() - 2 * tightPaddingX - symbolWidth);
    return metrics.horizontalAdvance(text()) > room ? metrics.elidedText(text(), Qt::ElideRight, room) : text();
}

void PillButton::paintEvent(QPaintEvent*)
{
    const Appearance appearance = QorvTheme::appearanceOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    QColor fill = m_colors.fill.resolve(appearance);
    if (isDown())
        fill = fill.darker(112);
    painter.setPen(m_colors.stroke ? QPen(m_colors.stroke->resolve(appearance), 1) : QPen(Qt::NoPen));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    // The kit's ring: on a pill filled with the primary colour it is white, where the primary would not show.
    FocusRing::paint(painter, this, QRectF(rect()), radius, fill);

    const QColor textColor = m_colors.text.resolve(appearance);
    const QFontMetrics metrics(font());
    const int symbolWidth = m_symbol.isEmpty() ? 0 : int(symbolSize) + symbolGap;
    const QString caption = shownText();
    const int contentWidth = symbolWidth + metrics.horizontalAdvance(caption);
    qreal x = std::max(qreal(tightPaddingX), (width() - contentWidth) / 2.0);
    if (!m_symbol.isEmpty()) {
        Icon::paint(painter, QRectF(x, (height() - symbolSize) / 2, symbolSize, symbolSize), m_symbol, textColor,
                    symbolSize);
        x += symbolSize + symbolGap;
    }
    painter.setPen(textColor);
    painter.setFont(font());
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, caption);
}
