#pragma once

#include "ui/ThemeColor.h"

#include <QWidget>

// One symbol (see Icon) in a palette colour, resolved for the appearance where it is drawn. A square of the symbol's
// size; it takes no input.
class SymbolLabel final : public QWidget
{
    Q_OBJECT

public:
    SymbolLabel(const QString& symbolName, const ThemeColor& color, qreal pixelSize, QWidget* parent = nullptr);

    QString symbolName() const { return m_symbolName; }
    void setSymbol(const QString& symbolName, const ThemeColor& color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbolName;
    ThemeColor m_color;
    qreal m_pixelSize;
};
