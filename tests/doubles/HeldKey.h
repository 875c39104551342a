#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <functional>

// A key held down as an X11 keyboard delivers it to the widget with the focus at each moment: the press, then each
// repeat as a release and a press of the same time, then the release. Qt marks a repeat only when it sees the press
// already queued behind the release, so on a busy machine some come unmarked: every other repeat here is left
// unmarked. `between` runs after each repeat (to let the screen take in what the last one did).
class HeldKey final
{
public:
    static void hold(Qt::Key key, int repeats, const std::function<void()>& between = {})
    {
        quint64 time = 1000;
        send(QEvent::KeyPress, key, false, time);
        for (int i = 0; i < repeats; ++i) {
            time += 33;
            const bool marked = i % 2 == 1;
            send(QEvent::KeyRelease, key, marked, time);
            send(QEvent::KeyPress, key, marked, time);
            if (between)
                between();
        }
        send(QEvent::KeyRelease, key, false, time + 40);
    }

private:
    static void send(QEvent::Type type, Qt::Key key, bool repeat, quint64 time)
    {
        QWidget* target = QApplication::focusWidget();
        if (!target)
            return;
        const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r");
        QKeyEvent event(type, key, Qt::NoModifier, text, repeat);
        event.setTimestamp(time);
        QApplication::sendEvent(target, &event);
    }
};
