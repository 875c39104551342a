#include "work/kit/WorkBox.h"

#include "ui/QorvTheme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {
QColor tinted(const ThemeColor& color, qreal opacity, const QWidget* widget)
{
    QColor resolved = color.resolve(QorvTheme::appearanceOf(widget));
    resolved.setAlphaF(float(opacity));
    return resolved;
}

QPainterPath shape(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    const qreal r = radius < 0 ? std::min(rect.width(), rect.height()) / 2 : radius;
    if (r <= 0)
        path.addRect(rect);
    else
        path.addRoundedRect(rect, r, r);
    return path;
}
} // namespace

void WorkPaint::paint(QPainter& painter, const QRectF& rect, const QWidget* widget) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (fill)
        painter.fillPath(shape(rect, radius), tinted(*fill, fillOpacity, widget));
    if (stroke) {
        // The 1 px line lies inside the shape.
        painter.setPen(QPen(tinted(*stroke, strokeOpacity, widget), 1));
        painter.setBrush(Qt::NoBrush);
        const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawPath(shape(inner, radius < 0 ? radius : std::max<qreal>(radius - 0.5, 0)));
    }
    if (bottomRule) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(QRectF(rect.left(), rect.bottom() - 1, rect.width(), 1),
                         tinted(*bottomRule, bottomRuleOpacity, widget));
    }
    painter.restore();
}

WorkBox::WorkBox(const WorkPaint& paint, QWidget* parent)
    : QWidget(parent)
    , m_paint(paint)
{
}

void WorkBox::setWorkPaint(const WorkPaint& paint)
{
    m_paint = paint;
    update();
}

void WorkBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_paint.paint(painter, rect(), this);
}
