#pragma once

#include <QAbstractButton>
#include <QColor>

// A square 26 px button of a review row: a symbol in its colour on the colour at 12 %, outlined at 28 %. Its help
// text is the tooltip.
class WorkRowIconButton final : public QAbstractButton
{
    Q_OBJECT

public:
    WorkRowIconButton(const QString& systemName, const QColor& color, const QString& help, QWidget* parent = nullptr);

    QString systemName() const { return m_systemName; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_systemName;
    QColor m_color;
};
