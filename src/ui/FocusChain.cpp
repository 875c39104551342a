#include "ui/FocusChain.h"

#include <QWidget>

namespace {
bool isStop(const QWidget* widget)
{
    return widget->focusPolicy() != Qt::NoFocus && !widget->focusProxy();
}
} // namespace

void FocusChain::keepInPlace(QWidget* holder)
{
    if (isStop(holder)) {
        chainAfter(holder, stopsIn(holder).mid(1));
        return;
    }
    // Nothing comes before it in its window: the order Qt gave stays.
    if (QWidget* before = lastStopBefore(holder))
        chainAfter(before, stopsIn(holder));
}

QWidget* FocusChain::lastStopBefore(QWidget* holder)
{
    // The chain goes round from the window, which heads it.
    QWidget* before = holder->previousInFocusChain();
    while (!before->isWindow() && (!isStop(before) || holder->isAncestorOf(before)))
        before = before->previousInFocusChain();
    return before->isWindow() ? nullptr : before;
}

QList<QWidget*> FocusChain::stopsIn(QWidget* part)
{
    // From the window, which heads the chain: the part's stops in place come first, those made since at the end. (A
    // stop put in order earlier may now come before the part itself.)
    QList<QWidget*> stops;
    if (isStop(part))
        stops << part;
    QWidget* window = part->window();
    for (QWidget* at = window->nextInFocusChain(); at != window; at = at->nextInFocusChain()) {
        if (part->isAncestorOf(at) && isStop(at))
            stops << at;
    }
    return stops;
}

QWidget* FocusChain::chainAfter(QWidget* before, const QList<QWidget*>& stops)
{
    for (QWidget* stop : stops) {
        QWidget::setTabOrder(before, stop);
        before = stop;
    }
    return before;
}
