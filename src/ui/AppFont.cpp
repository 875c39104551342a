#include "ui/AppFont.h"

#include <QtMath>

namespace {
QFont sized(QFont font, qreal size, QFont::Weight weight)
{
    font.setPixelSize(qMax(1, qRound(size)));
    font.setWeight(weight);
    return font;
}
} // namespace

QString AppFont::uiFamily()
{
    return QStringLiteral("Inter");
}

QFont AppFont::ui(qreal size, QFont::Weight weight)
{
    QFont font(uiFamily());
    font.setStyleHint(QFont::SansSerif);
    return sized(font, size, weight);
}

QFont AppFont::serif(qreal size, QFont::Weight weight)
{
    QFont font(QStringLiteral("serif"));
    font.setStyleHint(QFont::Serif);
    return sized(font, size, weight);
}

QFont AppFont::mono(qreal size, QFont::Weight weight)
{
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    return sized(font, size, weight);
}
