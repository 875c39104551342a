#include "TestRegistry.h"

#include "EveryScreen.h"

#include "TestWait.h"
#include "app/AppShell.h"
#include "inbox/InboxView.h"
#include "terminal/TerminalView.h"
#include "ui/AccessibleNames.h"
#include "ui/DesignKitStyle.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QPointer>
#include <QWindow>
#include <QtTest>

#include <algorithm>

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

QString nameOf(QWidget* widget)
{
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
    return node ? node->text(QAccessible::Name).trimmed() : QString();
}

// Where `widget` sits in the window, for the order of the stops.
QRect placeOf(QWidget* widget)
{
    return { widget->mapTo(widget->window(), QPoint(0, 0)), widget->size() };
}

// A stop that comes after `before` must not go back up (unless it starts a column to the right) nor, on the same
// row, to the left: the order a reader of the screen follows.
bool readsOnFrom(const QRect& before, const QRect& after)
{
    const bool sameRow = after.top() < before.bottom() && before.top() < after.bottom();
    if (sameRow)
        return after.right() > before.left();
    return after.top() >= before.bottom() || after.left() >= before.right();
}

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
    std::optional<QRect> lastOrdered;
    while (at && walk.stops.size() < 400) {
        walk.stops << at;
        const QString where = EveryScreen::pathOf(at);
        if (nameOf(at).isEmpty())
            walk.faults << QStringLiteral("stop without a name: ") + where;
        if (auto* list = qobject_cast<QAbstractItemView*>(at);
            list && list->model() && list->model()->rowCount(list->rootIndex()) > 0 && !list->currentIndex().isValid())
            walk.faults << QStringLiteral("list whose rows the arrows cannot reach: ") + where;
        if (ordered && ordered->isAncestorOf(at)) {
            const QRect place = placeOf(at);
            if (lastOrdered && !readsOnFrom(*lastOrdered, place))
                walk.faults << QStringLiteral("Tab goes back against the reading order to: ") + where;
            lastOrdered = place;
        }
        const QImage focused = at->grab().toImage();
        const QPointer<QWidget> left = at;
        QWidget* next = press(window);
        if (next == left) {
            walk.faults << QStringLiteral("Tab does not leave: ") + where;
            break;
        }
        // The first stop may have had the focus from the window, not from a key: its ring is looked at when Tab
        // comes back to it.
        if (left && walk.stops.size() > 1 && focused == left->grab().toImage())
            walk.faults << QStringLiteral("stop that shows no focus: ") + where;
        if (next && next == walk.stops.constFirst()) {
            const QImage again = next->grab().toImage();
            QWidget* after = press(window);
            if (after != next && again == next->grab().toImage())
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
            back = press(window, Qt::ShiftModifier);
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
            QWidget* inbox = screen == QStringLiteral("Inbox") ? window->findChild<InboxView*>() : nullptr;
            // Lists and panes fill in from reads on workers: the walk is taken again until it finds the screen
            // whole, as a condition is waited for.
            KeyboardWalk walk;
            // What is still wrong when the time is up is reported below.
            static_cast<void>(QTest::qWaitFor(
                [&] {
                    walk = walkByKeyboard(window, inbox);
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
