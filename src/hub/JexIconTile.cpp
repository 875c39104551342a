#include "hub/JexIconTile.h"

#include "ui/Icon.h"
#include "ui/QorvTheme.h"

#include <QPainter>

JexIconTile::JexIconTile(const QString& symbol, int side, qreal symbolSize, qreal radius, QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_symbolSize(symbolSize)
    , m_radius(radius)
{
    setFixedSize(side, side);
}

void JexIconTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor accent = QorvTheme::primary().resolve(QorvTheme::appearanceOf(this));
    QColor fill = accent;
    fill.setAlphaF(0.12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    Icon::paint(painter, QRectF(rect()), m_symbol, accent, m_symbolSize);
}
