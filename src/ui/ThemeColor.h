#pragma once

#include "platform/Appearance.h"

#include <QColor>

// A colour with a dark and a light value, resolved where it is drawn.
class ThemeColor final
{
public:
    constexpr ThemeColor(unsigned dark, unsigned light)
        : m_dark(dark)
        , m_light(light)
    {
    }
    // A colour that is the same in both appearances.
    static constexpr ThemeColor fixed(unsigned rgb) { return ThemeColor(rgb, rgb); }

    QColor resolve(Appearance appearance) const
    {
        return QColor::fromRgb(appearance == Appearance::Dark ? m_dark : m_light);
    }
    QColor dark() const { return QColor::fromRgb(m_dark); }
    QColor light() const { return QColor::fromRgb(m_light); }

    constexpr bool operator==(const ThemeColor&) const = default;

private:
    unsigned m_dark;
    unsigned m_light;
};

// `color` with its alpha scaled by `opacity` (0 to 1), as a view's opacity fades what it draws.
inline QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}
