#pragma once

#include "ui/ThemeColor.h"

#include <QWidget>

#include <optional>

// A one-pixel line across its layout cell, horizontal or vertical, in a palette colour (the hairline colour when
// none is given) at some opacity.
class Divider final : public QWidget
{
    Q_OBJECT

public:
    Divider(Qt::Orientation orientation, std::optional<ThemeColor> color, qreal opacity = 1.0,
            QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<ThemeColor> m_color;
    qreal m_opacity;
};
