#include "ui/GlassFrame.h"

#include "TestRegistry.h"
#include "ui/QorvTheme.h"

#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QtTest>

Q_DECLARE_METATYPE(GlassKind)

namespace TestGlassFrameFile {
namespace {
const QRect canvas(0, 0, 160, 120);
const QRectF shape(30, 30, 100, 50);

QImage paintOnCanvas(GlassKind kind, qreal radius, Appearance appearance = Appearance::Light)
{
    QImage image(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    GlassFrame::paintSurface(painter, shape, kind, radius, appearance);
    return image;
}

QImage paintCard(const QSizeF& size, qreal radius, const QRectF& exposed = QRectF())
{
    QImage image(QSize(int(size.width()) + 60, int(size.height()) + 60), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    GlassFrame::paintSurface(painter, QRectF(QPointF(30, 30), size), GlassKind::Card, radius, Appearance::Light,
                             exposed);
    return image;
}

int alphaAt(const QImage& image, int x, int y)
{
    return qAlpha(image.pixel(x, y));
}
} // namespace

class TestGlassFrame : public QObject
{
    Q_OBJECT

private slots:
    // A tall card painted where it is exposed looks there as it does painted whole: across its edges, its corners
    // and its middle.
    void aCardPaintedInPartLooksAsPaintedWhole()
    {
        const QSizeF size(200, 900);
        const QImage whole = paintCard(size, 12);
        for (const QRectF exposed : { QRectF(0, 0, 260, 60), QRectF(10, 400, 120, 90), QRectF(150, 880, 110, 80) }) {
            const QImage part = paintCard(size, 12, exposed);
            const QRect area = exposed.toRect().intersected(whole.rect());
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x) {
                    const QRgb a = whole.pixel(x, y);
                    const QRgb b = part.pixel(x, y);
                    const int difference = std::max({ std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)),
                                                      std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)) });
                    QVERIFY2(difference <= 1, qPrintable(QStringLiteral("at %1,%2").arg(x).arg(y)));
                }
            }
        }
    }

    void cardCornersAreSquareOnlyAtRadiusZero()
    {
        const QPoint corner = shape.topLeft().toPoint();
        QVERIFY(alphaAt(paintOnCanvas(GlassKind::Card, 0), corner.x(), corner.y()) >= 200);
        // Rounded: the corner pixel lies outside the shape, where only the faint shadow falls.
        QVERIFY(alphaAt(paintOnCanvas(GlassKind::Card, 14), corner.x(), corner.y()) < 40);
    }

    void cardShadowFallsDownwardWithinTheShadowMargins_data()
    {
        QTest::addColumn<qreal>("radius");
        QTest::newRow("square") << 0.0;
        QTest::newRow("card") << 14.0;
        QTest::newRow("larger than the shape allows") << 80.0;
    }

    void cardShadowFallsDownwardWithinTheShadowMargins()
    {
        QFETCH(qreal, radius);
        const QImage image = paintOnCanvas(GlassKind::Card, radius);
        const QRect allowed = shape.toRect().marginsAdded(GlassFrame::shadowMargins(GlassKind::Card));
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (!allowed.contains(x, y))
                    QVERIFY2(alphaAt(image, x, y) == 0, qPrintable(QStringLiteral("paint at %1,%2").arg(x).arg(y)));
            }
        }
        const int middle = int(shape.center().x());
        const int below = alphaAt(image, middle, int(shape.bottom()) + 2);
        const int above = alphaAt(image, middle, int(shape.top()) - 3);
        QVERIFY(below > 0);
        QVERIFY(below > above);
    }

    // A tall card draws its shadow from a small blurred image cut in nine; it must look like the whole card blurred.
    void tallCardShadowMatchesTheShadowOfTheWholeShape_data()
    {
        QTest::addColumn<qreal>("radius");
        QTest::newRow("square") << 0.0;
        QTest::newRow("card") << 14.0;
    }

    void tallCardShadowMatchesTheShadowOfTheWholeShape()
    {
        QFETCH(qreal, radius);
        // Low enough to be blurred whole, yet its top rows lie beyond the reach of its bottom edge.
        const QImage whole = paintCard(QSizeF(200, 2 * radius + 2 * 6 + 3), radius);
        const QImage tall = paintCard(QSizeF(200, 3000), radius);
        const int topRows = 30 + int(radius) + 6;
        for (int y = 0; y < topRows; ++y) {
            for (int x = 0; x < whole.width(); ++x) {
                QVERIFY2(qAbs(alphaAt(whole, x, y) - alphaAt(tall, x, y)) <= 1,
                         qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }
        }
        // Along the straight edges the shadow is the same on every row.
        for (int y = topRows + 20; y < 3000; y += 97) {
            for (int x = 0; x < 40; ++x)
                QCOMPARE(alphaAt(tall, x, y), alphaAt(tall, x, topRows + 20));
        }
    }

    void pillIsACapsuleWithItsBorderInside()
    {
        const QImage image = paintOnCanvas(GlassKind::Pill, 0);
        const QRect inside = shape.toRect();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // A curve's antialiasing may graze a neighbour pixel by a unit; a stroke outside would show far more.
                if (!inside.contains(x, y))
                    QVERIFY2(alphaAt(image, x, y) <= 2, qPrintable(QStringLiteral("paint at %1,%2").arg(x).arg(y)));
            }
        }
        // Capsule ends: the shape's corner stays empty whatever radius was passed.
        QCOMPARE(alphaAt(image, inside.left(), inside.top()), 0);
        // The hairline darkens the edge row against the fill in the middle.
        const int middle = int(shape.center().x());
        QVERIFY(image.pixelColor(middle, inside.top()) != image.pixelColor(middle, int(shape.center().y())));
    }

    void barAndPopoverFillTheWholeRectangleWhateverTheRadius_data()
    {
        QTest::addColumn<GlassKind>("kind");
        QTest::newRow("bar") << GlassKind::Bar;
        QTest::newRow("popover") << GlassKind::Popover;
    }

    void barAndPopoverFillTheWholeRectangleWhateverTheRadius()
    {
        QFETCH(GlassKind, kind);
        const QImage image = paintOnCanvas(kind, 20);
        const QRect rect = shape.toRect();
        const QColor centre = image.pixelColor(rect.center());
        QVERIFY(centre.alpha() > 0);
        for (const QPoint& corner : { rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight() })
            QCOMPARE(image.pixelColor(corner), centre);
        QCOMPARE(alphaAt(image, rect.left() - 1, rect.top()), 0);
        QCOMPARE(alphaAt(image, rect.left(), rect.bottom() + 1), 0);
    }

    void materialsGetThinnerFromBarToPopover()
    {
        const QPoint centre = shape.center().toPoint();
        const int bar = alphaAt(paintOnCanvas(GlassKind::Bar, 0), centre.x(), centre.y());
        const int card = alphaAt(paintOnCanvas(GlassKind::Card, 14), centre.x(), centre.y());
        const int pill = alphaAt(paintOnCanvas(GlassKind::Pill, 0), centre.x(), centre.y());
        const int popover = alphaAt(paintOnCanvas(GlassKind::Popover, 0), centre.x(), centre.y());
        QVERIFY(bar > card);
        QVERIFY(card > pill);
        QVERIFY(pill > popover);
        QVERIFY(popover > 0);
    }

    void cardWrapsItsContentInsideTheShadowMarginsAndDrawsInItsAppearance()
    {
        QWidget window;
        QorvTheme::forceAppearance(&window, Appearance::Dark);
        auto* content = new QLabel(QStringLiteral("Contexts"));
        content->setFixedSize(120, 40);
        GlassFrame* card = jexGlassCard(content, 14);
        card->setParent(&window);
        QCOMPARE(content->parentWidget(), card);
        card->resize(card->sizeHint());
        card->layout()->activate();
        QCOMPARE(content->geometry(), card->rect().marginsRemoved(GlassFrame::shadowMargins(GlassKind::Card)));

        QImage image(card->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        card->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const QColor fill = image.pixelColor(content->geometry().topLeft() + QPoint(4, 30));
        // Dark panel material over nothing: a dark colour, whatever its opacity.
        QVERIFY(fill.alpha() > 150);
        QVERIFY(fill.lightness() < 80);
    }
};

PAVONET_TEST_CLASS(TestGlassFrame)
} // namespace TestGlassFrameFile
#include "TestGlassFrame.moc"
