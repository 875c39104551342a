#include "settings/QRCodeView.h"

#include "TestRegistry.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;

// What zbar reads back from the image, the way a phone's camera would.
QString decoded(const QImage& image)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"code.png"_s);
    if (!image.save(file))
        return u"<not saved>"_s;
    QProcess zbar;
    zbar.start(u"zbarimg"_s, { u"--quiet"_s, u"--raw"_s, u"-Sdisable"_s, u"-Sqrcode.enable"_s, file });
    if (!zbar.waitForFinished(TestWait::timeoutMs))
        return u"<zbar hung>"_s;
    QByteArray out = zbar.readAllStandardOutput();
    if (out.endsWith('\n'))
        out.chop(1);
    return QString::fromUtf8(out);
}
} // namespace

class TestQRCodeView final : public QObject
{
    Q_OBJECT

private slots:
    void imageDecodesBackToItsPayload_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::newRow("short") << u"hello"_s;
        QTest::newRow("link code")
            << u"2@Zk3M1nQ0b8V1m5Yc7T0aXq9P2rL6sJ4hD8fG1kW3eR5tY7uI9oP0aS2dF4gH6jK8lZ1xC3vB5nM7qW9eR1tY3uI5oP7aS9dF1g,"
               "Qm8pR2sT4uV6wX8yZ0aB2cD4eF6gH8iJ0kL2mN4oP6qR8sT0uV=,Wx1yZ3aB5cD7eF9gH1iJ3kL5mN7oP9qR1sT3uV5w=,"
               "Ab1Cd2Ef3Gh4Ij5Kl6Mn7Op8Qr9St0Uv1Wx2Yz3="_s;
        QTest::newRow("UTF-8 text") << u"Grüße — café ✓"_s;
    }

    void imageDecodesBackToItsPayload()
    {
        QFETCH(QString, payload);
        QRCodeView view(payload, 240);
        QVERIFY(!view.image().isNull());
        QCOMPARE(view.image().size(), QSize(240, 240));
        QCOMPARE(view.size(), QSize(240, 240));
        QCOMPARE(decoded(view.grab().toImage()), payload);
    }

    void aPayloadTooLongForACodeShowsThePlaceholder()
    {
        QRCodeView view(QString(3000, u'x') + u"é"_s, 240);
        QVERIFY(view.image().isNull());
        QCOMPARE(view.size(), QSize(240, 240));
        // The placeholder keeps the square: its middle is grey, not white.
        const QImage shown = view.grab().toImage();
        QVERIFY(shown.pixelColor(120, 120) != QColor(Qt::white));

        view.setPayload(u"short again"_s);
        QCOMPARE(decoded(view.grab().toImage()), u"short again"_s);
    }
};

PAVONET_TEST_CLASS(TestQRCodeView)
#include "TestQRCodeView.moc"
