#pragma once

#include "ui/ThemeColor.h"

#include <QWidget>

#include <optional>

// A rounded box of the Browser tab (radius 7) with a palette fill and a 1 px outline; its layout holds the content.
class DevBrowserBox final : public QWidget
{
    Q_OBJECT

public:
    DevBrowserBox(ThemeColor fill, qreal fillOpacity, std::optional<ThemeColor> stroke, qreal strokeOpacity,
                  QWidget* parent = nullptr);

    void setColors(ThemeColor fill, qreal fillOpacity, std::optional<ThemeColor> stroke, qreal strokeOpacity);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThemeColor m_fill;
    qreal m_fillOpacity;
    std::optional<ThemeColor> m_stroke;
    qreal m_strokeOpacity;
};
