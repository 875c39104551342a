#pragma once

#include "ui/ThemeColor.h"

#include <QWidget>

#include <optional>

// A rounded box of the workspace's cards (radius 7) with a fill and an optional 1 px outline, each at an opacity;
// its layout holds the content. A radius below 0 makes a circle or a capsule.
class DevSurface final : public QWidget
{
    Q_OBJECT

public:
    DevSurface(ThemeColor fill, qreal fillOpacity, std::optional<ThemeColor> stroke, qreal strokeOpacity,
               QWidget* parent = nullptr, qreal radius = 7);

    void setColors(ThemeColor fill, std::optional<ThemeColor> stroke);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThemeColor m_fill;
    qreal m_fillOpacity;
    std::optional<ThemeColor> m_stroke;
    qreal m_strokeOpacity;
    qreal m_radius;
};
