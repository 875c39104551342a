#pragma once

#include "ui/ThemeColor.h"

#include <QWidget>

// A 1 px line across (horizontal) or down (vertical) its space, in a palette colour at an opacity.
class WorkDivider final : public QWidget
{
    Q_OBJECT

public:
    WorkDivider(Qt::Orientation orientation, const ThemeColor& color, qreal opacity = 1.0, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThemeColor m_color;
    qreal m_opacity;
};
