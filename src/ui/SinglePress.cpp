#include "ui/SinglePress.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleHints>

namespace {
const char* const everyPressProperty = "countsEveryPress";

bool isActivationKey(int key)
{
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Select;
}

enum class Kind { Other, Once, Every };

// A button that Qt leaves Return and Enter to: any but a push button that takes them itself (a dialog's, or its
// default one) and the boxes of a form, where they belong to the dialog's default button.
bool takesReturnHere(const QObject* receiver, const QKeyEvent* key)
{
    const auto* button = qobject_cast<const QAbstractButton*>(receiver);
    if (!button || !button->hasFocus() || (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    if (const auto* push = qobject_cast<const QPushButton*>(button); push && (push->autoDefault() || push->isDefault()))
        return false;
    return !qobject_cast<const QCheckBox*>(button) && !qobject_cast<const QRadioButton*>(button);
}

// How `receiver` takes a press: a button acts on each activation key, a one-line field (returnPressed) on Return and
// Enter, while a held Space is typing there.
Kind kindOf(const QObject* receiver, int key)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(receiver)) {
        if (button->autoRepeat())
            return Kind::Other;
    } else if (!qobject_cast<const QLineEdit*>(receiver) || (key != Qt::Key_Return && key != Qt::Key_Enter)) {
        return Kind::Other;
    }
    return SinglePress::countsEveryPress(receiver) ? Kind::Every : Kind::Once;
}
} // namespace

void SinglePress::install()
{
    auto* app = QApplication::instance();
    if (!app || app->findChild<SinglePress*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new SinglePress(app));
}

void SinglePress::countEveryPress(QWidget* control)
{
    control->setProperty(everyPressProperty, true);
}

bool SinglePress::countsEveryPress(const QObject* control)
{
    return control->property(everyPressProperty).toBool();
}

bool SinglePress::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!isActivationKey(key->key()))
            break;
        const Kind kind = kindOf(watched, key->key());
        if (event->type() == QEvent::KeyRelease) {
            m_releasedKey = key->key();
            m_releasedAt = key->timestamp();
            if (key->isAutoRepeat() && kind == Kind::Once)
                return true;
            break;
        }
        // The window system gives a repeat's release and its press the same time; the user's own press comes later.
        const bool repeat = key->isAutoRepeat()
            || (key->timestamp() != 0 && key->key() == m_releasedKey && key->timestamp() == m_releasedAt);
        if (repeat && kind == Kind::Once)
            return true;
        // A button passes over a marked repeat of the keys it clicks on at their release (an unmarked one comes after
        // a release, which clicked): a stepping one steps here, and stays down for the next release to click.
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (kind == Kind::Every && button && key->isAutoRepeat()
            && (key->key() == Qt::Key_Space || key->key() == Qt::Key_Select)) {
            const QPointer<QAbstractButton> held(button);
            button->click();
            if (held && held->isEnabled() && held->hasFocus())
                held->setDown(true);
            return true;
        }
        // A keyboard user's first key is Return: a focused button acts on its press, as a dialog's buttons do.
        if (takesReturnHere(watched, key)) {
            button->click();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const quint64 time = mouse->timestamp();
        if (event->type() == QEvent::MouseButtonDblClick) {
            // A double click's second press (Qt gives it the first one's time when both come at once).
            m_pressRepeated = true;
        } else if (time == 0 || time != m_pressedAt) {
            // A press close behind the last in time and place goes on its gesture, as a triple click's third does.
            const QStyleHints* hints = QGuiApplication::styleHints();
            const QPointF moved = mouse->globalPosition() - m_pressedWhere;
            const int distance = hints->mouseDoubleClickDistance();
            m_pressRepeated = m_pressedAt != 0 && time > m_pressedAt
                && time - m_pressedAt < quint64(hints->mouseDoubleClickInterval()) && qAbs(moved.x()) <= distance
                && qAbs(moved.y()) <= distance;
        }
        if (time != 0) {
            m_pressedAt = time;
            m_pressedWhere = mouse->globalPosition();
        }
        // Without its press the button is not down, so the release that follows clicks nothing either.
        if (m_pressRepeated && qobject_cast<QAbstractButton*>(watched) && kindOf(watched, 0) == Kind::Once)
            return true;
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
