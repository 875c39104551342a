#pragma once

#include "ui/ThemeColor.h"

#include <QWidget>

#include <optional>

class QAbstractScrollArea;

// The focus ring of a control that cannot draw one itself: a scroll area that is a Tab stop of its own (a list read
// by scrolling with the keys), whose viewport and rows cover whatever it paints, or a button whose look is set by a
// style sheet or by Qt. A see-through widget laid over the control draws the ring while the keyboard has put the
// focus there.
class FocusOutline final : public QWidget
{
    Q_OBJECT

public:
    // Makes `area` a named Tab stop that shows when it has the focus.
    static void install(QAbstractScrollArea* area, const QString& name);
    // Shows the ring over `control` while it has the focus; `radius` < 0 makes a capsule. `fill` is what the control
    // is filled with, when it is: on a fill the primary colour would hardly show on, the ring is white. Attached
    // again, the control keeps its one ring, with the new shape and fill.
    static void attach(QWidget* control, qreal radius = 8, std::optional<ThemeColor> fill = std::nullopt);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    FocusOutline(QWidget* control, qreal radius, std::optional<ThemeColor> fill);

    QWidget* m_control;
    qreal m_radius;
    std::optional<ThemeColor> m_fill;
};
