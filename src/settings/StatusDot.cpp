#include "settings/StatusDot.h"

#include "ui/QorvTheme.h"

#include <QPainter>

StatusDot::StatusDot(StatusTone tone, int diameter, QWidget* parent)
    : QWidget(parent)
    , m_tone(tone)
    , m_color(ThemeColor::fixed(color(tone).rgb() & 0xFFFFFF))
{
    setFixedSize(diameter, diameter);
}

StatusDot::StatusDot(ThemeColor color, int diameter, QWidget* parent, qreal opacity)
    : QWidget(parent)
    , m_color(color)
    , m_opacity(opacity)
{
    setFixedSize(diameter, diameter);
}

void StatusDot::setTone(StatusTone tone)
{
    if (tone == m_tone)
        return;
    m_tone = tone;
    m_color = ThemeColor::fixed(color(tone).rgb() & 0xFFFFFF);
    update();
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
    QColor fill = m_color.resolve(QorvTheme::appearanceOf(this));
    fill.setAlphaF(float(m_opacity));
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(rect()));
}
