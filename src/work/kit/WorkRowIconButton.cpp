#include "work/kit/WorkRowIconButton.h"

#include "ui/FocusRing.h"
#include "ui/Icon.h"

#include <QPainter>

namespace {
constexpr int side = 26;
constexpr qreal radius = 7;
} // namespace

WorkRowIconButton::WorkRowIconButton(const QString& systemName, const QColor& color, const QString& help,
                                     QWidget* parent)
    : QAbstractButton(parent)
    , m_systemName(systemName)
    , m_color(color)
{
    setToolTip(help);
    setAccessibleName(help);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(side, side);
}

QSize WorkRowIconButton::sizeHint() const
{
    return { side, side };
}

void WorkRowIconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_color;
    fill.setAlphaF(isDown() ? 0.22f : 0.12f);
    QColor stroke = m_color;
    stroke.setAlphaF(0.28f);
    painter.setPen(QPen(stroke, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    Icon::paint(painter, rect(), m_systemName, m_color, 11.5);
    FocusRing::paint(painter, this, QRectF(rect()), radius);
}
