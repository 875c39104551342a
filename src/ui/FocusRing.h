#pragma once

#include "platform/Appearance.h"

#include <QRectF>

class QPainter;
class QWidget;

// The ring a control that draws itself shows while it has the keyboard focus: the primary colour, inside its shape,
// so a keyboard user sees where Tab went.
class FocusRing final
{
public:
    FocusRing() = delete;

    // Draws the ring when `widget` has the focus; `radius` < 0 makes a capsule of the rectangle.
    static void paint(QPainter& painter, const QWidget* widget, const QRectF& shape, qreal radius = -1);
};
