#include "ui/FocusScroll.h"

#include <QApplication>
#include <QFocusEvent>
#include <QScrollArea>

void FocusScroll::install()
{
    auto* app = QApplication::instance();
    if (!app || app->findChild<FocusScroll*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new FocusScroll(app));
}

bool FocusScroll::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::FocusIn || !watched->isWidgetType())
        return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason)
        return false;
    auto* control = static_cast<QWidget*>(watched);
    // The innermost area first: the outer ones then see where it scrolled the control to.
    for (QWidget* at = control->parentWidget(); at && !at->isWindow(); at = at->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(at);
        if (area && area->widget() && area->widget()->isAncestorOf(control))
            area->ensureWidgetVisible(control);
    }
    return false;
}
