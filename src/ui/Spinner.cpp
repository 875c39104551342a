#include "ui/Spinner.h"

#include <QPainter>
#include <QTimer>

Spinner::Spinner(const QColor& color, qreal penWidth, int size, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
    , m_penWidth(penWidth)
    , m_timer(new QTimer(this))
{
    setFixedSize(size, size);
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void Spinner::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void Spinner::showEvent(QShowEvent*)
{
    m_timer->start();
}

void Spinner::hideEvent(QHideEvent*)
{
    m_timer->stop();
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_color, m_penWidth, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    const qreal inset = m_penWidth;
    painter.drawArc(QRectF(rect()).adjusted(inset, inset, -inset, -inset), -m_angle * 16, 270 * 16);
}
