#include "ui/FocusChain.h"

#include <QHash>
#include <QLayout>
#include <QWidget>

#include <functional>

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

void FocusChain::followLayout(QWidget* holder)
{
    if (!holder->layout())
        return;
    // The widgets the layout shows, in its order, nested layouts included.
    QHash<const QWidget*, qsizetype> partOf;
    const std::function<void(QLayout*)> collect = [&](QLayout* layout) {
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem* item = layout->itemAt(i);
            if (QWidget* widget = item->widget())
                partOf.insert(widget, partOf.size());
            else if (QLayout* inner = item->layout())
                collect(inner);
        }
    };
    collect(holder->layout());
    QList<QList<QWidget*>> stops(partOf.size());
    QWidget* window = holder->window();
    for (QWidget* at = window->nextInFocusChain(); at != window; at = at->nextInFocusChain()) {
        if (!isStop(at) || !holder->isAncestorOf(at))
            continue;
        qsizetype part = -1;
        for (const QWidget* up = at; up && up != holder && part < 0; up = up->parentWidget())
            part = partOf.value(up, -1);
        if (part >= 0)
            stops[part] << at;
    }
    QList<QWidget*> ordered;
    for (const QList<QWidget*>& partStops : std::as_const(stops))
        ordered << partStops;
    QWidget* before = isStop(holder) ? holder : lastStopBefore(holder);
    // Nothing comes before it in its window: the first of its stops stays first.
    if (!before && !ordered.isEmpty())
        before = ordered.takeFirst();
    if (before)
        chainAfter(before, ordered);
}
