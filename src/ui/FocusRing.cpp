#include "ui/FocusRing.h"

#include "ui/QorvTheme.h"

#include <QPainter>
#include <QWidget>

void FocusRing::paint(QPainter& painter, const QWidget* widget, const QRectF& shape, qreal radius)
{
    if (!widget->hasFocus())
        return;
    const QRectF ring = shape.adjusted(1, 1, -1, -1);
    const qreal corner = radius < 0 ? ring.height() / 2 : radius;
    painter.save();
    painter.setOpacity(1.0);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QorvTheme::primary().resolve(QorvTheme::appearanceOf(widget)), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(ring, corner, corner);
    painter.restore();
}
