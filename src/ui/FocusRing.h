#pragma once

#include "platform/Appearance.h"

#include <QColor>
#include <QRectF>

class QPainter;
class QWidget;

// The ring a control that draws itself shows while it has the keyboard focus: the primary colour, inside its shape,
// so a keyboard user sees where Tab went.
class FocusRing final
{
public:
    FocusRing() = delete;

    // Draws the ring when `widget` has the focus; `radius` < 0 makes a capsule of the rectangle. `fill`, when given,
    // is what the control drew under the ring: where the primary colour would hardly show on it (a button filled
    // with it), the ring is white, or on a light fill the window's colour.
    static void paint(QPainter& painter, const QWidget* widget, const QRectF& shape, qreal radius = -1,
                      const QColor& fill = {});
    // The ring's colour for `widget` drawn on `fill` (none: on the surface around it).
    static QColor colour(const QWidget* widget, const QColor& fill = {});
};
