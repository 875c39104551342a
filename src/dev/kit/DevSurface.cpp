#include "dev/kit/DevSurface.h"

#include "ui/QorvTheme.h"

#include <QPainter>

#include <algorithm>

DevSurface::DevSurface(ThemeColor fill, qreal fillOpacity, std::optional<ThemeColor> stroke, qreal strokeOpacity,
                       QWidget* parent, qreal radius)
    : QWidget(parent)
    , m_fill(fill)
    , m_fillOpacity(fillOpacity)
    , m_stroke(stroke)
    , m_strokeOpacity(strokeOpacity)
    , m_radius(radius)
{
}

void DevSurface::setColors(ThemeColor fill, std::optional<ThemeColor> stroke)
{
    m_fill = fill;
    m_stroke = stroke;
    update();
}

void DevSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = QorvTheme::appearanceOf(this);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = m_radius < 0 ? std::min(box.width(), box.height()) / 2 : m_radius;
    painter.setPen(m_stroke ? QPen(withOpacity(m_stroke->resolve(appearance), m_strokeOpacity), 1) : QPen(Qt::NoPen));
    painter.setBrush(withOpacity(m_fill.resolve(appearance), m_fillOpacity));
    painter.drawRoundedRect(box, radius, radius);
}
