#include "app/ProfileButton.h"

#include "ui/AppFont.h"
#include "ui/FocusRing.h"
#include "ui/QorvTheme.h"

#include <QPainter>

ProfileButton::ProfileButton(QWidget* parent)
    : QToolButton(parent)
{
    setPopupMode(QToolButton::InstantPopup);
    setAutoRaise(true);
    setFixedSize(26, 24);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void ProfileButton::setInitial(const QString& initial)
{
    if (initial == m_initial)
        return;
    m_initial = initial;
    update();
}

void ProfileButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = QorvTheme::primary().resolve(QorvTheme::appearanceOf(this));
    fill.setAlphaF(0.85);
    const QRectF circle(QPointF(width() / 2.0 - 10, height() / 2.0 - 10), QSizeF(20, 20));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(circle);
    painter.setPen(Qt::white);
    painter.setFont(AppFont::ui(10, QFont::Bold));
    painter.drawText(circle, Qt::AlignCenter, m_initial);
    // Inside the circle, white on its fill: the frame leaves no room for a ring outside it, and one in the primary
    // colour on the edge of a circle filled with it hardly showed.
    FocusRing::paint(painter, this, circle.adjusted(1, 1, -1, -1), -1, fill);
}
