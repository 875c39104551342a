#include "ui/RowFocus.h"

#include "ui/FocusChain.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>

namespace {
const char* const marked = "rowFocusTakesKeyboard";

bool canTake(const QWidget* widget, const QWidget* drawing)
{
    return (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && widget->isVisibleTo(drawing);
}
} // namespace

void RowFocus::takesKeyboard(QWidget* control)
{
    control->setProperty(marked, true);
}

void RowFocus::carry(QWidget* from, QWidget* to)
{
    QWidget* focused = QApplication::focusWidget();
    if (!focused || !(focused == from || from->isAncestorOf(focused)))
        return;
    const QList<QWidget*> stops = FocusChain::stopsIn(to);
    QWidget* target = nullptr;
    if (!focused->objectName().isEmpty()) {
        for (QWidget* stop : stops) {
            if (stop->objectName() == focused->objectName() && canTake(stop, to)) {
                target = stop;
                break;
            }
        }
    }
    for (qsizetype i = 0; !target && i < stops.size(); ++i) {
        if (stops.at(i)->property(marked).toBool() && canTake(stops.at(i), to))
            target = stops.at(i);
    }
    for (qsizetype i = 0; !target && i < stops.size(); ++i) {
        if (canTake(stops.at(i), to))
            target = stops.at(i);
    }
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}
