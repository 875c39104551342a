#include "ui/Divider.h"

#include "ui/QorvTheme.h"

#include <QPainter>

Divider::Divider(Qt::Orientation orientation, std::optional<ThemeColor> color, qreal opacity, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
    , m_opacity(opacity)
{
    if (orientation == Qt::Horizontal)
        setFixedHeight(1);
    else
        setFixedWidth(1);
}

void Divider::paintEvent(QPaintEvent*)
{
    const Appearance appearance = QorvTheme::appearanceOf(this);
    QColor color = m_color ? m_color->resolve(appearance) : QorvHairline::color(appearance);
    color.setAlphaF(color.alphaF() * m_opacity);
    QPainter(this).fillRect(rect(), color);
}
