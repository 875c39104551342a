#include "settings/StatusDot.h"

#include <QPainter>

StatusDot::StatusDot(StatusTone tone, int diameter, QWidget* parent)
    : QWidget(parent)
    , m_tone(tone)
{
    setFixedSize(diameter, diameter);
}

QColor StatusDot::color(StatusTone tone)
{
    switch (tone) {
    case StatusTone::Gray:
        return QColor(0x8E, 0x8E, 0x93);
    case StatusTone::Orange:
        return QColor(0xFF, 0x95, 0x00);
    case StatusTone::Blue:
        return QColor(0x00, 0x7A, 0xFF);
    case StatusTone::Green:
        return QColor(0x34, 0xC7, 0x59);
    case StatusTone::Red:
        return QColor(0xFF, 0x3B, 0x30);
    }
    return QColor(0x8E, 0x8E, 0x93);
}

void StatusDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color(m_tone));
    painter.drawEllipse(QRectF(rect()));
}
