#pragma once

#include "settings/AccountRowModel.h"
#include "ui/ThemeColor.h"

#include <QColor>
#include <QWidget>

// The filled circle that shows a state: an engine's, a sync run's, a server's or a web integration's.
class StatusDot final : public QWidget
{
    Q_OBJECT

public:
    StatusDot(StatusTone tone, int diameter, QWidget* parent = nullptr);
    // A theme colour, resolved for the window's appearance when drawn.
    StatusDot(ThemeColor color, int diameter, QWidget* parent = nullptr, qreal opacity = 1.0);

    StatusTone tone() const { return m_tone; }
    void setTone(StatusTone tone);
    // The platform's standard gray, orange, blue, green and red.
    static QColor color(StatusTone tone);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StatusTone m_tone = StatusTone::Gray;
    ThemeColor m_color;
    qreal m_opacity = 1.0;
};
