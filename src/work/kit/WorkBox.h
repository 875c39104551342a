#pragma once

#include "ui/ThemeColor.h"

#include <QWidget>

#include <optional>

// A paint of the console: a fill and an optional 1 px outline of one rounded-rectangle shape (radius 0 for a plain
// rectangle, a negative radius for a capsule), each a palette or fixed colour at an opacity, and an optional rule
// along the bottom edge that adds no height.
struct WorkPaint
{
    std::optional<ThemeColor> fill = std::nullopt;
    qreal fillOpacity = 1.0;
    std::optional<ThemeColor> stroke = std::nullopt;
    qreal strokeOpacity = 1.0;
    qreal radius = 0;
    std::optional<ThemeColor> bottomRule = std::nullopt;
    qreal bottomRuleOpacity = 1.0;

    // `rect` is the widget's whole area.
    void paint(QPainter& painter, const QRectF& rect, const QWidget* widget) const;
};

// A container widget drawn with a WorkPaint behind its children.
class WorkBox : public QWidget
{
    Q_OBJECT

public:
    explicit WorkBox(const WorkPaint& paint = {}, QWidget* parent = nullptr);

    const WorkPaint& workPaint() const { return m_paint; }
    void setWorkPaint(const WorkPaint& paint);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WorkPaint m_paint;
};
