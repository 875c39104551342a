#include "inbox/inspector/RoundedPanel.h"

#include "ui/QorvTheme.h"

#include <QPainter>
#include <QPainterPath>

RoundedPanel::RoundedPanel(const ThemeColor& fill, qreal radius, qreal opacity, QWidget* parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_radius(radius)
    , m_opacity(opacity)
{
}

void RoundedPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = m_fill.resolve(QorvTheme::appearanceOf(this));
    color.setAlphaF(m_opacity);
    const QRectF shape = QRectF(rect());
    const qreal radius = m_radius < 0 ? shape.height() / 2 : m_radius;
    QPainterPath path;
    path.addRoundedRect(shape, radius, radius);
    painter.fillPath(path, color);
}
