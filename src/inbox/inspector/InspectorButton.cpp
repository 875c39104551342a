#include "inbox/inspector/InspectorButton.h"

#include "ui/AppFont.h"
#include "ui/FocusRing.h"
#include "ui/Icon.h"
#include "ui/QorvTheme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {
constexpr qreal symbolGap = 5;
constexpr qreal quietRadius = 7;
} // namespace

InspectorButton::InspectorButton(Look look, const QString& title, const QString& symbol, QWidget* parent)
    : QPushButton(title, parent)
    , m_look(look)
    , m_symbol(symbol)
    , m_textFont(AppFont::ui(11))
    , m_foreground(look == Look::Capsule ? ThemeColor::fixed(0xFFFFFF) : QorvTheme::muted())
    , m_fill(look == Look::Capsule ? QorvTheme::primaryBtn() : QorvTheme::panelSecondary())
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // No button of the inspector or its sheet answers Return.
    setAutoDefault(false);
    switch (look) {
    case Look::Plain:
        m_padding = QMargins();
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        break;
    case Look::Capsule:
        m_padding = QMargins(8, 3, 8, 3);
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        break;
    case Look::Quiet:
        m_padding = QMargins(8, 6, 8, 6);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        break;
    }
}

void InspectorButton::setTextFont(const QFont& font)
{
    m_textFont = font;
    updateGeometry();
    update();
}

void InspectorButton::setSymbolSize(qreal size)
{
    m_symbolSize = size;
    updateGeometry();
    update();
}

void InspectorButton::setForeground(const ThemeColor& color)
{
    m_foreground = color;
    update();
}

void InspectorButton::setFill(const ThemeColor& color)
{
    m_fill = color;
    update();
}

void InspectorButton::setPadding(const QMargins& padding)
{
    m_padding = padding;
    updateGeometry();
    update();
}

qreal InspectorButton::contentWidth() const
{
    qreal width = QFontMetricsF(m_textFont).horizontalAdvance(text());
    if (!m_symbol.isEmpty())
        width += m_symbolSize + (text().isEmpty() ? 0 : symbolGap);
    return width;
}

QSize InspectorButton::sizeHint() const
{
    const qreal lineHeight = std::max(QFontMetricsF(m_textFont).height(), m_symbol.isEmpty() ? 0.0 : m_symbolSize);
    return QSize(qCeil(contentWidth()) + m_padding.left() + m_padding.right(),
                 qCeil(lineHeight) + m_padding.top() + m_padding.bottom());
}

QSize InspectorButton::minimumSizeHint() const
{
    // A quiet action may be narrower than its title, which is then cut with an ellipsis.
    if (m_look == Look::Quiet)
        return QSize(m_padding.left() + m_padding.right() + qCeil(m_symbolSize), sizeHint().height());
    return sizeHint();
}

void InspectorButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = QorvTheme::appearanceOf(this);
    const QRectF bounds = QRectF(rect());

    // What the ring is drawn on: a capsule's fill.
    QColor under;
    if (m_look == Look::Capsule) {
        QColor fill = isEnabled() ? m_fill.resolve(appearance) : QorvTheme::muted().resolve(appearance);
        if (!isEnabled())
            fill.setAlphaF(0.35);
        under = fill;
        QPainterPath path;
        path.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
        painter.fillPath(path, fill);
    } else if (m_look == Look::Quiet) {
        QColor fill = m_fill.resolve(appearance);
        fill.setAlphaF(0.75);
        QColor edge = QorvHairline::color(appearance);
        edge.setAlphaF(edge.alphaF() * 0.55);
        const QRectF shape = bounds.adjusted(0.25, 0.25, -0.25, -0.25);
        QPainterPath path;
        path.addRoundedRect(shape, quietRadius, quietRadius);
        painter.fillPath(path, fill);
        painter.setPen(QPen(edge, 0.5));
        painter.drawPath(path);
    }

    QColor foreground = m_foreground.resolve(appearance);
    if (!isEnabled() && m_look != Look::Capsule)
        foreground.setAlphaF(0.5);
    if (isDown())
        foreground.setAlphaF(foreground.alphaF() * 0.7);

    const QRectF inner = bounds.marginsRemoved(QMarginsF(m_padding));
    const qreal wanted = contentWidth();
    const qreal used = std::min(wanted, inner.width());
    qreal x = m_look == Look::Plain ? inner.left() : inner.left() + (inner.width() - used) / 2;
    if (!m_symbol.isEmpty()) {
        Icon::paint(painter, QRectF(x, inner.top(), m_symbolSize, inner.height()), m_symbol, foreground, m_symbolSize);
        x += m_symbolSize + symbolGap;
    }
    if (!text().isEmpty()) {
        painter.setFont(m_textFont);
        painter.setPen(foreground);
        const qreal room = std::max<qreal>(0, inner.right() - x);
        const QString shown = QFontMetricsF(m_textFont).elidedText(text(), Qt::ElideRight, room);
        painter.drawText(QRectF(x, inner.top(), room, inner.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
    FocusRing::paint(painter, this, bounds, m_look == Look::Quiet ? quietRadius : -1, under);
}
