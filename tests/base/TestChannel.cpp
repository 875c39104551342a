#include "base/Channel.h"

#include "TestRegistry.h"

#include <QtTest>

class TestChannel final : public QObject
{
    Q_OBJECT

private slots:
    void channelTextGivesNameLabelAndChannel_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("code");

        QTest::newRow("whatsapp lower") << "whatsapp"
                                        << "WhatsApp"
                                        << "WA"
                                        << "WHATSAPP";
        QTest::newRow("whatsapp mixed") << "WhatsApp"
                                        << "WhatsApp"
                                        << "WA"
                                        << "WHATSAPP";
        QTest::newRow("whatsapp upper") << "WHATSAPP"
                                        << "WhatsApp"
                                        << "WA"
                                        << "WHATSAPP";
        QTest::newRow("email") << "EMAIL"
                               << "Email"
                               << "Email"
                               << "EMAIL";
        QTest::newRow("gmail alias") << "GMAIL"
                                     << "Email"
                                     << "Email"
                                     << "EMAIL";
        QTest::newRow("gmail alias lower") << "gmail"
                                           << "Email"
                                           << "Email"
                                           << "EMAIL";
        QTest::newRow("linkedin") << "linkedin"
                                  << "LinkedIn"
                                  << "in"
                                  << "LINKEDIN";
        QTest::newRow("telegram") << "Telegram"
                                  << "Telegram"
                                  << "TG"
                                  << "TELEGRAM";
        QTest::newRow("instagram") << "INSTAGRAM"
                                   << "Instagram"
                                   << "IG"
                                   << "INSTAGRAM";
        QTest::newRow("messenger") << "messenger"
                                   << "Messenger"
                                   << "MS"
                                   << "MESSENGER";
        QTest::newRow("discord") << "discord"
                                 << "Discord"
                                 << "DC"
                                 << "DISCORD";
        QTest::newRow("slack") << "slack"
                               << "Slack"
                               << "SL"
                               << "SLACK";
        QTest::newRow("imessage") << "imessage"
                                  << "iMessage"
                                  << "iM"
                                  << "IMESSAGE";
        QTest::newRow("sms lower") << "sms"
                                   << "SMS"
                                   << "SMS"
                                   << "SMS";
        // Unicode upper-casing maps the dotless i to I, so this still names iMessage.
        QTest::newRow("dotless i") << QString::fromUtf8("\u0131message") << "iMessage"
                                   << "iM"
                                   << "IMESSAGE";

        QTest::newRow("unknown lower") << "signal"
                                       << "Signal"
                                       << "si"
                                       << "";
        QTest::newRow("unknown upper") << "MATRIX"
                                       << "Matrix"
                                       << "MA"
                                       << "";
        QTest::newRow("unknown, two words") << "team chat"
                                            << "Team Chat"
                                            << "te"
                                            << "";
        QTest::newRow("leading space") << " WHATSAPP"
                                       << " Whatsapp"
                                       << " W"
                                       << "";
        QTest::newRow("trailing space") << "sms "
                                        << "Sms "
                                        << "sm"
                                        << "";
        QTest::newRow("empty") << ""
                               << ""
                               << ""
                               << "";
        QTest::newRow("one letter") << "x"
                                    << "X"
                                    << "x"
                                    << "";
        QTest::newRow("words") << "mIXED  case\tname"
                               << "Mixed  Case\tName"
                               << "mI"
                               << "";
        QTest::newRow("word starting with a digit") << "2nd line"
                                                    << "2nd Line"
                                                    << "2n"
                                                    << "";
        QTest::newRow("combining accent") << QString::fromUtf8("e\u0301tude") << QString::fromUtf8("E\u0301tude")
                                          << QString::fromUtf8("e\u0301t") << "";
        QTest::newRow("flag emoji") << QString::fromUtf8("\U0001F1E9\U0001F1EAchat")
                                    << QString::fromUtf8("\U0001F1E9\U0001F1EAchat")
                                    << QString::fromUtf8("\U0001F1E9\U0001F1EAc") << "";
    }

    void channelTextGivesNameLabelAndChannel()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(QString, label);
        QFETCH(QString, code);

        QCOMPARE(channelDisplayName(text), name);
        QCOMPARE(channelShortLabel(text), label);
        const std::optional<Channel> channel = channelFromText(text);
        QCOMPARE(channel ? channelRawValue(*channel) : QString(), code);
        if (channel) {
            QCOMPARE(channelName(*channel), name);
            QCOMPARE(channelLabel(*channel), label);
        }
    }

    // Stored values name a channel only as written; the lenient reading is for text shown to people.
    void rawValuesAreExactWhereTextIsLenient()
    {
        for (Channel channel : allChannels()) {
            const QString raw = channelRawValue(channel);
            QCOMPARE(channelFromRawValue(raw), std::optional<Channel>(channel));
            QCOMPARE(channelFromRawValue(raw.toLower()), std::nullopt);
            QCOMPARE(channelFromText(raw.toLower()), std::optional<Channel>(channel));
        }
        QCOMPARE(channelFromRawValue(QStringLiteral("GMAIL")), std::nullopt);
    }
};

PAVONET_TEST_CLASS(TestChannel)
#include "TestChannel.moc"
