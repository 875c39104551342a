#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

// A small turning arc (three quarters of a circle, a twelfth of a turn every 80 ms), turning only while shown.
class Spinner final : public QWidget
{
    Q_OBJECT

public:
    // `size` is the widget's side; the arc keeps `penWidth` clear of its edges.
    Spinner(const QColor& color, qreal penWidth, int size, QWidget* parent = nullptr);

    void setColor(const QColor& color);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    qreal m_penWidth;
    QTimer* m_timer;
    int m_angle = 0;
};
