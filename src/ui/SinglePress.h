#pragma once

#include <QObject>
#include <QPointF>

class QWidget;

// One gesture, one action, for every button and single-line field of the application that writes or decides.
// Installed once on the application, it makes a focused button act on Return and Enter as on Space (Qt's buttons
// take only Space, but for the push buttons of a dialog, which keeps its default button), and keeps from them what is
// not a new press of the user's:
// - a key held down: the repeats of Space, Return, Enter and Select that the keyboard sends. Qt marks most of them,
//   but on X11 it tells a repeat only by a press already queued behind the release, so on a busy machine some come
//   unmarked, and each would click the button that has the focus by then (the next row's, once a decided row went
//   off). An unmarked press at the very time of the same key's release is such a repeat too.
// - the second and third press of a double or triple click: Qt hands the second over as a double-click event, which
//   a plain button takes as one more press, and the third as a plain press.
// Stepping and navigation controls (a find bar's older and newer match, loading older messages, a stepper, one more
// terminal) count every press instead: the code that makes one says so with countEveryPress, and then a double click
// acts twice and a held key once for each repeat. Buttons that repeat on purpose (setAutoRepeat) and multi-line text
// are left alone. GUI thread only.
class SinglePress final : public QObject
{
    Q_OBJECT

public:
    static void install();
    // Marks a button or one-line field as a stepping or navigation control: each press, click and key repeat acts.
    static void countEveryPress(QWidget* control);
    static bool countsEveryPress(const QObject* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;

    // The last release of an activation key, by the time the window system gave it (0: not known).
    int m_releasedKey = 0;
    quint64 m_releasedAt = 0;
    // The last press of the pointer, by time and place on the screen, and whether it went on a gesture begun before.
    // Qt hands a press that a child ignores on to its parents: each sees the same time and gets the same answer.
    quint64 m_pressedAt = 0;
    QPointF m_pressedWhere;
    bool m_pressRepeated = false;
};
