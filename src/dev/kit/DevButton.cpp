#include "dev/kit/DevButton.h"

#include "ui/FocusRing.h"
#include "ui/Icon.h"
#include "ui/QorvTheme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include <cmath>

namespace DevButtonPaint {
constexpr qreal dotSize = 6;

QFont secondFont(const DevLook& look)
{
    return look.secondFont.value_or(look.font);
}
} // namespace DevButtonPaint

using namespace DevButtonPaint;

DevButton::DevButton(const DevLook& look, QWidget* parent)
    : QAbstractButton(parent)
    , m_look(look)
{
    setCursor(Qt::PointingHandCursor);
    // Tab reaches it and shows its ring; a click leaves the focus where it was (a shell keeps it).
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DevButton::setLook(const DevLook& look)
{
    m_look = look;
    updateGeometry();
    update();
}

void DevButton::setPassive()
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    unsetCursor();
}

QSize DevButton::sizeHint() const
{
    if (m_look.width > 0)
        return { m_look.width, m_look.height };
    qreal width = 2 * m_look.paddingX;
    int parts = 0;
    if (m_look.dot) {
        width += dotSize;
        ++parts;
    }
    if (!m_look.symbol.isEmpty()) {
        width += m_look.symbolSize;
        ++parts;
    }
    if (!text().isEmpty()) {
        width += QFontMetricsF(m_look.font).horizontalAdvance(text());
        ++parts;
    }
    if (!m_look.secondText.isEmpty()) {
        width += QFontMetricsF(secondFont(m_look)).horizontalAdvance(m_look.secondText);
        ++parts;
    }
    if (parts > 1)
        width += (parts - 1) * m_look.spacing;
    return { int(std::ceil(width)), m_look.height };
}

void DevButton::paintEvent(QPaintEvent*)
{
    const Appearance appearance = QorvTheme::appearanceOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = m_look.radius < 0 ? shape.height() / 2 : m_look.radius;
    QPainterPath path;
    path.addRoundedRect(shape, radius, radius);
    if (m_look.fill)
        painter.fillPath(path, withOpacity(m_look.fill->resolve(appearance), m_look.fillOpacity));
    if (m_look.stroke) {
        painter.setPen(QPen(withOpacity(m_look.stroke->resolve(appearance), m_look.strokeOpacity), 1));
        painter.drawPath(path);
    }
    const qreal opacity = isEnabled() ? m_look.contentOpacity : m_look.contentOpacity * 0.4;
    const QColor content = withOpacity(m_look.content.resolve(appearance), opacity);
    // The content is centred when the button is wider than it needs (a fixed-width button, a stretched chip).
    const qreal natural = m_look.width > 0 ? 0 : sizeHint().width();
    qreal x = natural > 0 ? std::max<qreal>(m_look.paddingX, (width() - natural) / 2 + m_look.paddingX) : 0;
    const qreal middle = height() / 2.0;
    const bool onlySymbol = m_look.width > 0 && text().isEmpty() && !m_look.dot;
    if (m_look.dot) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_look.dot->resolve(appearance));
        painter.drawEllipse(QRectF(x, middle - dotSize / 2, dotSize, dotSize));
        x += dotSize + m_look.spacing;
    }
    if (!m_look.symbol.isEmpty()) {
        const QRectF box = onlySymbol ? QRectF(rect())
                                      : QRectF(x, middle - m_look.symbolSize / 2, m_look.symbolSize, m_look.symbolSize);
        Icon::paint(painter, box, m_look.symbol, content, m_look.symbolSize);
        x += m_look.symbolSize + m_look.spacing;
    }
    if (!text().isEmpty()) {
        painter.setFont(m_look.font);
        painter.setPen(content);
        const QRectF box(x, 0, width() - x - m_look.paddingX, height());
        const QString shown = QFontMetricsF(m_look.font).elidedText(text(), Qt::ElideRight, box.width());
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, shown);
        x += QFontMetricsF(m_look.font).horizontalAdvance(shown) + m_look.spacing;
    }
    if (!m_look.secondText.isEmpty()) {
        const QFont font = secondFont(m_look);
        painter.setFont(font);
        painter.setPen(withOpacity(m_look.secondContent.value_or(m_look.content).resolve(appearance), opacity));
        painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, m_look.secondText);
    }
    FocusRing::paint(painter, this, QRectF(rect()), m_look.radius,
                     m_look.fill ? withOpacity(m_look.fill->resolve(appearance), m_look.fillOpacity) : QColor());
}
