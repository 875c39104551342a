#pragma once

#include <QObject>

// One press, one action, for every button and single-line field of the application. Installed once on the
// application, it keeps from them what is not a new press of the user's:
// - a key held down: the repeats of Space, Return, Enter and Select that the keyboard sends. Qt marks most of them,
//   but on X11 it tells a repeat only by a press already queued behind the release, so on a busy machine some come
//   unmarked, and each would click the button that has the focus by then (the next row's, once a decided row went
//   off). An unmarked press at the very time of the same key's release is such a repeat too.
// - the second click of a double click: Qt hands its press over as a double-click event, which a plain button takes
//   as one more press.
// Buttons that repeat on purpose (setAutoRepeat) and multi-line text are left alone. GUI thread only.
class SinglePress final : public QObject
{
    Q_OBJECT

public:
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;

    // The last release of an activation key, by the time the window system gave it (0: not known).
    int m_releasedKey = 0;
    quint64 m_releasedAt = 0;
};
