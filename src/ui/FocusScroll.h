#pragma once

#include <QObject>

// Brings the control that the keyboard moves the focus to into view, in every scroll area it lies in. Qt scrolls only
// for a move between two controls of one area: Tab from outside into an area, or from one area into another nested in
// it, left the control below the area's visible end. A click or the window's own choice scrolls nothing. Installed
// once on the application. GUI thread only.
class FocusScroll final : public QObject
{
    Q_OBJECT

public:
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
