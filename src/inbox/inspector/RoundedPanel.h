#pragma once

#include "ui/ThemeColor.h"

#include <QWidget>

// A plain surface under the inspector's rows, fields and badges: one palette colour at an opacity, in a rounded
// rectangle (a capsule for a negative radius), resolved for the appearance where it is drawn. Its layout holds the
// content.
class RoundedPanel final : public QWidget
{
    Q_OBJECT

public:
    static constexpr qreal capsule = -1;

    RoundedPanel(const ThemeColor& fill, qreal radius, qreal opacity = 1.0, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThemeColor m_fill;
    qreal m_radius;
    qreal m_opacity;
};
