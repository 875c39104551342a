#include "work/WorkDivider.h"

#include "ui/QorvTheme.h"

#include <QPainter>

WorkDivider::WorkDivider(Qt::Orientation orientation, const ThemeColor& color, qreal opacity, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
    , m_opacity(opacity)
{
    if (orientation == Qt::Horizontal)
        setFixedHeight(1);
    else
        setFixedWidth(1);
}

void WorkDivider::paintEvent(QPaintEvent*)
{
    QColor color = m_color.resolve(QorvTheme::appearanceOf(this));
    color.setAlphaF(float(m_opacity));
    QPainter(this).fillRect(rect(), color);
}
