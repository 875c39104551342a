#include "ui/FocusOutline.h"

#include "ui/FocusRing.h"
#include "ui/QorvTheme.h"

#include <QAbstractScrollArea>
#include <QFocusEvent>
#include <QPainter>

void FocusOutline::install(QAbstractScrollArea* area, const QString& name)
{
    area->setFocusPolicy(Qt::StrongFocus);
    area->setAccessibleName(name);
    attach(area, 8);
}

void FocusOutline::attach(QWidget* control, qreal radius, std::optional<ThemeColor> fill)
{
    if (auto* outline = control->findChild<FocusOutline*>(QString(), Qt::FindDirectChildrenOnly);
        outline && outline->m_control == control) {
        outline->m_radius = radius;
        outline->m_fill = fill;
        outline->update();
        return;
    }
    new FocusOutline(control, control, radius, fill);
}

void FocusOutline::around(QWidget* field, QWidget* frame, qreal radius, std::optional<ThemeColor> fill)
{
    for (auto* outline : frame->findChildren<FocusOutline*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (outline->m_control == field) {
            outline->m_radius = radius;
            outline->m_fill = fill;
            outline->update();
            return;
        }
    }
    new FocusOutline(field, frame, radius, fill);
}

FocusOutline::FocusOutline(QWidget* control, QWidget* frame, qreal radius, std::optional<ThemeColor> fill)
    : QWidget(frame)
    , m_control(control)
    , m_frame(frame)
    , m_radius(radius)
    , m_fill(fill)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    control->installEventFilter(this);
    if (frame != control)
        frame->installEventFilter(this);
}

bool FocusOutline::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_frame && event->type() == QEvent::Resize) {
        setGeometry(m_frame->rect());
        return false;
    }
    if (watched != m_control)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        // A click that focuses the control shows where it went already; the ring is for the keyboard.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason) {
            setGeometry(m_frame->rect());
            raise();
            show();
        }
        break;
    case QEvent::FocusOut:
        hide();
        break;
    default:
        break;
    }
    return false;
}

void FocusOutline::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_fill) {
        FocusRing::paint(painter, m_control, QRectF(rect()), m_radius);
        return;
    }
    // A pixel of the fill is left outside the ring: a white ring at the very edge is lost on a white surface.
    FocusRing::paint(painter, m_control, QRectF(rect()).adjusted(1, 1, -1, -1), m_radius < 0 ? m_radius : m_radius - 1,
                     m_fill->resolve(QorvTheme::appearanceOf(m_control)));
}
