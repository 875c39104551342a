#include "ui/FocusOutline.h"

#include "ui/FocusRing.h"

#include <QAbstractScrollArea>
#include <QFocusEvent>
#include <QPainter>

void FocusOutline::install(QAbstractScrollArea* area, const QString& name)
{
    area->setFocusPolicy(Qt::StrongFocus);
    area->setAccessibleName(name);
    new FocusOutline(area, 8);
}

void FocusOutline::attach(QWidget* control, qreal radius)
{
    new FocusOutline(control, radius);
}

FocusOutline::FocusOutline(QWidget* control, qreal radius)
    : QWidget(control)
    , m_control(control)
    , m_radius(radius)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    control->installEventFilter(this);
}

bool FocusOutline::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_control)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        // A click that focuses the control shows where it went already; the ring is for the keyboard.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason) {
            setGeometry(m_control->rect());
            raise();
            show();
        }
        break;
    case QEvent::FocusOut:
        hide();
        break;
    case QEvent::Resize:
        setGeometry(m_control->rect());
        break;
    default:
        break;
    }
    return false;
}

void FocusOutline::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    FocusRing::paint(painter, m_control, QRectF(rect()), m_radius);
}
