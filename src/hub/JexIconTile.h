#pragma once

#include <QString>
#include <QWidget>

// A symbol in the accent colour, centred on a rounded tile of the same colour at 12 % opacity.
class JexIconTile final : public QWidget
{
    Q_OBJECT

public:
    JexIconTile(const QString& symbol, int side, qreal symbolSize, qreal radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    qreal m_symbolSize;
    qreal m_radius;
};
