#pragma once

#include <QColor>
#include <QRect>

class QPainter;

// Box-drawing (U+2500-U+257F) and block (U+2580-U+259F) characters drawn as lines and rectangles that reach the
// edges of their cell, so frames and bars join without gaps whatever the font's line height.
namespace TerminalBoxDrawing {
bool handles(char32_t ch);
// Draws `ch` into `cell` in `color`; the cell's rectangle has whole-pixel edges shared with its neighbours.
void draw(QPainter& painter, char32_t ch, const QRect& cell, const QColor& color);
} // namespace TerminalBoxDrawing
