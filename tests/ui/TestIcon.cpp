#include "ui/Icon.h"

#include "TestRegistry.h"

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QRegularExpression>
#include <QTextLayout>
#include <QtTest>

namespace TestIconFile {
namespace {
// The glyphs that `text` shapes into with the icon font: one for a ligature the font knows, one per letter otherwise.
QList<QGlyphRun> shape(const QString& text)
{
    QTextLayout layout(text, Icon::font(24));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    return layout.glyphRuns();
}

int glyphCount(const QList<QGlyphRun>& runs)
{
    int count = 0;
    for (const QGlyphRun& run : runs)
        count += int(run.glyphIndexes().size());
    return count;
}

// Smallest rectangle holding every pixel with some ink.
QRect inkBounds(const QImage& image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}
} // namespace

class TestIcon : public QObject
{
    Q_OBJECT

private slots:
    void everySymbolDrawsOneGlyphOfTheIconFont_data()
    {
        QTest::addColumn<QString>("symbol");
        for (const QString& symbol : Icon::knownSymbols())
            QTest::newRow(qPrintable(symbol)) << symbol;
    }

    void everySymbolDrawsOneGlyphOfTheIconFont()
    {
        QFETCH(QString, symbol);
        const QList<QGlyphRun> runs = shape(Icon::glyph(symbol));
        QCOMPARE(glyphCount(runs), 1);
        QCOMPARE(runs.first().rawFont().familyName(), QStringLiteral("Material Icons"));
        QVERIFY2(runs.first().glyphIndexes().first() != 0, "the ligature maps to the missing-glyph box");
    }

    void wordUnknownToTheFontShapesAsLetters()
    {
        // Guards the check above: a word that is no ligature must not pass as a single glyph.
        QVERIFY(glyphCount(shape(QStringLiteral("notaligature"))) > 1);
    }

    void unknownSymbolDrawsTheFallbackAndWarnsOnce()
    {
        const QString name = QStringLiteral("no.such.symbol");
        QVERIFY(!Icon::isKnown(name));
        QTest::ignoreMessage(QtWarningMsg, "Icon.glyph: unknown symbol no.such.symbol");
        QCOMPARE(Icon::glyph(name), QStringLiteral("help_outline"));
        QTest::failOnWarning(QRegularExpression(QStringLiteral("unknown symbol")));
        QCOMPARE(Icon::glyph(name), QStringLiteral("help_outline"));
        QCOMPARE(glyphCount(shape(Icon::glyph(name))), 1);
    }

    void pixmapHoldsTheWholeGlyphInTheColourAsked()
    {
        for (const qreal ratio : { 1.0, 2.0 }) {
            const QPixmap pixmap = Icon::pixmap(QStringLiteral("gearshape"), 24, QColor(200, 0, 0), ratio);
            QCOMPARE(pixmap.deviceIndependentSize(), QSizeF(24, 24));
            const QImage image = pixmap.toImage();
            const QRect ink = inkBounds(image);
            QVERIFY(!ink.isEmpty());
            // Nothing touches the edge, so nothing of the glyph was cut off by the font's line metrics.
            QVERIFY2(
                image.rect().adjusted(1, 1, -1, -1).contains(ink),
                qPrintable(
                    QStringLiteral("ink %1,%2 %3x%4").arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())));
            int solid = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    if (pixel.alpha() == 255) {
                        QCOMPARE(pixel, QColor(200, 0, 0));
                        ++solid;
                    }
                }
            }
            QVERIFY(solid > 0);
        }
    }
};

PAVONET_TEST_CLASS(TestIcon)
} // namespace TestIconFile
#include "TestIcon.moc"
