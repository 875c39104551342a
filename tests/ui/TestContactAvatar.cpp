#include "ui/ContactAvatar.h"

#include "ui/AvatarTile.h"
#include "ui/QorvTheme.h"

#include "TestRegistry.h"

#include <QTemporaryDir>
#include <QtTest>

namespace TestContactAvatarFile {
namespace {
using namespace Qt::StringLiterals;

bool near(QRgb pixel, const QColor& color)
{
    return qAbs(qRed(pixel) - color.red()) < 10 && qAbs(qGreen(pixel) - color.green()) < 10
        && qAbs(qBlue(pixel) - color.blue()) < 10;
}

QImage grabbed(ContactAvatar& avatar)
{
    return avatar.grab().toImage();
}
} // namespace

class TestContactAvatar final : public QObject
{
    Q_OBJECT

private slots:
    void withoutPictureShowsTheTileOfTheName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("empty path") << QString();
        QTest::newRow("missing file") << u"/nonexistent/avatar.png"_s;
    }

    void withoutPictureShowsTheTileOfTheName()
    {
        QFETCH(QString, path);
        AvatarCache cache;
        ContactAvatar avatar(u"bob"_s, 40, path, QString());
        avatar.setAvatarCache(&cache);
        QorvTheme::forceAppearance(&avatar, Appearance::Light);
        QCOMPARE(avatar.initial(), u"B"_s);
        // Left of the initial, inside the circle.
        QVERIFY(near(grabbed(avatar).pixel(6, 20), QColor::fromRgb(AvatarTile::rgb(u"bob"_s))));
    }

    void pictureReplacesTheTileOnceDecoded()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"face.png"_s);
        QImage picture(100, 100, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(path, "PNG"));

        AvatarCache cache;
        ContactAvatar avatar(u"bob"_s, 40, path, QString());
        avatar.setAvatarCache(&cache);
        avatar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&avatar, TestWait::timeoutMs));
        QTRY_VERIFY(near(grabbed(avatar).pixel(6, 20), Qt::red));
        QCOMPARE(avatar.image().size(), QSize(40, 40) * avatar.devicePixelRatio());
    }

    void channelMarkSitsOnTheBottomRightCorner()
    {
        AvatarCache cache;
        ContactAvatar plain(u"bob"_s, 40, QString(), QString());
        ContactAvatar marked(u"bob"_s, 40, QString(), u"TELEGRAM"_s);
        for (ContactAvatar* avatar : { &plain, &marked }) {
            avatar->setAvatarCache(&cache);
            QorvTheme::forceAppearance(avatar, Appearance::Light);
        }
        // The mark is 0.42 x 40 = 16.8 across, its bottom-right one unit past the circle's: a point inside the
        // circle and on the mark's disc, clear of the ring and of the glyph.
        const QPoint onMark(27, 33);
        const QColor tile = QColor::fromRgb(AvatarTile::rgb(u"bob"_s));
        QVERIFY(near(grabbed(plain).pixel(onMark), tile));
        QVERIFY(near(grabbed(marked).pixel(onMark), QorvTheme::panel().light()));
    }
};

PAVONET_TEST_CLASS(TestContactAvatar)
} // namespace TestContactAvatarFile
#include "TestContactAvatar.moc"
