#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

// Symbols of the interface. Their names ("gearshape", "tray.full", ...) map, in one table, to
// glyphs of the Material Icons font, drawn by ligature name. An unknown name draws a neutral fallback glyph and is
// logged once.
class Icon final
{
public:
    Icon() = delete;

    // The Material Icons ligature that draws `symbolName`.
    static QString glyph(const QString& symbolName);
    static bool isKnown(const QString& symbolName);
    // Every symbol name of the table.
    static QStringList knownSymbols();

    static QFont font(qreal pixelSize);
    static void paint(QPainter& painter, const QRectF& rect, const QString& symbolName, const QColor& color,
                      qreal pixelSize, Qt::Alignment alignment = Qt::AlignCenter);
    static QPixmap pixmap(const QString& symbolName, int pixelSize, const QColor& color, qreal devicePixelRatio = 1.0);
    static QIcon icon(const QString& symbolName, const QColor& color, int pixelSize = 16);
};
