#include "TestRegistry.h"

#include "EveryScreen.h"

#include "TestWait.h"
#include "app/AppShell.h"
#include "menubar/PavonetMenuBarView.h"
#include "terminal/TerminalView.h"
#include "ui/AccessibleNames.h"
#include "ui/ArrowRows.h"
#include "ui/Contrast.h"
#include "ui/DesignKitStyle.h"
#include "ui/FocusScroll.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QHash>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QTextEdit>
#include <QWindow>
#include <QtTest>

#include <algorithm>
#include <typeinfo>

namespace TestScreenAccessibilityFile {
namespace {
// What a screen reader lists as a control a user works with (the roles the a11y-tree tool checks).
bool isControl(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::PageTab:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::Link:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
        return true;
    default:
        return false;
    }
}

// Calls `visit` with each shown control under `root` that a screen reader lists, and its widget.
template<typename Visit> void forEachShownControl(QWidget* root, Visit visit)
{
    QList<QAccessibleInterface*> pending { QAccessible::queryAccessibleInterface(root) };
    while (!pending.isEmpty()) {
        QAccessibleInterface* node = pending.takeLast();
        if (!node || !node->isValid() || node->state().invisible)
            continue;
        auto* widget = qobject_cast<QWidget*>(node->object());
        if (widget && !widget->isVisible())
            continue;
        if (widget && isControl(node->role()))
            visit(node, widget);
        for (int i = 0; i < node->childCount(); ++i)
            pending << node->child(i);
    }
}

// Every shown control under `root` that a screen reader cannot name or a keyboard cannot reach.
QStringList faults(QWidget* root)
{
    QStringList found;
    forEachShownControl(root, [&found](QAccessibleInterface* node, QWidget* widget) {
        QStringList why;
        if (node->text(QAccessible::Name).trimmed().isEmpty())
            why << QStringLiteral("no name");
        if (!node->state().focusable)
            why << QStringLiteral("no focus");
        if (!why.isEmpty())
            found << why.join(QStringLiteral(", ")) + QStringLiteral(": ") + EveryScreen::pathOf(widget);
    });
    return found;
}

// The shown, enabled controls under `root` that a keyboard should be able to reach.
QList<QWidget*> reachableControls(QWidget* root)
{
    QList<QWidget*> found;
    forEachShownControl(root, [&found](QAccessibleInterface* node, QWidget* widget) {
        if (widget->isEnabled() && node->state().focusable)
            found << widget;
    });
    return found;
}

QWidget* focusIn(QWidget* window)
{
    QWidget* focus = QApplication::focusWidget();
    return focus && focus->window() == window ? focus : nullptr;
}

// A shell keeps Tab for itself: the walk steps over it to the next control in the chain.
QWidget* stepOverTerminal(QWidget* terminal, bool forward)
{
    QWidget* window = terminal->window();
    QWidget* at = terminal;
    do {
        at = forward ? at->nextInFocusChain() : at->previousInFocusChain();
    } while (at != terminal
             && !(at->window() == window && (at->focusPolicy() & Qt::TabFocus) && at->isEnabled() && at->isVisible()));
    // A user leaves the shell by a key, so the focus it gives shows as one given by Tab does.
    window->setAttribute(Qt::WA_KeyboardFocusChange);
    at->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    QCoreApplication::processEvents();
    return focusIn(window);
}

QWidget* press(QWidget* window, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(window->windowHandle(), Qt::Key_Tab, modifiers);
    QCoreApplication::processEvents();
    QWidget* focus = focusIn(window);
    if (focus && qobject_cast<TerminalView*>(focus))
        focus = stepOverTerminal(focus, !(modifiers & Qt::ShiftModifier));
    return focus;
}

// A multi-line field may keep Tab as text when Ctrl+Tab (with Shift: back) leaves it, as it leaves a shell.
bool keepsTabAsText(const QWidget* widget)
{
    return qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QTextEdit*>(widget);
}

// Where Tab goes from `at`: Ctrl+Tab is pressed where a multi-line field kept Tab. Null when the focus stays.
QWidget* leave(QWidget* window, QWidget* at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* next = press(window, modifiers);
    if (next == at && keepsTabAsText(at))
        next = press(window, modifiers | Qt::ControlModifier);
    return next == at ? nullptr : next;
}

// Whether the whole of `widget` shows, not cut off by the areas it lies in; one larger than they are shows in part.
bool inView(QWidget* widget)
{
    QWidget* window = widget->window();
    const QRect whole(widget->mapTo(window, QPoint(0, 0)), widget->size());
    QRect room = window->rect();
    for (QWidget* at = widget->parentWidget(); at && at != window; at = at->parentWidget())
        room &= QRect(at->mapTo(window, QPoint(0, 0)), at->size());
    if (whole.width() > room.width() || whole.height() > room.height())
        return room.intersects(whole);
    return room.contains(whole);
}

// Whether `field`'s parent is the box that draws it (with a magnifier or a hint beside it): nothing else in it takes
// the focus.
bool framedByParent(const QWidget* field)
{
    const QWidget* parent = field->parentWidget();
    const QList<QWidget*> inside = parent->findChildren<QWidget*>();
    return std::none_of(inside.cbegin(), inside.cend(), [field](const QWidget* other) {
        return other != field && !field->isAncestorOf(other) && other->focusPolicy() != Qt::NoFocus
            && other->isVisible();
    });
}

// How a stop looks, to tell whether it shows the focus. A text field blinks its caret while it has the focus, which
// is no ring: what counts is its edge, inside and just around it, where a field draws the ring, or the whole box that
// draws a frameless field. The caret is left out there too: a frameless field draws it a pixel or two inside its edge.
QImage lookOf(QWidget* widget)
{
    QWidget* parent = widget->parentWidget();
    const bool text = qobject_cast<QLineEdit*>(widget) || keepsTabAsText(widget);
    if (!text || !parent)
        return widget->grab().toImage();
    const QRect around = framedByParent(widget) ? parent->rect()
                                                : widget->geometry().adjusted(-4, -4, 4, 4).intersected(parent->rect());
    // As the window shows it: a see-through box lies on what a pane further up draws.
    QWidget* window = widget->window();
    QImage edge = window->grab(QRect(parent->mapTo(window, around.topLeft()), around.size())).toImage();
    QPainter painter(&edge);
    const QPoint offset = widget->geometry().topLeft() - around.topLeft();
    painter.fillRect(widget->rect().adjusted(3, 3, -3, -3).translated(offset), Qt::black);
    const QRect caret = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    if (caret.isValid())
        painter.fillRect(caret.adjusted(-3, -3, 3, 3).translated(offset), Qt::black);
    return edge;
}

// Whether the focus shows: enough of the stop's picture changed to be seen, not a few corner pixels of a ring drawn
// in the colour it lies on.
bool showsFocus(const QImage& focused, const QImage& unfocused)
{
    if (focused.size() != unfocused.size())
        return true;
    int seen = 0;
    for (int y = 0; y < focused.height(); ++y) {
        for (int x = 0; x < focused.width(); ++x) {
            if (Contrast::ratio(focused.pixelColor(x, y), unfocused.pixelColor(x, y)) >= 1.5)
                ++seen;
        }
    }
    return seen >= 12;
}

QString nameOf(QWidget* widget)
{
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
    return node ? node->text(QAccessible::Name).trimmed() : QString();
}

// Where a stop showed in the window when it had the focus, and how far each area around it was scrolled then.
struct Place
{
    QRect shown;
    QList<std::pair<const QAbstractScrollArea*, QPoint>> scrolled;
};

Place placeOf(QWidget* widget)
{
    Place place { { widget->mapTo(widget->window(), QPoint(0, 0)), widget->size() }, {} };
    for (QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        const auto* area = qobject_cast<QAbstractScrollArea*>(parent);
        if (area && area->viewport()->isAncestorOf(widget))
            place.scrolled.append(
                { area, QPoint(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value()) });
    }
    return place;
}

// `place` as it lies beside `other`: an area around both that Tab scrolled between them is taken back to its start.
QRect beside(const Place& place, const Place& other)
{
    QRect rect = place.shown;
    for (const auto& [area, offset] : place.scrolled) {
        if (std::any_of(other.scrolled.cbegin(), other.scrolled.cend(),
                        [area = area](const auto& around) { return around.first == area; }))
            rect.translate(offset);
    }
    return rect;
}

// A stop that comes after `before` must not go back up (unless it starts a column to the right) nor, on the same
// row, to the left: the order a reader of the screen follows.
bool readsOnFrom(const Place& beforePlace, const Place& afterPlace)
{
    const QRect before = beside(beforePlace, afterPlace);
    const QRect after = beside(afterPlace, beforePlace);
    const bool sameRow = after.top() < before.bottom() && before.top() < after.bottom();
    if (sameRow)
        return after.right() > before.left();
    return after.top() >= before.bottom() || after.left() >= before.right();
}

// The list whose rows the arrows move through that `control` is a row of; null for any other control.
const QWidget* arrowListOf(const QWidget* control)
{
    if (!control->property(ArrowRows::rowProperty).toBool())
        return nullptr;
    for (const QWidget* at = control->parentWidget(); at; at = at->parentWidget()) {
        if (at->findChild<ArrowRows*>(QString(), Qt::FindDirectChildrenOnly))
            return at;
    }
    return nullptr;
}

// As many stops of one kind side by side as make a list, not a row of buttons: Tab reaches a list once.
constexpr int rowsAsStops = 8;

struct KeyboardWalk
{
    QList<QPointer<QWidget>> stops;
    QStringList faults;
};

// Tab from where the focus is until it comes back: every stop is named, looks different while it has the focus, and
// a list shows which row the arrows move; then Shift+Tab must go back the same way. `ordered` (may be null) is the
// part of the window whose stops must follow the screen's reading order.
KeyboardWalk walkByKeyboard(QWidget* window, QWidget* ordered)
{
    KeyboardWalk walk;
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window, TestWait::timeoutMs)) {
        walk.faults << QStringLiteral("the window never became active");
        return walk;
    }
    QWidget* at = focusIn(window);
    if (!at)
        at = press(window);
    QWidget* firstOrdered = nullptr;
    for (QWidget* stop = ordered ? ordered->nextInFocusChain() : nullptr; stop && stop != ordered && !firstOrdered;
         stop = stop->nextInFocusChain()) {
        if (ordered->isAncestorOf(stop) && (stop->focusPolicy() & Qt::TabFocus) && stop->isEnabled()
            && stop->isVisible())
            firstOrdered = stop;
    }
    std::optional<Place> lastOrdered;
    // How often Tab came into the screen: once, or twice when the walk started inside it.
    int entries = 0;
    // The same for each scrolled list or pane: Tab goes through it in one go, not out to another part and back.
    QHash<const QAbstractScrollArea*, int> areaEntries;
    QSet<const QAbstractScrollArea*> inAreas;
    QSet<const QAbstractScrollArea*> startAreas;
    // Stops in a row of the same kind side by side: the rows of a list that Tab goes through one by one.
    const QWidget* rowsParent = nullptr;
    const std::type_info* rowsKind = nullptr;
    int rows = 0;
    while (at && walk.stops.size() < 400) {
        walk.stops << at;
        const QString where = EveryScreen::pathOf(at);
        if (at->parentWidget() == rowsParent && typeid(*at) == *rowsKind) {
            if (++rows == rowsAsStops)
                walk.faults << QStringLiteral("list whose rows are each a Tab stop: ") + where;
        } else {
            rowsParent = at->parentWidget();
            rowsKind = &typeid(*at);
            rows = 1;
        }
        if (nameOf(at).isEmpty())
            walk.faults << QStringLiteral("stop without a name: ") + where;
        if (auto* list = qobject_cast<QAbstractItemView*>(at);
            list && list->model() && list->model()->rowCount(list->rootIndex()) > 0 && !list->currentIndex().isValid())
            walk.faults << QStringLiteral("list whose rows the arrows cannot reach: ") + where;
        // Tab came round to the screen's first stop: it is read again from its top.
        if (at == firstOrdered)
            lastOrdered.reset();
        if (ordered && ordered->isAncestorOf(at)) {
            const Place place = placeOf(at);
            if (lastOrdered && !readsOnFrom(*lastOrdered, place))
                walk.faults << QStringLiteral("Tab goes back against the reading order to: ") + where;
            else if (!lastOrdered && ++entries > 2)
                walk.faults << QStringLiteral("Tab leaves the screen and comes back to: ") + where;
            lastOrdered = place;
        } else {
            // Tab goes round the window: the screen is read again from its top when it comes back.
            lastOrdered.reset();
        }
        QSet<const QAbstractScrollArea*> areas;
        for (const auto& [area, offset] : placeOf(at).scrolled)
            areas.insert(area);
        if (walk.stops.size() == 1)
            startAreas = areas;
        for (const QAbstractScrollArea* area : std::as_const(areas)) {
            if (!inAreas.contains(area) && ++areaEntries[area] > (startAreas.contains(area) ? 2 : 1))
                walk.faults << QStringLiteral("Tab leaves a scrolled part and comes back to: ") + where;
        }
        inAreas = areas;
        if (!inView(at))
            walk.faults << QStringLiteral("stop not scrolled into view: ") + where;
        const QImage focused = lookOf(at);
        const QPointer<QWidget> left = at;
        // A stop may go while the walk looks at it (a card or banner drawn again).
        const QPointer<QWidget> next = leave(window, at);
        if (!next && focusIn(window) == left) {
            walk.faults << QStringLiteral("Tab does not leave: ") + where;
            break;
        }
        // The first stop may have had the focus from the window, not from a key: its ring is looked at when Tab
        // comes back to it.
        if (left && walk.stops.size() > 1 && !showsFocus(focused, lookOf(left)))
            walk.faults << QStringLiteral("stop that shows no focus: ") + where;
        if (next && next == walk.stops.constFirst()) {
            const QImage again = lookOf(next);
            QWidget* after = press(window);
            if (after != next && !showsFocus(again, lookOf(next)))
                walk.faults << QStringLiteral("stop that shows no focus: ") + EveryScreen::pathOf(next);
            press(window, Qt::ShiftModifier);
        }
        if (!next || walk.stops.contains(next))
            break;
        at = next;
    }
    // Back the way it came, from the last stop to the first.
    QWidget* back = focusIn(window);
    if (back && back == walk.stops.constFirst()) {
        for (qsizetype i = walk.stops.size() - 1; i > 0; --i) {
            const QWidget* expected = walk.stops.at(i);
            back = leave(window, back, Qt::ShiftModifier);
            if (!expected || back != expected) {
                walk.faults << QStringLiteral("Shift+Tab goes to %1 instead of %2")
                                   .arg(back ? EveryScreen::pathOf(back) : QStringLiteral("nothing"),
                                        expected ? EveryScreen::pathOf(const_cast<QWidget*>(expected))
                                                 : QStringLiteral("a stop that is gone"));
                break;
            }
        }
    }
    for (QWidget* control : reachableControls(window)) {
        if (walk.stops.contains(control))
            continue;
        // In a group of exclusive buttons Tab stops at the chosen one, and the arrows reach the others.
        const auto* button = qobject_cast<QAbstractButton*>(control);
        const QButtonGroup* group = button ? button->group() : nullptr;
        if (group && group->exclusive()
            && std::any_of(walk.stops.cbegin(), walk.stops.cend(), [group](const QPointer<QWidget>& stop) {
                   const auto* other = qobject_cast<QAbstractButton*>(stop.data());
                   return other && other->group() == group;
               }))
            continue;
        // In a list of rows that is one stop Tab reaches one row, and the arrows the others.
        if (const QWidget* list = arrowListOf(control); list
            && std::any_of(walk.stops.cbegin(), walk.stops.cend(),
                           [list](const QPointer<QWidget>& stop) { return stop && arrowListOf(stop) == list; }))
            continue;
        walk.faults << QStringLiteral("control Tab never reaches: ") + EveryScreen::pathOf(control);
    }
    return walk;
}

} // namespace

