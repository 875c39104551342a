#include "ui/FocusChain.h"

#include <QHash>
#include <QLayout>
#include <QSet>
#include <QStackedLayout>
#include <QWidget>

#include <functional>

namespace {
bool isStop(const QWidget* widget)
{
    return widget->focusPolicy() != Qt::NoFocus && !widget->focusProxy();
}

// The widgets in `layout`, in its order, nested layouts included.
void collectLaidOut(const QLayout* layout, QList<QWidget*>& widgets)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* widget = item->widget())
            widgets << widget;
        else if (const QLayout* inner = item->layout())
            collectLaidOut(inner, widgets);
    }
}

// The child widgets of `parent` in the order it shows them: its layout's in their order, then the others (a scroll
// area's viewport, a widget lying over the rest) in the order they were made. Of a stack only the page shown counts:
// its pages stand in one place, one at a time.
QList<QWidget*> shownChildren(const QWidget* parent)
{
    QList<QWidget*> laidOut;
    QList<QWidget*> shown;
    if (const QLayout* layout = parent->layout()) {
        collectLaidOut(layout, laidOut);
        if (const auto* stack = qobject_cast<const QStackedLayout*>(layout)) {
            if (QWidget* page = stack->currentWidget())
                shown << page;
        } else {
            shown = laidOut;
        }
    }
    const QSet<QWidget*> managed(laidOut.cbegin(), laidOut.cend());
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && !widget->isWindow() && !managed.contains(widget))
            shown << widget;
    }
    return shown;
}

// The last stop that `part` shows, itself included; none when it was hidden. (A widget made in a shown window is
// hidden too until Qt shows it, a turn of the loop later; it counts.)
QWidget* lastStopIn(QWidget* part)
{
    if (part->isHidden() && part->testAttribute(Qt::WA_WState_ExplicitShowHide))
        return nullptr;
    const QList<QWidget*> children = shownChildren(part);
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        if (QWidget* stop = lastStopIn(*it))
            return stop;
    }
    return isStop(part) ? part : nullptr;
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
    // Found by where the holder shows, not by its own place in the chain: a widget that is no stop keeps the place it
    // was made at, which for a page or row made after its screen is the chain's end, however its stops were moved.
    for (QWidget* part = holder; !part->isWindow() && part->parentWidget(); part = part->parentWidget()) {
        QWidget* parent = part->parentWidget();
        const QList<QWidget*> children = shownChildren(parent);
        for (qsizetype i = children.indexOf(part) - 1; i >= 0; --i) {
            if (QWidget* stop = lastStopIn(children.at(i)))
                return stop;
        }
        if (isStop(parent))
            return parent;
    }
    return nullptr;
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
