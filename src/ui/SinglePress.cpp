#include "ui/SinglePress.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace {
bool isActivationKey(int key)
{
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Select;
}

// A plain button acts on each of these keys; a one-line field acts (returnPressed) on Return and Enter, while a held
// Space is typing there.
bool actsOnKey(const QObject* receiver, int key)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(receiver))
        return !button->autoRepeat();
    return qobject_cast<const QLineEdit*>(receiver) && (key == Qt::Key_Return || key == Qt::Key_Enter);
}
} // namespace

void SinglePress::install()
{
    auto* app = QApplication::instance();
    if (!app || app->findChild<SinglePress*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new SinglePress(app));
}

bool SinglePress::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!isActivationKey(key->key()))
            break;
        if (event->type() == QEvent::KeyRelease) {
            m_releasedKey = key->key();
            m_releasedAt = key->timestamp();
            if (key->isAutoRepeat() && actsOnKey(watched, key->key()))
                return true;
            break;
        }
        // The window system gives a repeat's release and its press the same time; the user's own press comes later.
        const bool repeat = key->isAutoRepeat()
            || (key->timestamp() != 0 && key->key() == m_releasedKey && key->timestamp() == m_releasedAt);
        if (repeat && actsOnKey(watched, key->key()))
            return true;
        break;
    }
    case QEvent::MouseButtonDblClick:
        // Without its press the button is not down, so the release that follows clicks nothing either.
        if (qobject_cast<QAbstractButton*>(watched) && !static_cast<QAbstractButton*>(watched)->autoRepeat())
            return true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
