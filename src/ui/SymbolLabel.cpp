#include "ui/SymbolLabel.h"

#include "ui/Icon.h"
#include "ui/QorvTheme.h"

#include <QPainter>
#include <QtMath>

SymbolLabel::SymbolLabel(const QString& symbolName, const ThemeColor& color, qreal pixelSize, QWidget* parent)
    : QWidget(parent)
    , m_symbolName(symbolName)
    , m_color(color)
    , m_pixelSize(pixelSize)
{
    setFixedSize(sizeHint());
}

void SymbolLabel::setSymbol(const QString& symbolName, const ThemeColor& color)
{
    if (symbolName == m_symbolName && color == m_color)
        return;
    m_symbolName = symbolName;
    m_color = color;
    update();
}

QSize SymbolLabel::sizeHint() const
{
    const int side = qCeil(m_pixelSize);
    return QSize(side, side);
}

void SymbolLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Icon::paint(painter, rect(), m_symbolName, m_color.resolve(QorvTheme::appearanceOf(this)), m_pixelSize);
}
