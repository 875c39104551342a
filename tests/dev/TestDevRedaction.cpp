#include "dev/DevRedaction.h"

#include "TestRegistry.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestDevRedaction final : public QObject
{
    Q_OBJECT

private slots:
    void secretsAreMasked_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("api key assignment keeps the name as written")
            << u"export API_KEY=abc123def"_s << u"export API_KEY=[redacted]"_s;
        QTest::newRow("quoted password after a colon keeps the closing quote")
            << u"password:  \"hunter22\""_s << u"password=[redacted]\""_s;
        QTest::newRow("five characters stay") << u"token=abcde"_s << u"token=abcde"_s;
        QTest::newRow("plural stays") << u"tokens=abcdefgh"_s << u"tokens=abcdefgh"_s;
        QTest::newRow("longer word stays") << u"secretive: abcdefgh"_s << u"secretive: abcdefgh"_s;
        QTest::newRow("bearer header keeps its case and spacing")
            << u"Authorization:  Bearer eyJ.abc-def_ghi/+="_s << u"Authorization:  Bearer [redacted]"_s;
        QTest::newRow("vendor key of 16") << u"key sk-abcdefghijklmnop here"_s << u"key [redacted-api-key] here"_s;
        QTest::newRow("vendor key of 15 stays") << u"sk-abcdefghijklmno"_s << u"sk-abcdefghijklmno"_s;
        QTest::newRow("whitespace only is empty") << u"\n  \n\t"_s << QString();
        QTest::newRow("surrounding blank lines go") << u"\n\nls\n\n"_s << u"ls"_s;
        // Identifiers that end in or contain a key word, which a whole-word rule misses.
        QTest::newRow("prefixed api key") << u"OPENAI_API_KEY=sk-proj-1234"_s << u"OPENAI_API_KEY=[redacted]"_s;
        QTest::newRow("prefixed password") << u"DB_PASSWORD: s3cr3tpw"_s << u"DB_PASSWORD=[redacted]"_s;
        QTest::newRow("secret inside a name")
            << u"AWS_SECRET_ACCESS_KEY=wJalrXUtnFEMI"_s << u"AWS_SECRET_ACCESS_KEY=[redacted]"_s;
        QTest::newRow("key after another segment") << u"stripe-key=rk_live_99"_s << u"stripe-key=[redacted]"_s;
        QTest::newRow("keyboard is not a key") << u"keyboard=us-intl-x"_s << u"keyboard=us-intl-x"_s;
        QTest::newRow("github token")
            << u"ghp_0123456789abcdefghijABCDEFGHIJ012345"_s << u"[redacted-token]"_s;
        QTest::newRow("github fine-grained token")
            << u"github_pat_11ABCDEFG0123456789_abcdefghij"_s << u"[redacted-token]"_s;
        QTest::newRow("slack token") << u"xoxb-1234567890-abcdef"_s << u"[redacted-token]"_s;
        QTest::newRow("aws access key") << u"id AKIAIOSFODNN7EXAMPLE ok"_s << u"id [redacted-token] ok"_s;
        QTest::newRow("jwt") << u"got eyJhbGciOiJ.eyJzdWIiOiIx.SflKxwRJSM end"_s << u"got [redacted-jwt] end"_s;
        QTest::newRow("private key block")
            << u"a\n-----BEGIN RSA PRIVATE KEY-----\nMIIEow\nIBAAK\n-----END RSA PRIVATE KEY-----\nb"_s
            << u"a\n[redacted-private-key]\nb"_s;
        QTest::newRow("private key cut off at the end")
            << u"cat id\n-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNz"_s << u"cat id\n[redacted-private-key]"_s;
    }

    void secretsAreMasked()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(DevRedaction::redactSensitive(text), expected);
    }
};

PAVONET_TEST_CLASS(TestDevRedaction)
#include "TestDevRedaction.moc"
