#include "dev/DevBrowserBox.h"

#include "ui/QorvTheme.h"

#include <QPainter>

DevBrowserBox::DevBrowserBox(ThemeColor fill, qreal fillOpacity, std::optional<ThemeColor> stroke,
                             qreal strokeOpacity, QWidget* parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_fillOpacity(fillOpacity)
    , m_stroke(stroke)
    , m_strokeOpacity(strokeOpacity)
{
}

void DevBrowserBox::setColors(ThemeColor fill, qreal fillOpacity, std::optional<ThemeColor> stroke,
                              qreal strokeOpacity)
{
    m_fill = fill;
    m_fillOpacity = fillOpacity;
    m_stroke = stroke;
    m_strokeOpacity = strokeOpacity;
    update();
}

void DevBrowserBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = QorvTheme::appearanceOf(this);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(m_stroke ? QPen(withOpacity(m_stroke->resolve(appearance), m_strokeOpacity), 1) : Qt::NoPen);
    painter.setBrush(withOpacity(m_fill.resolve(appearance), m_fillOpacity));
    painter.drawRoundedRect(box, 7, 7);
}
