#include "inbox/InboxViewButton.h"

#include "ui/AppFont.h"
#include "ui/FocusRing.h"
#include "ui/Icon.h"
#include "ui/QorvTheme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {
constexpr qreal disabledOpacity = 0.4;
} // namespace

InboxViewButton::InboxViewButton(const QString& text, QWidget* parent)
    : QAbstractButton(parent)
    , m_font(AppFont::ui(11))
    , m_foreground(QorvTheme::muted())
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
}

void InboxViewButton::setSymbol(const QString& symbolName, qreal pixelSize)
{
    m_symbol = symbolName;
    m_symbolSize = pixelSize;
    changed();
}

void InboxViewButton::setTrailingSymbol(const QString& symbolName, qreal pixelSize)
{
    m_trailingSymbol = symbolName;
    m_trailingSymbolSize = pixelSize;
    changed();
}

void InboxViewButton::setTextFont(const QFont& font)
{
    m_font = font;
    changed();
}

void InboxViewButton::setForeground(const ThemeColor& color, qreal opacity)
{
    if (color == m_foreground && opacity == m_foregroundOpacity)
        return;
    m_foreground = color;
    m_foregroundOpacity = opacity;
    update();
}

void InboxViewButton::setFill(const std::optional<ThemeColor>& color, qreal opacity)
{
    if (color == m_fill && opacity == m_fillOpacity)
        return;
    m_fill = color;
    m_fillOpacity = opacity;
    update();
}

void InboxViewButton::setRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void InboxViewButton::setPadding(const QMargins& padding)
{
    m_padding = padding;
    changed();
}

void InboxViewButton::setSpacing(int spacing)
{
    m_spacing = spacing;
    changed();
}

void InboxViewButton::setFrameSize(const QSize& size)
{
    m_frameSize = size;
    changed();
}

void InboxViewButton::changed()
{
    updateGeometry();
    update();
}

QSize InboxViewButton::contentSize() const
{
    const QFontMetricsF metrics(m_font);
    qreal width = 0;
    qreal height = 0;
    if (!m_symbol.isEmpty()) {
        width += m_symbolSize;
        height = m_symbolSize;
    }
    if (!text().isEmpty()) {
        if (width > 0)
            width += m_spacing;
        width += metrics.horizontalAdvance(text());
        height = std::max(height, metrics.height());
    }
    if (!m_trailingSymbol.isEmpty()) {
        if (width > 0)
            width += m_spacing;
        width += m_trailingSymbolSize;
        height = std::max(height, m_trailingSymbolSize);
    }
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

QSize InboxViewButton::sizeHint() const
{
    if (m_frameSize)
        return *m_frameSize;
    return contentSize().grownBy(m_padding);
}

void InboxViewButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(disabledOpacity);
    const Appearance appearance = QorvTheme::appearanceOf(this);

    QColor fill;
    if (m_fill) {
        fill = m_fill->resolve(appearance);
        fill.setAlphaF(float(fill.alphaF() * m_fillOpacity));
        const QRectF shape = QRectF(rect());
        const qreal radius = m_radius < 0 ? shape.height() / 2 : m_radius;
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(shape, radius, radius);
    }

    FocusRing::paint(painter, this, QRectF(rect()), m_radius, fill);

    QColor foreground = m_foreground.resolve(appearance);
    foreground.setAlphaF(float(foreground.alphaF() * m_foregroundOpacity));
    const QSize content = contentSize();
    qreal x = (width() - content.width()) / 2.0;
    const qreal centreY = height() / 2.0;
    if (!m_symbol.isEmpty()) {
        const QRectF symbolRect(x, centreY - m_symbolSize / 2, m_symbolSize, m_symbolSize);
        Icon::paint(painter, symbolRect, m_symbol, foreground, m_symbolSize);
        x += m_symbolSize + m_spacing;
    }
    if (!text().isEmpty()) {
        painter.setFont(m_font);
        painter.setPen(foreground);
        const QFontMetricsF metrics(m_font);
        const QRectF textRect(x, centreY - metrics.height() / 2, metrics.horizontalAdvance(text()) + 1,
                              metrics.height());
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text());
        x += metrics.horizontalAdvance(text()) + m_spacing;
    }
    if (!m_trailingSymbol.isEmpty()) {
        const QRectF symbolRect(x, centreY - m_trailingSymbolSize / 2, m_trailingSymbolSize, m_trailingSymbolSize);
        Icon::paint(painter, symbolRect, m_trailingSymbol, foreground, m_trailingSymbolSize);
    }
}
