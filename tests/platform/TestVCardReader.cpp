#include "platform/VCardReader.h"

#include "TestRegistry.h"

#include <QtTest>

namespace {
QByteArray card(const QByteArray& properties)
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\n" + properties + "END:VCARD\r\n";
}
} // namespace

class TestVCardReader : public QObject
{
    Q_OBJECT

private slots:
    void readsNamesNumbersAddressesAndPhotos_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("formattedName");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("organization");
        QTest::addColumn<QStringList>("phones");
        QTest::addColumn<QStringList>("emails");
        QTest::addColumn<QByteArray>("photo");

        QTest::newRow("several numbers and addresses")
            << card("FN:Ada Lovelace\r\nN:Lovelace;Ada;;;\r\nTEL;TYPE=CELL:+44 20 7946 0958\r\n"
                    "TEL;TYPE=HOME:020 7946 0000\r\nEMAIL:ada@example.org\r\nEMAIL;TYPE=WORK:ada@work.example\r\n")
            << "Ada Lovelace"
            << "Ada"
            << "Lovelace"
            << "" << QStringList { "+44 20 7946 0958", "020 7946 0000" }
            << QStringList { "ada@example.org", "ada@work.example" } << QByteArray();
        QTest::newRow("folded lines, with space and tab, LF only")
            << QByteArray("BEGIN:VCARD\nVERSION:3.0\nFN:Ada Love\n lace\nTEL:+44 20\n\t 7946 0958\nEND:VCARD\n")
            << "Ada Lovelace"
            << ""
            << ""
            << "" << QStringList { "+44 20 7946 0958" } << QStringList() << QByteArray();
        QTest::newRow("groups and lower-case names")
            << card("item1.tel;type=pref:+1 555 0100\r\nitem2.email:a@b.example\r\nfn:Lower\r\n") << "Lower"
            << ""
            << ""
            << "" << QStringList { "+1 555 0100" } << QStringList { "a@b.example" } << QByteArray();
        QTest::newRow("escaped separators and line breaks")
            << card("FN:Line\\nBreak\r\nN:O\\;Brien;Se\\,an;;;\r\nORG:Acme\\, Inc.;Sales\r\n") << "Line\nBreak"
            << "Se,an"
            << "O;Brien"
            << "Acme, Inc." << QStringList() << QStringList() << QByteArray();
        QTest::newRow("vCard 4: tel URI and data URI photo")
            << QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Four\r\nTEL;VALUE=uri;TYPE=cell:tel:+1-555-0100\r\n"
                          "PHOTO:data:image/png;base64,iVBO\r\n Rw==\r\nEND:VCARD\r\n")
            << "Four"
            << ""
            << ""
            << "" << QStringList { "+1-555-0100" } << QStringList() << QByteArray::fromBase64("iVBORw==");
        QTest::newRow("base64 photo folded over lines, first photo kept")
            << card("FN:Pic\r\nPHOTO;ENCODING=b;TYPE=JPEG:/9j/\r\n 4AAQ\r\nPHOTO;ENCODING=b:AQID\r\n") << "Pic"
            << ""
            << ""
            << "" << QStringList() << QStringList() << QByteArray::fromBase64("/9j/4AAQ");
        QTest::newRow("vCard 2.1: quoted-printable with soft breaks, bare parameters")
            << QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\n"
                          "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=\r\n=C3=BCrgen;;;\r\n"
                          "TEL;CELL:0171 1234567\r\nPHOTO;JPEG;ENCODING=BASE64:\r\n AQID\r\n\r\nEND:VCARD\r\n")
            << ""
            << "Jürgen"
            << "Müller"
            << "" << QStringList { "0171 1234567" } << QStringList() << QByteArray("\x01\x02\x03");
        QTest::newRow("Latin-1 charset") << card("N;CHARSET=ISO-8859-1:M\xfcller;Anna;;;\r\n") << ""
                                         << "Anna"
                                         << "Müller"
                                         << "" << QStringList() << QStringList() << QByteArray();
        QTest::newRow("photo link and broken base64 are skipped")
            << card("FN:NoPic\r\nPHOTO;VALUE=uri:https://example.org/a.jpg\r\nPHOTO;ENCODING=b:@@@@\r\n") << "NoPic"
            << ""
            << ""
            << "" << QStringList() << QStringList() << QByteArray();
        QTest::newRow("organisation only, quoted parameter with a colon")
            << card("ORG:Acme Corp\r\nTEL;TYPE=\"work,voice\";X-LABEL=\"a:b\":+1 212 555 0100\r\n") << ""
            << ""
            << ""
            << "Acme Corp" << QStringList { "+1 212 555 0100" } << QStringList() << QByteArray();
    }

    void readsNamesNumbersAddressesAndPhotos()
    {
        QFETCH(QByteArray, text);
        const QList<ContactCard> cards = VCardReader::parse(text);
        QCOMPARE(cards.size(), 1);
        const ContactCard& card = cards.first();
        QTEST(card.formattedName, "formattedName");
        QTEST(card.givenName, "given");
        QTEST(card.familyName, "family");
        QTEST(card.organization, "organization");
        QTEST(card.phones, "phones");
        QTEST(card.emails, "emails");
        QTEST(card.photo, "photo");
    }

    void readsEveryCardOfAFileAndSkipsNestedAndUnfinishedOnes()
    {
        const QByteArray text = card("FN:First\r\nTEL:111 1111\r\n")
            + card("FN:Second\r\nAGENT:BEGIN:VCARD\r\nBEGIN:VCARD\r\nFN:Agent\r\nTEL:999\r\nEND:VCARD\r\n"
                   "TEL:222 2222\r\n")
            + "garbage line\r\nBEGIN:VCARD\r\nFN:Unfinished\r\n";

        const QList<ContactCard> cards = VCardReader::parse(text);

        QCOMPARE(cards.size(), 2);
        QCOMPARE(cards.at(0).formattedName, QStringLiteral("First"));
        QCOMPARE(cards.at(1).formattedName, QStringLiteral("Second"));
        QCOMPARE(cards.at(1).phones, QStringList { QStringLiteral("222 2222") });
    }
};

PAVONET_TEST_CLASS(TestVCardReader)
#include "TestVCardReader.moc"
