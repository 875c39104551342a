#include "ui/PlatformStyle.h"

#include "TestRegistry.h"
#include "ui/QorvTheme.h"

#include <QtTest>

namespace {
using namespace Qt::StringLiterals;

constexpr int muted = -1;
const QString bubble = u"bubble.left.fill"_s;
} // namespace

// Names and labels come from the channel table (tests/base/TestChannel); this is the look.
class TestPlatformStyle : public QObject
{
    Q_OBJECT

private slots:
    void channelTextGivesColourAndSymbols_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<int>("rgb");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("markSymbol");

        // The WhatsApp mark normally shows the logo; its symbol is the fallback and differs from the list glyph.
        QTest::newRow("whatsapp lower") << u"whatsapp"_s << 0x3F9D6B << u"message.fill"_s << bubble;
        QTest::newRow("whatsapp mixed") << u"WhatsApp"_s << 0x3F9D6B << u"message.fill"_s << bubble;
        QTest::newRow("whatsapp upper") << u"WHATSAPP"_s << 0x3F9D6B << u"message.fill"_s << bubble;
        QTest::newRow("email") << u"EMAIL"_s << 0xC15A54 << u"envelope.fill"_s << u"envelope.fill"_s;
        QTest::newRow("gmail alias") << u"GMAIL"_s << 0xC15A54 << u"envelope.fill"_s << u"envelope.fill"_s;
        QTest::newRow("gmail alias lower") << u"gmail"_s << 0xC15A54 << u"envelope.fill"_s << u"envelope.fill"_s;
        QTest::newRow("linkedin") << u"linkedin"_s << 0x3B7BB0 << u"briefcase.fill"_s << u"briefcase.fill"_s;
        QTest::newRow("telegram") << u"Telegram"_s << 0x3E9AC9 << u"paperplane.fill"_s << u"paperplane.fill"_s;
        QTest::newRow("instagram") << u"INSTAGRAM"_s << 0xC0578C << u"camera.fill"_s << u"camera.fill"_s;
        QTest::newRow("messenger") << u"messenger"_s << 0x0084FF << bubble << bubble;
        QTest::newRow("discord") << u"discord"_s << 0x5865F2 << u"bubble.left.and.bubble.right.fill"_s
                                 << u"bubble.left.and.bubble.right.fill"_s;
        QTest::newRow("slack") << u"slack"_s << 0x6B2E6E << u"number.square.fill"_s << u"number.square.fill"_s;
        QTest::newRow("imessage") << u"imessage"_s << 0x1FA855 << u"message.fill"_s << u"message.fill"_s;
        QTest::newRow("sms lower") << u"sms"_s << 0x7C9A6B << bubble << bubble;
        // Unicode upper-casing maps the dotless i to I, so this still names iMessage.
        QTest::newRow("dotless i") << u"\u0131message"_s << 0x1FA855 << u"message.fill"_s << u"message.fill"_s;

        QTest::newRow("unknown lower") << u"signal"_s << muted << bubble << bubble;
        QTest::newRow("unknown upper") << u"FAX"_s << muted << bubble << bubble;
        QTest::newRow("leading space") << u" WHATSAPP"_s << muted << bubble << bubble;
        QTest::newRow("trailing space") << u"sms "_s << muted << bubble << bubble;
        QTest::newRow("empty") << QString() << muted << bubble << bubble;
    }

    void channelTextGivesColourAndSymbols()
    {
        QFETCH(QString, platform);
        QFETCH(int, rgb);
        QFETCH(QString, symbol);
        QFETCH(QString, markSymbol);

        const ThemeColor color = PlatformStyle::color(platform);
        if (rgb == muted) {
            QVERIFY(color == QorvTheme::muted());
        } else {
            // Brand colours do not follow the appearance.
            QCOMPARE(color.dark(), QColor::fromRgb(QRgb(rgb)));
            QCOMPARE(color.light(), QColor::fromRgb(QRgb(rgb)));
        }
        QCOMPARE(PlatformStyle::symbol(platform), symbol);
        QCOMPARE(PlatformStyle::markSymbol(platform), markSymbol);
        // Only the first platform decides a contact row's glyph.
        QCOMPARE(PlatformStyle::listGlyph({ platform, u"EMAIL"_s }), symbol);
    }

    void contactWithoutPlatformsGetsTheBubble() { QCOMPARE(PlatformStyle::listGlyph({}), bubble); }
};

PAVONET_TEST_CLASS(TestPlatformStyle)
#include "TestPlatformStyle.moc"
