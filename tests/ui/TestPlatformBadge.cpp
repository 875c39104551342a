#include "ui/PlatformBadge.h"

#include "TestRegistry.h"
#include "doubles/TestMetaTypes.h"
#include "ui/PlatformStyle.h"
#include "ui/QorvTheme.h"

#include <QImage>
#include <QResource>
#include <QtTest>

namespace TestPlatformBadgeFile {
namespace {
QImage render(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QImage renderBadge(const QString& platform, qreal size, Appearance appearance = Appearance::Light)
{
    PlatformBadge badge(platform, size);
    QorvTheme::forceAppearance(&badge, appearance);
    return render(badge);
}

bool near(const QColor& a, const QColor& b, int tolerance = 6)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance && qAbs(a.alpha() - b.alpha()) <= tolerance;
}

// How far each pixel has gone from the badge colour towards white: the symbol's coverage, whatever the colour.
QList<qreal> whiteCoverage(const QImage& image, const QColor& background)
{
    const int red = 255 - background.red();
    const int green = 255 - background.green();
    const int blue = 255 - background.blue();
    QList<qreal> coverage;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The rounded corners are not part of the comparison.
            if (pixel.alpha() < 255) {
                coverage << 0;
                continue;
            }
            if (red >= green && red >= blue)
                coverage << qreal(pixel.red() - background.red()) / red;
            else if (green >= blue)
                coverage << qreal(pixel.green() - background.green()) / green;
            else
                coverage << qreal(pixel.blue() - background.blue()) / blue;
        }
    }
    return coverage;
}

// The largest difference between two coverage maps.
qreal coverageDistance(const QList<qreal>& a, const QList<qreal>& b)
{
    qreal distance = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        distance = qMax(distance, qAbs(a.at(i) - b.at(i)));
    return distance;
}

bool hasWhite(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == QColor(Qt::white))
                return true;
        }
    }
    return false;
}
} // namespace

class TestPlatformBadge : public QObject
{
    Q_OBJECT

private slots:
    void whatsAppLogoFillsTheRoundedSquare()
    {
        const QImage image = renderBadge(QStringLiteral("whatsapp"), 40);
        QCOMPARE(image.size(), QSize(40, 40));
        const QImage logo = PlatformBadge::logo(QStringLiteral("whatsapp-logo"))
                                .toImage()
                                .scaled(40, 40, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (const QPoint& point : { QPoint(20, 0), QPoint(0, 20), QPoint(39, 20), QPoint(20, 39), QPoint(20, 20) })
            QVERIFY2(near(image.pixelColor(point), logo.pixelColor(point), 12),
                     qPrintable(QStringLiteral("at %1,%2").arg(point.x()).arg(point.y())));
        // Clipped to the corner radius (40 × 0.28).
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(39, 39)), 0);
    }

    void unknownPlatformDrawsItsLabelOnTheMutedSquare_data()
    {
        QTest::addColumn<Appearance>("appearance");
        QTest::newRow("light") << Appearance::Light;
        QTest::newRow("dark") << Appearance::Dark;
    }

    void unknownPlatformDrawsItsLabelOnTheMutedSquare()
    {
        QFETCH(Appearance, appearance);
        const QColor muted = QorvTheme::muted().resolve(appearance);

        const QImage empty = renderBadge(QString(), 20, appearance);
        QCOMPARE(qAlpha(empty.pixel(0, 0)), 0);
        QVERIFY(!hasWhite(empty));
        QCOMPARE(empty.pixelColor(10, 10), muted);

        const QImage signal = renderBadge(QStringLiteral("signal"), 20, appearance);
        QCOMPARE(signal.pixelColor(10, 1), muted);
        QVERIFY(hasWhite(signal));
    }

    void symbolBadgesShowTheirSymbolOnTheBrandColour()
    {
        const QImage messenger = renderBadge(QStringLiteral("messenger"), 32);
        const QImage sms = renderBadge(QStringLiteral("SMS"), 32);
        QCOMPARE(messenger.pixelColor(16, 1), QColor(0x0084FF));
        QCOMPARE(sms.pixelColor(16, 1), QColor(0x7C9A6B));
        // The same symbol on both: only the colour behind it differs.
        QVERIFY(hasWhite(messenger));
        const QList<qreal> messengerSymbol = whiteCoverage(messenger, QColor(0x0084FF));
        QVERIFY(coverageDistance(messengerSymbol, whiteCoverage(sms, QColor(0x7C9A6B))) < 0.1);

        const QImage linkedIn = renderBadge(QStringLiteral("LinkedIn"), 32, Appearance::Dark);
        QCOMPARE(linkedIn.pixelColor(16, 1), QColor(0x3B7BB0));
        QVERIFY(hasWhite(linkedIn));
        QVERIFY(coverageDistance(messengerSymbol, whiteCoverage(linkedIn, QColor(0x3B7BB0))) > 0.5);
    }

    void logoCacheKeepsOnlySuccessfulLoads()
    {
        const QString name = QStringLiteral("late-logo");
        QVERIFY(PlatformBadge::logo(name).isNull());
        // The image appears after a failed look-up: it must be found, not a remembered failure.
        QVERIFY(QResource::registerResource(QStringLiteral(PAVONET_LATE_LOGO_RCC)));
        const QPixmap loaded = PlatformBadge::logo(name);
        QVERIFY(!loaded.isNull());
        QCOMPARE(loaded.size(), QSize(256, 256));
        QVERIFY(QResource::unregisterResource(QStringLiteral(PAVONET_LATE_LOGO_RCC)));
        // Once loaded, it is served from memory even though the resource is gone.
        QCOMPARE(PlatformBadge::logo(name).cacheKey(), loaded.cacheKey());
    }
};

PAVONET_TEST_CLASS(TestPlatformBadge)
} // namespace TestPlatformBadgeFile
#include "TestPlatformBadge.moc"
