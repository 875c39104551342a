#include "work/kit/WorkChipButton.h"

#include "ui/FocusRing.h"
#include "ui/Icon.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
constexpr int dotSide = 7;
constexpr int gap = 6;
constexpr qreal radius = 7;
// Chips cut long titles rather than push the strip's buttons away.
constexpr int maxTextWidth = 240;

int leadingWidth(const WorkChipStyle& style)
{
    if (style.dot)
        return dotSide + gap;
    if (!style.symbol.isEmpty())
        return QFontMetrics(style.font).height() + gap;
    return 0;
}
} // namespace

WorkChipButton::WorkChipButton(const QString& text, const WorkChipStyle& style, QWidget* parent)
    : QAbstractButton(parent)
    , m_style(style)
{
    setText(text);
    setToolTip(text);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void WorkChipButton::setChipStyle(const WorkChipStyle& style)
{
    if (style == m_style)
        return;
    m_style = style;
    updateGeometry();
    update();
}

QSize WorkChipButton::sizeHint() const
{
    // Rounded up: a width rounded to the nearest pixel can fall short of the text, which then ends in an ellipsis.
    const int natural = int(std::ceil(QFontMetricsF(m_style.font).horizontalAdvance(text())));
    const int textWidth = std::min(natural, maxTextWidth);
    return { 2 * m_style.paddingX + leadingWidth(m_style) + textWidth, m_style.height };
}

QSize WorkChipButton::minimumSizeHint() const
{
    return { 2 * m_style.paddingX + leadingWidth(m_style) + 24, m_style.height };
}

void WorkChipButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(m_style.stroke ? QPen(*m_style.stroke, 1) : Qt::NoPen);
    painter.setBrush(m_style.fill);
    painter.drawRoundedRect(shape, radius, radius);

    qreal x = m_style.paddingX;
    const qreal mid = height() / 2.0;
    if (m_style.dot) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*m_style.dot);
        painter.drawEllipse(QRectF(x, mid - dotSide / 2.0, dotSide, dotSide));
        x += dotSide + gap;
    } else if (!m_style.symbol.isEmpty()) {
        const int side = QFontMetrics(m_style.font).height();
        Icon::paint(painter, QRectF(x, mid - side / 2.0, side, side), m_style.symbol, m_style.text,
                    m_style.font.pixelSize());
        x += side + gap;
    }
    painter.setFont(m_style.font);
    painter.setPen(m_style.text);
    const QRectF textRect(x, 0, width() - x - m_style.paddingX, height());
    const QString shown = QFontMetrics(m_style.font).elidedText(text(), Qt::ElideRight, int(textRect.width()));
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, shown);
    painter.setOpacity(1);
    FocusRing::paint(painter, this, QRectF(rect()), radius, m_style.fill);
}