// Walks the accessibility tree of each main screen, signed in with one account and one conversation, and of each tab
// of the tray panel: every control shown has a name and takes the keyboard focus.
class TestScreenAccessibility final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        EveryScreen::useFreePorts();
        AccessibleNames::install();
        FocusScroll::install();
        // The look the application gives every standard control, its focus rings included.
        QApplication::setStyle(new DesignKitStyle);
    }

    void everyShownControlIsNamedAndFocusable()
    {
        QStringList all;
        const auto look = [&all](const QString& screen, QWidget* root) {
            // Lists and panes fill in from reads on workers; give them their turn first.
            QTest::qWait(400);
            for (const QString& fault : faults(root))
                all << screen + QStringLiteral(": ") + fault;
        };
        EveryScreen::walk(look);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(all.isEmpty(), qPrintable(QStringLiteral("\n") + all.join(QLatin1Char('\n'))));
    }

    // With the keyboard alone: Tab and Shift+Tab reach every control of every screen, each stop is named and shows
    // that it has the focus, and the inbox's stops follow the screen from top to bottom and left to right.
    void keyboardReachesEveryControl()
    {
        QStringList all;
        const auto look = [&all](const QString& screen, QWidget* window) {
            if (nameOf(window).isEmpty())
                all << screen + QStringLiteral(": window without a name");
            // The screen's own part of the window: the area or Settings under the top bar, the tray panel's view.
            auto* shell = window->findChild<AppShell*>();
            QWidget* ordered = shell ? shell->currentScreen() : window->findChild<PavonetMenuBarView*>();
            // Lists and panes fill in from reads on workers: the walk is taken again until it finds the screen
            // whole, as a condition is waited for.
            KeyboardWalk walk;
            // What is still wrong when the time is up is reported below.
            static_cast<void>(QTest::qWaitFor(
                [&] {
                    walk = walkByKeyboard(window, ordered);
                    return walk.faults.isEmpty();
                },
                TestWait::timeoutMs));
            for (const QString& fault : std::as_const(walk.faults))
                all << screen + QStringLiteral(": ") + fault;
        };
        EveryScreen::walk(look);
        if (QTest::currentTestFailed())
            return;
        for (const QString& fault : all)
            qWarning().noquote() << fault;
        QVERIFY2(all.isEmpty(), qPrintable(QStringLiteral("%1 faults of the keyboard walk").arg(all.size())));
    }
};

PAVONET_TEST_CLASS(TestScreenAccessibility)
} // namespace TestScreenAccessibilityFile
#include "TestScreenAccessibility.moc"
