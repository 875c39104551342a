#include "ui/PlatformStyle.h"

#include "TestRegistry.h"
#include "ui/QorvTheme.h"

#include <QtTest>

namespace {
constexpr int muted = -1;
}

class TestPlatformStyle : public QObject
{
    Q_OBJECT

private slots:
    void channelTextGivesNameLabelAndColour_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("rgb");
        QTest::addColumn<QString>("code");

        QTest::newRow("whatsapp lower") << "whatsapp"
                                        << "WhatsApp"
                                        << "WA" << 0x3F9D6B << "WHATSAPP";
        QTest::newRow("whatsapp mixed") << "WhatsApp"
                                        << "WhatsApp"
                                        << "WA" << 0x3F9D6B << "WHATSAPP";
        QTest::newRow("whatsapp upper") << "WHATSAPP"
                                        << "WhatsApp"
                                        << "WA" << 0x3F9D6B << "WHATSAPP";
        QTest::newRow("email") << "EMAIL"
                               << "Email"
                               << "Email" << 0xC15A54 << "EMAIL";
        QTest::newRow("gmail alias lower") << "gmail"
                                           << "Email"
                                           << "Email" << 0xC15A54 << "EMAIL";
        QTest::newRow("linkedin") << "linkedin"
                                  << "LinkedIn"
                                  << "in" << 0x3B7BB0 << "LINKEDIN";
        QTest::newRow("telegram") << "Telegram"
                                  << "Telegram"
                                  << "TG" << 0x3E9AC9 << "TELEGRAM";
        QTest::newRow("instagram") << "INSTAGRAM"
                                   << "Instagram"
                                   << "IG" << 0xC0578C << "INSTAGRAM";
        QTest::newRow("messenger") << "messenger"
                                   << "Messenger"
                                   << "MS" << 0x0084FF << "MESSENGER";
        QTest::newRow("discord") << "discord"
                                 << "Discord"
                                 << "DC" << 0x5865F2 << "DISCORD";
        QTest::newRow("slack") << "slack"
                               << "Slack"
                               << "SL" << 0x6B2E6E << "SLACK";
        QTest::newRow("imessage") << "imessage"
                                  << "iMessage"
                                  << "iM" << 0x1FA855 << "IMESSAGE";
        QTest::newRow("sms lower") << "sms"
                                   << "SMS"
                                   << "SMS" << 0x7C9A6B << "SMS";
        // Unicode upper-casing maps the dotless i to I, so this still names iMessage.
        QTest::newRow("dotless i") << QString::fromUtf8("\u0131message") << "iMessage"
                                   << "iM" << 0x1FA855 << "IMESSAGE";

        QTest::newRow("unknown lower") << "signal"
                                       << "Signal"
                                       << "si" << muted << "";
        QTest::newRow("leading space") << " WHATSAPP"
                                       << " Whatsapp"
                                       << " W" << muted << "";
        QTest::newRow("trailing space") << "sms "
                                        << "Sms "
                                        << "sm" << muted << "";
        QTest::newRow("empty") << ""
                               << ""
                               << "" << muted << "";
        QTest::newRow("one letter") << "x"
                                    << "X"
                                    << "x" << muted << "";
        QTest::newRow("words") << "mIXED  case\tname"
                               << "Mixed  Case\tName"
                               << "mI" << muted << "";
        QTest::newRow("word starting with a digit") << "2nd line"
                                                    << "2nd Line"
                                                    << "2n" << muted << "";
        QTest::newRow("combining accent") << QString::fromUtf8("e\u0301tude") << QString::fromUtf8("E\u0301tude")
                                          << QString::fromUtf8("e\u0301t") << muted << "";
        QTest::newRow("flag emoji") << QString::fromUtf8("\U0001F1E9\U0001F1EAchat")
                                    << QString::fromUtf8("\U0001F1E9\U0001F1EAchat")
                                    << QString::fromUtf8("\U0001F1E9\U0001F1EAc") << muted << "";
    }

    void channelTextGivesNameLabelAndColour()
    {
        QFETCH(QString, platform);
        QFETCH(QString, fullName);
        QFETCH(QString, label);
        QFETCH(int, rgb);
        QFETCH(QString, code);

        QCOMPARE(PlatformStyle::fullName(platform), fullName);
        QCOMPARE(PlatformStyle::label(platform), label);
        QCOMPARE(PlatformStyle::canonicalCode(platform), code);
        const ThemeColor color = PlatformStyle::color(platform);
        if (rgb == muted) {
            QVERIFY(color == QorvTheme::muted());
        } else {
            // Brand colours do not follow the appearance.
            QCOMPARE(color.dark(), QColor::fromRgb(QRgb(rgb)));
            QCOMPARE(color.light(), QColor::fromRgb(QRgb(rgb)));
        }
    }
};

PAVONET_TEST_CLASS(TestPlatformStyle)
#include "TestPlatformStyle.moc"
