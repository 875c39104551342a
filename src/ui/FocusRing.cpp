#include "ui/FocusRing.h"

#include "ui/Contrast.h"
#include "ui/QorvTheme.h"

#include <QPainter>
#include <QWidget>

void FocusRing::paint(QPainter& painter, const QWidget* widget, const QRectF& shape, qreal radius, const QColor& fill)
{
    if (!widget->hasFocus())
        return;
    const QRectF ring = shape.adjusted(1, 1, -1, -1);
    const qreal corner = radius < 0 ? ring.height() / 2 : radius;
    painter.save();
    painter.setOpacity(1.0);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour(widget, fill), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(ring, corner, corner);
    painter.restore();
}

QColor FocusRing::colour(const QWidget* widget, const QColor& fill)
{
    const Appearance appearance = QorvTheme::appearanceOf(widget);
    const QColor primary = QorvTheme::primary().resolve(appearance);
    if (!fill.isValid() || fill.alphaF() < 0.5 || Contrast::ratio(primary, fill) >= 3)
        return primary;
    // On a light fill (the dark appearance's primary colour), white would not show either: the window's colour does.
    return Contrast::ratio(Qt::white, fill) > 3 ? QColor(Qt::white) : QorvTheme::background().resolve(appearance);
}
