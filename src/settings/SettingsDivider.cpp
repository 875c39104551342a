#include "settings/SettingsDivider.h"

#include "ui/QorvTheme.h"

#include <QPainter>

SettingsDivider::SettingsDivider(qreal opacity, QWidget* parent)
    : QWidget(parent)
    , m_opacity(opacity)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SettingsDivider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor color = QorvTheme::border().resolve(QorvTheme::appearanceOf(this));
    color.setAlphaF(float(m_opacity));
    painter.fillRect(rect(), color);
}
