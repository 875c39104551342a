#pragma once

#include "settings/AccountRowModel.h"

#include <QColor>
#include <QWidget>

// The filled circle that shows an engine's state.
class StatusDot final : public QWidget
{
    Q_OBJECT

public:
    StatusDot(StatusTone tone, int diameter, QWidget* parent = nullptr);

    StatusTone tone() const { return m_tone; }
    // The platform's standard gray, orange, blue, green and red.
    static QColor color(StatusTone tone);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StatusTone m_tone;
};
