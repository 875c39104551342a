#pragma once

#include <QObject>

class QWidget;

// Brings the control that the keyboard moves the focus to into view, whole, in every scroll area it lies in. Qt scrolls
// only for a move between two controls of one area: Tab from outside into an area, or from one area into another
// nested in it, left the control below the area's visible end. A click or the window's own choice scrolls nothing.
// Installed once on the application. GUI thread only.
class FocusScroll final : public QObject
{
    Q_OBJECT

public:
    static void install();
    // Scrolls every area `control` lies in so that all of it shows, or its top where it is taller than the area. A
    // text field counts whole: Qt's own scrolling shows only the line with its caret, half a multi-line field.
    static void reveal(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
