#include "TestRegistry.h"

#include "db/WAName.h"

#include <QtTest>

class TestWAName final : public QObject
{
    Q_OBJECT

private slots:
    void prettyNames_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("expected");

        QTest::newRow("empty") << ""
                               << "Unknown";
        QTest::newRow("blanks only") << " \t "
                                     << "Unknown";
        QTest::newRow("Unknown itself, framed by blanks") << " Unknown\t"
                                                          << "Unknown";
        QTest::newRow("unknown is case-sensitive") << "unknown"
                                                   << "unknown";
        QTest::newRow("plain name trimmed") << "  Ann Lee\t"
                                            << "Ann Lee";
        QTest::newRow("no-break spaces trimmed") << "\u00A0Ann\u00A0"
                                                 << "Ann";
        QTest::newRow("line break kept") << "Ann\n"
                                         << "Ann\n";
        QTest::newRow("e-mail address unchanged") << " ann@example.com "
                                                  << "ann@example.com";

        QTest::newRow("group") << "120363012345678901@g.us"
                               << "Group chat \u00B7\u00B78901";
        QTest::newRow("group without user") << "@g.us"
                                            << "Group chat";
        QTest::newRow("group domain is case-sensitive") << "1234@G.US"
                                                        << "1234@G.US";
        QTest::newRow("status broadcast") << "status@broadcast"
                                          << "Broadcast \u00B7\u00B7atus";
        QTest::newRow("channel") << "123456789@newsletter"
                                 << "Channel \u00B7\u00B76789";
        QTest::newRow("hidden-number user") << "98765@lid"
                                            << "WhatsApp user \u00B7\u00B78765";
        QTest::newRow("short user keeps all of it") << "12@lid"
                                                    << "WhatsApp user \u00B7\u00B712";
        QTest::newRow("tag counts what the user sees") << "ab\U0001F44D\U0001F3FDcd@g.us"
                                                       << "Group chat \u00B7\u00B7b\U0001F44D\U0001F3FDcd";

        QTest::newRow("personal id") << "4915112345678@s.whatsapp.net"
                                     << "+4915112345678";
        QTest::newRow("older personal id") << "4915112345678@c.us"
                                           << "+4915112345678";
        QTest::newRow("personal id with device suffix") << "4915112345678:12@s.whatsapp.net"
                                                        << "4915112345678:12@s.whatsapp.net";
        QTest::newRow("personal id without user") << "@s.whatsapp.net"
                                                  << "@s.whatsapp.net";
        QTest::newRow("split at the first at sign") << "a@b@g.us"
                                                    << "a@b@g.us";
    }

    void prettyNames()
    {
        QFETCH(QString, raw);
        QFETCH(QString, expected);
        QCOMPARE(WAName::pretty(raw), expected);
    }
};

PAVONET_TEST_CLASS(TestWAName)
#include "TestWAName.moc"
