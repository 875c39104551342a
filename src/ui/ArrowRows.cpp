#include "ui/ArrowRows.h"

#include "ui/ClickArea.h"
#include "ui/FocusChain.h"
#include "ui/FocusScroll.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>

void ArrowRows::install(QWidget* list)
{
    if (!list->findChild<ArrowRows*>(QString(), Qt::FindDirectChildrenOnly))
        new ArrowRows(list);
    settle(list);
}

void ArrowRows::settle(QWidget* list)
{
    auto* self = list->findChild<ArrowRows*>(QString(), Qt::FindDirectChildrenOnly);
    if (!self)
        return;
    const QList<QWidget*> rows = self->rows();
    QWidget* focused = QApplication::focusWidget();
    QWidget* current = rows.contains(focused) ? focused : self->m_current.data();
    if (!rows.contains(current))
        current = rows.isEmpty() ? nullptr : rows.constFirst();
    self->makeCurrent(current, rows);
}

ArrowRows::ArrowRows(QWidget* list)
    : QObject(list)
    , m_list(list)
{
    // The keys the rows leave to their parents come up to the list.
    list->installEventFilter(this);
}

QList<QWidget*> ArrowRows::rows() const
{
    QList<QWidget*> found;
    for (QWidget* widget : m_list->findChildren<QWidget*>()) {
        // The class has no meta-object of its own, so findChildren cannot pick it.
        // A row made in a list on screen is hidden until Qt shows it, a turn of the loop later: it counts.
        const bool hidden = widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
        if (dynamic_cast<ClickArea*>(widget) && !hidden)
            found << widget;
    }
    // By where they show; rows not laid out yet keep the order they were made in.
    std::stable_sort(found.begin(), found.end(), [this](const QWidget* a, const QWidget* b) {
        return a->mapTo(m_list, QPoint(0, 0)).y() < b->mapTo(m_list, QPoint(0, 0)).y();
    });
    return found;
}

void ArrowRows::makeCurrent(QWidget* row, const QList<QWidget*>& rows)
{
    // The new stop first: a list is never without one while the keyboard may be in it.
    if (row)
        row->setFocusPolicy(Qt::TabFocus);
    for (QWidget* other : rows) {
        other->setProperty(rowProperty, true);
        if (other != row)
            other->setFocusPolicy(Qt::NoFocus);
    }
    const bool moved = m_current != row;
    m_current = row;
    // A row keeps the place in Tab's order where it was made, the chain's end for one made after its screen.
    if (moved && row)
        FocusChain::keepInPlace(m_list);
}

qsizetype ArrowRows::target(int key, qsizetype from, const QList<QWidget*>& rows) const
{
    const qsizetype last = rows.size() - 1;
    switch (key) {
    case Qt::Key_Down:
        return std::min(from + 1, last);
    case Qt::Key_Up:
        return std::max<qsizetype>(from - 1, 0);
    case Qt::Key_Home:
        return 0;
    case Qt::Key_End:
        return last;
    case Qt::Key_PageDown:
    case Qt::Key_PageUp: {
        // As far as the area shows at once, and at least one row.
        const QAbstractScrollArea* area = nullptr;
        for (QWidget* at = m_list->parentWidget(); at && !area; at = at->parentWidget())
            area = qobject_cast<QAbstractScrollArea*>(at);
        const int page = area ? area->viewport()->height() : m_list->height();
        const int step = key == Qt::Key_PageDown ? 1 : -1;
        const int top = rows.at(from)->mapTo(m_list, QPoint(0, 0)).y();
        qsizetype to = std::clamp<qsizetype>(from + step, 0, last);
        for (qsizetype next = to + step; next >= 0 && next <= last; next += step) {
            if (std::abs(rows.at(next)->mapTo(m_list, QPoint(0, 0)).y() - top) + rows.at(next)->height() > page)
                break;
            to = next;
        }
        return to;
    }
    default:
        return -1;
    }
}

bool ArrowRows::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_list || event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    const QList<QWidget*> rows = this->rows();
    const qsizetype from = rows.indexOf(QApplication::focusWidget());
    if (from < 0)
        return false;
    const qsizetype to = target(key->key(), from, rows);
    if (to < 0)
        return false;
    if (to != from) {
        QWidget* row = rows.at(to);
        makeCurrent(row, rows);
        row->setFocus(Qt::OtherFocusReason);
        FocusScroll::reveal(row);
    }
    return true;
}
