#include "ui/AvatarTile.h"

#include "TestRegistry.h"

#include <QtTest>

namespace {
using namespace Qt::StringLiterals;
} // namespace

class TestAvatarTile final : public QObject
{
    Q_OBJECT

private slots:
    void initialIsFirstLetterOrNumberUpperCased_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initial");
        QTest::newRow("plain") << u"Ada Lovelace"_s << u"A"_s;
        QTest::newRow("lower case") << u"bob"_s << u"B"_s;
        QTest::newRow("leading spaces and punctuation") << u"  (Carol)"_s << u"C"_s;
        QTest::newRow("phone number") << u"+49 151 2345"_s << u"4"_s;
        QTest::newRow("sharp s upper-cases to two letters") << u"ßora"_s << u"SS"_s;
        QTest::newRow("combining accent stays with its letter") << u"e\u0301mile"_s << u"E\u0301"_s;
        QTest::newRow("accented precomposed") << u"élodie"_s << u"É"_s;
        QTest::newRow("emoji before the name") << u"😀 Dana"_s << u"D"_s;
        QTest::newRow("only emoji and symbols") << u"😀🎉 ★"_s << u"?"_s;
        QTest::newRow("empty") << QString() << u"?"_s;
        QTest::newRow("non-Latin letter") << u"Ωmega"_s << u"Ω"_s;
        QTest::newRow("CJK") << u"山田"_s << u"山"_s;
        QTest::newRow("letter outside the BMP") << u"𝐀bc"_s << u"𝐀"_s;
    }

    void initialIsFirstLetterOrNumberUpperCased()
    {
        QFETCH(QString, name);
        QFETCH(QString, initial);
        QCOMPARE(AvatarTile::initial(name), initial);
    }

    void tileColourIsScalarSumModEight_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        QTest::addColumn<uint>("rgb");
        QTest::newRow("empty") << QString() << 0 << 0x6E8B9Eu;
        // 'A' = 65: 65 % 8 = 1.
        QTest::newRow("A") << u"A"_s << 1 << 0x88936Au;
        // 'A' + 'b' = 65 + 98 = 163: 3.
        QTest::newRow("Ab") << u"Ab"_s << 3 << 0x8C7AA0u;
        // 😀 U+1F600 = 128512: 0 (one scalar, two UTF-16 units).
        QTest::newRow("one emoji scalar") << u"😀"_s << 0 << 0x6E8B9Eu;
        // 'é' U+00E9 = 233: 1; 'e' + U+0301 = 101 + 769 = 870: 6.
        QTest::newRow("precomposed é") << u"é"_s << 1 << 0x88936Au;
        QTest::newRow("e plus combining accent") << u"e\u0301"_s << 6 << 0x7E8CA0u;
        // 'G' = 71: 7.
        QTest::newRow("G") << u"G"_s << 7 << 0x9A8C5Eu;
    }

    void tileColourIsScalarSumModEight()
    {
        QFETCH(QString, name);
        QFETCH(int, index);
        QFETCH(uint, rgb);
        QCOMPARE(AvatarTile::colorIndex(name), index);
        QCOMPARE(AvatarTile::rgb(name), rgb);
    }
};

PAVONET_TEST_CLASS(TestAvatarTile)
#include "TestAvatarTile.moc"
