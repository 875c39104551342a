#pragma once

class QColor;

// How well one opaque colour reads on another: the WCAG contrast ratio, from 1 (the same) to 21 (black on white).
// Text wants 4.5, an icon or a ring 3.
class Contrast final
{
public:
    Contrast() = delete;

    static double ratio(const QColor& a, const QColor& b);
};
