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
    // Shows the ring round `frame` while `field`, a frameless field inside it, has the focus: the rounded box that
    // draws a search or input field with its magnifier or buttons, as a framed field rings its own edge. `fill` is
    // the box's colour where it is one of its own (a dark pane in either appearance), as for attach().
    static void around(QWidget* field, QWidget* frame, qreal radius = 8, std::optional<ThemeColor> fill = std::nullopt);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    FocusOutline(QWidget* control, QWidget* frame, qreal radius, std::optional<ThemeColor> fill);

    // Whose focus the ring shows, and what it goes round (the control itself, or the box it sits in).
    QWidget* m_control;
    QWidget* m_frame;
    qreal m_radius;
    std::optional<ThemeColor> m_fill;
};
