#include "ui/FocusScroll.h"

#include <QApplication>
#include <QFocusEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace {
// Room left around the control where the area has it, as Qt's own scrolling leaves.
constexpr int margin = 50;

// The value of `bar` that shows the span from `start` to `end` of the content in `visible` pixels: unchanged when it
// shows already, else the nearest that shows it with `margin` around it where that fits, else its start.
int valueShowing(const QScrollBar* bar, int start, int end, int visible)
{
    const int value = bar->value();
    if (start >= value && end <= value + visible)
        return value;
    const int room = std::clamp((visible - (end - start)) / 2, 0, margin);
    if (end - start > visible || start < value)
        return std::max(start - room, 0);
    return end + room - visible;
}
} // namespace

void FocusScroll::install()
{
    auto* app = QApplication::instance();
    if (!app || app->findChild<FocusScroll*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new FocusScroll(app));
}

void FocusScroll::reveal(QWidget* control)
{
    // The innermost area first: the outer ones then see where it scrolled the control to.
    for (QWidget* at = control->parentWidget(); at && !at->isWindow(); at = at->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(at);
        QWidget* content = area ? area->widget() : nullptr;
        if (!content || !content->isAncestorOf(control))
            continue;
        const QRect shown(control->mapTo(content, QPoint(0, 0)), control->size());
        const QSize visible = area->viewport()->size();
        QScrollBar* across = area->horizontalScrollBar();
        QScrollBar* down = area->verticalScrollBar();
        across->setValue(valueShowing(across, shown.left(), shown.right() + 1, visible.width()));
        down->setValue(valueShowing(down, shown.top(), shown.bottom() + 1, visible.height()));
    }
}

bool FocusScroll::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::FocusIn || !watched->isWidgetType())
        return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason)
        return false;
    reveal(static_cast<QWidget*>(watched));
    return false;
}
