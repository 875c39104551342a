#include "inbox/InboxViewDivider.h"

#include "ui/QorvTheme.h"

#include <QPainter>

InboxViewDivider::InboxViewDivider(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent)
{
    if (orientation == Qt::Horizontal)
        setFixedHeight(1);
    else
        setFixedWidth(1);
}

void InboxViewDivider::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QorvTheme::border().resolve(QorvTheme::appearanceOf(this)));
}
