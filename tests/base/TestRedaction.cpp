#include "base/Redaction.h"

#include "TestRegistry.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Lines of a key's body (random base64, 64 to a line as PEM writes them).
const QString body1 = u"eqQmUXGmDQB8o1TKEHTf9NYHCoAW+Gt4bvkjI83UeH8OcFBS3xw8zqmrSYnI4ap1"_s;
const QString body2 = u"iVcHfrx+z/6bjwtRfEhWpclMgNEtIk+Rgo01TM+rio76c3iK+oFTQv7cm66JdyKf"_s;
const QString body3 = u"H9Xin9UN0AlnNZQUnl2UgShYIGALA7M44Oht9ad264GLnMpv2R/2EHOcW7wWfxxj"_s;
const QString bodyTail = u"+0hC7wYarjXaX/6VpZnl10nw/84lY=="_s;
const QString keyBody = body1 + u"\r\n"_s + body2 + u"\r\n"_s + body3 + u"\r\n"_s + bodyTail;
} // namespace

class TestRedaction final : public QObject
{
    Q_OBJECT

private slots:
    // Each text holds a secret in a shape seen in terminals, configuration files and pages; none of it may be left.
    void secretsAreMasked_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("secrets");
        const auto row = [](const char* name, const QString& text, const QStringList& secrets) {
            QTest::newRow(name) << text << secrets;
        };
        row("env token", u"export GITHUB_TOKEN=ghp_R8x2Lq9ZtY4mW7vB3nK6pH1sD5fG0jC2aE8u"_s, { u"ghp_R8x2Lq9"_s });
        row("github token in output", u"remote: token ghp_Zk3Fq8Lm2Np5Rt7Vw9Xy1Ab4Cd6Ef8Gh0Ij2K ok"_s,
            { u"Zk3Fq8Lm2Np5"_s });
        row("github fine-grained token", u"using github_pat_11AHZQ3KY0a8bC7dE6fG5h_Xk9LmN3oP2qR1sT0uV9wX8yZ7aB6c"_s,
            { u"11AHZQ3KY0a8"_s });
        row("slack bot token", u"SLACK=xoxb-2048593102-4829301928-Zq8Lm3Np5Rt7Vw9Xy1Ab4Cd"_s, { u"2048593102"_s });
        row("slack user token", u"xoxp-1111111111-2222222222-3333333333-Zq8Lm3Np5Rt7"_s, { u"Zq8Lm3Np5Rt7"_s });
        row("openai project key", u"OPENAI_API_KEY=sk-proj-Xq7Lm2Np9Rt4Vw6Xy8Ab1Cd3Ef5Gh7Ij9Kl0Mn2Op4Qr"_s,
            { u"Xq7Lm2Np9Rt4"_s });
        row("vendor key in a sentence", u"Using key sk-Xq7Lm2Np9Rt4Vw6Xy8Ab1Cd3Ef5Gh for this run"_s,
            { u"Xq7Lm2Np9Rt4"_s });
        row("google api key", u"maps key=AIzaweBJDKvqGyzNcYAQb9gaq89YEUIa605uKBo;"_s, { u"weBJDKvqGyz"_s });
        row("google api key alone", u"AIzaweBJDKvqGyzNcYAQb9gaq89YEUIa605uKBo"_s, { u"weBJDKvqGyz"_s });
        row("gitlab token", u"glpat-pHGwC9pcJxTSwMvJKWmp"_s, { u"pHGwC9pcJxTS"_s });
        row("jwt", u"id_token eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.SflKxwRJSMeKKF2QT4fw"_s,
            { u"SflKxwRJSMeKKF2QT4fw"_s, u"eyJzdWIiOiIxMjM0NTY3ODkwIn0"_s });
        row("aws access key id", u"aws_access_key_id AKIAIOSFODNN7EXAMPLE"_s, { u"IOSFODNN7EXAMPLE"_s });
        row("aws session key id", u"key ASIAY34FZKBOKMUTVV7A in use"_s, { u"Y34FZKBOKMUTVV7A"_s });
        row("aws sts json secret", u"        \"SecretAccessKey\": \"wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY\","_s,
            { u"wJalrXUtnFEMI"_s });
        row("aws sts json session token", u"\"SessionToken\": \"FwoGZXIvYXdzEBYaDHqa0AP1ZxZ8exampletoken\""_s,
            { u"FwoGZXIvYXdz"_s });
        row("aws sts json key id", u"\"AccessKeyId\": \"ASIAY34FZKBOKMUTVV7B\","_s, { u"Y34FZKBOKMUTVV7B"_s });
        row("aws credentials file", u"aws_secret_access_key = wJalrXUtnFEMI/K7MDENG/bPxRfiCYzEXAMPLE2"_s,
            { u"wJalrXUtnFEMI"_s });
        row("postgres url", u"DATABASE_URL=postgres://app:S3cr3tPw@db.internal:5432/app"_s, { u"S3cr3tPw"_s });
        row("mysql url", u"connecting to mysql://root:hunter2pw@127.0.0.1/shop"_s, { u"hunter2pw"_s });
        row("url without user", u"redis://:p4ssw0rdXY@cache:6379/0"_s, { u"p4ssw0rdXY"_s });
        row("git remote with token", u"git clone https://oauth2:Tk9Lm3Np5Rt7Vw9Xy@gitlab.com/g/r.git"_s,
            { u"Tk9Lm3Np5Rt7"_s });
        row("name glued to password", u"PGPASSWORD=Tr0ub4dor3 psql -h db"_s, { u"Tr0ub4dor3"_s });
        row("glued short form", u"DBPASS=correcthorse9"_s, { u"correcthorse9"_s });
        row("camelCase secret", u"clientSecret: \"8f2Kq9LmZx7Vn3Rt\""_s, { u"8f2Kq9LmZx7Vn3Rt"_s });
        row("camelCase token", u"const accessToken = 'Zq8Lm3Np5Rt7Vw9X';"_s, { u"Zq8Lm3Np5Rt7Vw9X"_s });
        row("prefixed password", u"DB_PASSWORD: s3cr3tpw"_s, { u"s3cr3tpw"_s });
        row("quoted passphrase with spaces", u"password: \"correct horse battery staple\""_s,
            { u"correct"_s, u"horse"_s, u"staple"_s });
        row("single-quoted value", u"export MY_SECRET='open the pod bay doors'"_s, { u"pod bay"_s, u"doors"_s });
        row("json password", u"{\"user\":\"bob\",\"password\":\"Zq8Lm3Np5R\"}"_s, { u"Zq8Lm3Np5R"_s });
        row("yaml client secret", u"  client_secret: Xy7Lm3Np5Rt7Vw9"_s, { u"Xy7Lm3Np5Rt7Vw9"_s });
        row("dotted property", u"spring.datasource.password=Spr1ngPw!"_s, { u"Spr1ngPw"_s });
        row("api key header", u"x-api-key: 9f8e7d6c5b4a3f2e1d0c"_s, { u"9f8e7d6c5b4a"_s });
        row("secret key base", u"heroku config:set SECRET_KEY_BASE=8f2e4c6a1b3d5f7e9a0c2e4b6d8f0a1c"_s,
            { u"8f2e4c6a1b3d"_s });
        row("basic authorization", u"Authorization: Basic YWxpY2U6c2VjcmV0cGFzcw=="_s, { u"YWxpY2U6c2Vj"_s });
        row("bearer authorization", u"authorization: bearer abc123def456ghi789"_s, { u"abc123def456"_s });
        row("bearer in curl", u"curl -H \"Authorization: Bearer Zx9Lm2Kq8Vn3Rt7W\" https://api.test/v1"_s,
            { u"Zx9Lm2Kq8Vn3Rt7W"_s });
        row("curl user and password", u"curl -u alice:Sup3rS3cret https://api.test"_s, { u"Sup3rS3cret"_s });
        row("curl quoted user with spaces", u"curl --user 'bob:two words here' https://x.test"_s,
            { u"two words"_s, u"here"_s });
        row("password option with =", u"wget --password=Hunt3r2Pw https://x.test/file"_s, { u"Hunt3r2Pw"_s });
        row("password option", u"deploy --password Hunt3r2Pw --verbose"_s, { u"Hunt3r2Pw"_s });
        row("api key option", u"cli --api-key=Zq8Lm3Np5Rt7Vw9X run"_s, { u"Zq8Lm3Np5Rt7Vw9X"_s });
        row("passphrase option", u"gpg --passphrase \"open sesame door\" -d file.gpg"_s, { u"sesame"_s, u"door"_s });
        row("mysql glued password", u"mysql -u root -pS3cretPw shop"_s, { u"S3cretPw"_s });
        row("sshpass", u"sshpass -p 'my ssh pass' ssh host"_s, { u"my ssh pass"_s, u"ssh pass"_s });
        row("stripe key in a secret name", u"export STRIPE_SECRET_KEY=\"sk_live_51HxQ2eLm3Np5Rt7\""_s,
            { u"51HxQ2eLm3Np5Rt7"_s });
        row("pem block",
            u"$ cat key.pem\n-----BEGIN RSA PRIVATE KEY-----\n"_s + keyBody
                + u"\n-----END RSA PRIVATE KEY-----\n$ ls"_s,
            { body1, body2.left(20), bodyTail.left(12) });
        row("key cut at the window's start",
            body2.mid(30) + u"\r\n"_s + body3 + u"\r\n"_s + bodyTail
                + u"\r\n-----END OPENSSH PRIVATE KEY-----\r\n$ ls"_s,
            { body2.mid(30, 20), body3.left(20), bodyTail.left(12) });
        row("key cut at the window's end",
            u"$ cat id_ed25519\n-----BEGIN OPENSSH PRIVATE KEY-----\n"_s + body1 + u"\n"_s + body2.left(17),
            { body1.left(20), body2.left(17) });
        row("pgp private block",
            u"-----BEGIN PGP PRIVATE KEY BLOCK-----\n\nlQdGBGZx\n"_s + body1 + u"\n=Ab12\n"_s
                + u"-----END PGP PRIVATE KEY BLOCK-----"_s,
            { u"lQdGBGZx"_s, body1.left(20) });
        row("ssh2 private block",
            u"---- BEGIN SSH2 ENCRYPTED PRIVATE KEY ----\nComment: \"rsa-key-20261214\"\n"_s
                + u"P2/56wAAA+AAAAA3aWYtbW9kbg\n---- END SSH2 ENCRYPTED PRIVATE KEY ----"_s,
            { u"P2/56wAAA"_s });
        row("key body without armour", u"$ cat blob\n"_s + keyBody + u"\n$ "_s,
            { body1.left(20), body2.left(20), body3.left(20), bodyTail.left(12) });
    }

    void secretsAreMasked()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, secrets);
        const QString masked = Redaction::mask(text);
        for (const QString& secret : secrets)
            QVERIFY2(!masked.contains(secret), qPrintable(masked));
        QVERIFY2(masked.contains(u"[redacted"_s), qPrintable(masked));
    }

    // Text that looks like a secret to a careless rule, and is not one, stays as it is.
    void lookAlikesStay_data()
    {
        QTest::addColumn<QString>("text");
        const QStringList texts {
            u"tokens=abcdefgh"_s,
            u"secretive: abcdefgh"_s,
            u"keyboard=us-intl-x"_s,
            u"token=abcde"_s,
            u"max_tokens=4096"_s,
            u"key_count=12345678"_s,
            u"passport=AB1234567"_s,
            u"bypass=enabled1"_s,
            u"compass: north-west"_s,
            u"monkey=bananas99"_s,
            u"hotkey=ctrl+alt+d"_s,
            u"The secret: life is short"_s,
            u"https://example.com:8443/path?q=1"_s,
            u"https://user@example.com/x"_s,
            u"postgres://localhost:5432/app"_s,
            u"https://example.com/?page=2&sort=desc"_s,
            u"git@github.com:org/repo.git"_s,
            u"mkdir -p build/out"_s,
            u"ssh -p 2222 deploy@host"_s,
            u"mysql -u root -p appdb"_s,
            u"curl -u alice https://api.test"_s,
            u"docker run -u 1000:1000 img"_s,
            u"restic --password-file /run/secrets/db backup"_s,
            u"docker login --password-stdin -u bob"_s,
            u"curl -H 'Accept: application/json' https://api.test"_s,
            u"Authorization: required"_s,
            u"Bearer of bad news"_s,
            u"task-abcdefghijklmnopqrstu"_s,
            u"sk-abcdefghijklmno"_s,
            u"xoxo-gossip-girl-s01e01"_s,
            u"tokens start with ghp_ or github_pat_"_s,
            u"AKIA1234 is too short"_s,
            u"AIzaShort"_s,
            u"glpat-short"_s,
            u"eyJhbGciOiJIUzI1NiJ9"_s,
            u"253752455224cb3d97b2a3164a2adbdeddf06a1d\n3e33ad1a5dff3760fa459219108b66bb46e199d3\n"
            u"ddbf81f78c10c6db2bae22f82567df6903086bf6"_s,
            u"aGVsbG8gd29ybGQgdGhpcyBpcyBhIHRlc3Qgb2YgYmFzZTY0IGVuY29kaW5n"_s,
            u"ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIHq7Lm2Np9Rt4Vw6Xy8Ab1Cd3Ef5Gh7Ij9Kl0Mn2Op remy@laptop"_s,
            u"-----BEGIN CERTIFICATE-----"_s,
            u"ls -la ~/.ssh/id_rsa ~/.ssh/id_rsa.pub"_s,
            u"passwd: all authentication tokens updated successfully."_s,
            u"[sudo] password for remy: "_s,
            u"Enter passphrase for key '/home/remy/.ssh/id_ed25519':"_s,
            u"sha256:9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"_s,
            u"echo $PGPASSWORD"_s,
            u"export PGPASSWORD"_s,
            u"integrity sha512-Zq8Lm3Np5Rt7Vw9Xy1Ab4Cd6Ef8Gh0Ij2Kl4Mn6Op8Qr0St2Uv4Wx6Yz8Ab0Cd2Ef4Gh=="_s,
            u"Author: Alice <alice@example.com>"_s,
            u"API keys are listed in Settings"_s,
            u"2026-12-14T23:08:35Z INFO server listening on 0.0.0.0:8080"_s,
            u"user=alice host=db.internal port=5432"_s,
        };
        for (const QString& text : texts)
            QTest::newRow(qPrintable(text.left(40))) << text;
    }

    void lookAlikesStay()
    {
        QFETCH(QString, text);
        QCOMPARE(Redaction::mask(text), text);
    }

    // What a masked text reads like: the name stays, the separator becomes "=", a closing quote stays.
    void maskedTextKeepsItsContext_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("api key assignment keeps the name as written")
            << u"export API_KEY=abc123def"_s << u"export API_KEY=[redacted]"_s;
        QTest::newRow("quoted password after a colon keeps the closing quote")
            << u"password:  \"hunter22\""_s << u"password=[redacted]\""_s;
        QTest::newRow("json key keeps its form") << u"{\"SecretAccessKey\": \"wJalrXUtnFEMI\", \"Region\": \"eu\"}"_s
                                                 << u"{\"SecretAccessKey\": \"[redacted]\", \"Region\": \"eu\"}"_s;
        QTest::newRow("bearer header keeps its case and spacing")
            << u"Authorization:  Bearer eyJ.abc-def_ghi/+="_s << u"Authorization:  Bearer [redacted]"_s;
        QTest::newRow("url keeps user and host")
            << u"postgres://app:pw123@host/db"_s << u"postgres://app:[redacted]@host/db"_s;
        QTest::newRow("curl keeps the user") << u"curl -u alice:pw1234 x"_s << u"curl -u alice:[redacted] x"_s;
        QTest::newRow("option keeps its name") << u"x --password 'a b' y"_s << u"x --password '[redacted]' y"_s;
        QTest::newRow("prefixed api key") << u"OPENAI_API_KEY=sk-proj-1234"_s << u"OPENAI_API_KEY=[redacted]"_s;
        QTest::newRow("secret inside a name")
            << u"AWS_SECRET_ACCESS_KEY=wJalrXUtnFEMI"_s << u"AWS_SECRET_ACCESS_KEY=[redacted]"_s;
        QTest::newRow("key after another segment") << u"stripe-key=rk_live_99"_s << u"stripe-key=[redacted]"_s;
        QTest::newRow("slack token") << u"xoxb-1234567890-abcdef"_s << u"[redacted-token]"_s;
        QTest::newRow("private key cut off at the end")
            << u"cat id\n-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNz"_s << u"cat id\n[redacted-private-key]"_s;
        QTest::newRow("vendor key of 16") << u"key sk-abcdefghijklmnop here"_s << u"key [redacted-api-key] here"_s;
        QTest::newRow("aws key") << u"id AKIAIOSFODNN7EXAMPLE ok"_s << u"id [redacted-token] ok"_s;
        QTest::newRow("jwt") << u"got eyJhbGciOiJ.eyJzdWIiOiIx.SflKxwRJSM end"_s << u"got [redacted-jwt] end"_s;
        QTest::newRow("private key block")
            << u"a\n-----BEGIN RSA PRIVATE KEY-----\nMIIEow\nIBAAK\n-----END RSA PRIVATE KEY-----\nb"_s
            << u"a\n[redacted-private-key]\nb"_s;
        QTest::newRow("key body lines become one mark")
            << u"$ cat\n"_s + keyBody + u"\ny"_s << u"$ cat\n[redacted-private-key]\ny"_s;
    }

    void maskedTextKeepsItsContext()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(Redaction::mask(text), expected);
    }

    void redactSensitiveTrims()
    {
        QCOMPARE(Redaction::redactSensitive(u"\n  \n\t"_s), QString());
        QCOMPARE(Redaction::redactSensitive(u"\n\nls\n\n"_s), u"ls"_s);
        QCOMPARE(Redaction::redactSensitive(u"\ntoken=abcdefgh\n"_s), u"token=[redacted]"_s);
    }

    // Packet texts lose control and bidirectional formatting characters, are masked and cut with "..." within
    // their limit, never inside a grapheme.
    void packetTexts()
    {
        QCOMPARE(Redaction::packetText(u"a\x07"
                                       u"b\x1b[31mc\u202Ed\u2066e\r\nf\rg\x85h\ti"_s,
                                       100),
                 u"abcde\nf\ngh\ti"_s);
        // Escape sequences go whole, so what follows one is not glued to its letters.
        QCOMPARE(Redaction::withoutControls(u"\x1b]0;title\x07"
                                            u"a\x1b[2Jghp_x\x1b"
                                            u"(Bb\x1b"_s),
                 u"aghp_xb"_s);
        QCOMPARE(Redaction::packetText(u"\x1b[2Jghp_R8x2Lq9ZtY4mW7vB3nK6pH1sD5fG0jC2"_s, 100), u"[redacted-token]"_s);
        QCOMPARE(Redaction::packetLine(u"one\ntwo\tthree"_s, 100), u"one two three"_s);
        QCOMPARE(Redaction::packetLine(u"abcdefghij"_s, 8), u"abcde..."_s);
        QCOMPARE(Redaction::packetLine(u"abcdefgh"_s, 8), u"abcdefgh"_s);
        // "e" with a combining accent is not split.
        QCOMPARE(Redaction::cut(u"abcde\u0301fgh"_s, 8), u"abcd..."_s);
        // A control character inside a token does not hide it.
        QCOMPARE(Redaction::packetText(u"ghp_R8x2Lq9ZtY4m\x07W7vB3nK6pH1sD5fG0jC2"_s, 100), u"[redacted-token]"_s);
        // A huge field is masked in its kept part only, and still marked as cut.
        const QString huge = u"token=abcdefgh\n"_s.repeated(100000);
        const QString line = Redaction::packetText(huge, 1000);
        QVERIFY(line.size() <= 1000);
        QVERIFY(line.endsWith(u"..."_s));
        QVERIFY(!line.contains(u"abcdefgh"_s));
    }
};

PAVONET_TEST_CLASS(TestRedaction)
#include "TestRedaction.moc"
