#include "base/Redaction.h"

#include "TestRegistry.h"
#include "base/CredentialShapes.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Lines of a key's body (random base64, 64 to a line as PEM writes them).
const QString body1 = u"eqQmUXGmDQB8o1TKEHTf9NYHCoAW+Gt4bvkjI83UeH8OcFBS3xw8zqmrSYnI4ap1"_s;
const QString body2 = u"iVcHfrx+z/6bjwtRfEhWpclMgNEtIk+Rgo01TM+rio76c3iK+oFTQv7cm66JdyKf"_s;
const QString body3 = u"H9Xin9UN0AlnNZQUnl2UgShYIGALA7M44Oht9ad264GLnMpv2R/2EHOcW7wWfxxj"_s;
const QString bodyTail = u"+0hC7wYarjXaX/6VpZnl10nw/84lY=="_s;
const QString keyBody = body1 + u"\r\n"_s + body2 + u"\r\n"_s + body3 + u"\r\n"_s + bodyTail;

using CredentialShapes::fake;
using CredentialShapes::hex;
using CredentialShapes::letters;
using CredentialShapes::passphrase;

// Base64 of a file's bytes, wrapped as the base64 tool writes it (76 to a line) or as openssl does (64): a header of
// the format, then bytes of the fixed generator in place of its compressed body.
QString wrappedBase64(const QByteArray& header, qsizetype size, qsizetype width)
{
    QByteArray bytes = header;
    quint32 seed = 7;
    while (bytes.size() < size) {
        seed = seed * 1664525u + 1013904223u;
        bytes += char(seed >> 24);
    }
    const QString encoded = QString::fromLatin1(bytes.toBase64());
    QStringList lines;
    for (qsizetype at = 0; at < encoded.size(); at += width)
        lines << encoded.mid(at, width);
    return lines.join(u'\n');
}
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
        // Alone on its line a bare word is a value, also one that names a secret.
        row("bare words on lines of their own",
            u"password = db_password\n  password: hashedPassword\ntoken = makeToken;"_s,
            { u"db_password"_s, u"hashedPassword"_s, u"makeToken"_s });
        const QString pw = fake(10, 80);
        row("directory clients",
            u"ldapadd -x -D cn=admin,dc=example,dc=com -w "_s + pw + u" -f add.ldif\n"_s
                + u"ldapwhoami -x -D cn=admin,dc=example,dc=com -w"_s + fake(10, 81) + u"\n"_s
                + u"ldapdelete -x -D cn=admin,dc=example,dc=com -w "_s + fake(10, 82)
                + u" uid=bob,dc=example,dc=com\n"_s + u"ldappasswd -x -D cn=admin,dc=example,dc=com -w "_s
                + fake(10, 83) + u" -s "_s + fake(10, 84) + u" uid=bob,dc=example,dc=com"_s,
            { pw, fake(10, 81), fake(10, 82), fake(10, 83), fake(10, 84) });
        row("programs that read a password on their input",
            u"sudo --stdin -u bob make install <<< "_s + fake(10, 85) + u"\n"_s + u"echo -e \""_s + fake(10, 86)
                + u"\\n"_s + fake(10, 86) + u"\" | smbpasswd -s -a alice\n"_s
                + u"htpasswd -i /etc/nginx/.htpasswd alice <<< "_s + fake(10, 87) + u"\n"_s
                + u"openssl rsa -in key.pem -passin stdin <<< "_s + fake(10, 88) + u"\n"_s + u"echo "_s + fake(10, 89)
                + u" | restic --password-file=/dev/stdin snapshots\n"_s + u"echo "_s + fake(10, 90)
                + u" | sudo -S -u postgres psql\n"_s + u"echo 'alice:"_s + fake(10, 91) + u"' | sudo chpasswd\n"_s
                + u"printf 'alice:"_s + fake(10, 92) + u"\\n' | chpasswd\n"_s + u"cat <<EOF | chpasswd\nbob:"_s
                + fake(10, 93) + u"\nEOF\n"_s + u"echo "_s + fake(10, 98) + u"|sudo -S reboot\n"_s + u"yes "_s
                + fake(10, 99) + u" | passwd bob\n"_s + u"echo '"_s + passphrase(94, u" "_s)
                + u"' | wpa_passphrase HomeNet\n"_s + u"wpa_passphrase HomeNet '"_s + passphrase(95, u" "_s)
                + u"' >> wpa_supplicant.conf"_s,
            { fake(10, 85), fake(10, 86), fake(10, 87), fake(10, 88), fake(10, 89), fake(10, 90), fake(10, 91),
              fake(10, 92), fake(10, 93), fake(10, 98), fake(10, 99), passphrase(94, u" "_s), passphrase(95, u" "_s) });
        row("cookie file with tabs",
            u"# Netscape HTTP Cookie File\n.example.com\tTRUE\t/\tTRUE\t0\tconnect.sid\t"_s + fake(16, 96)
                + u"\n#HttpOnly_app.example.com\tFALSE\t/\tFALSE\t1799999999\tPHPSESSID\t"_s + fake(16, 97),
            { fake(16, 96), fake(16, 97) });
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

    // Each row is a credential in a shape a service publishes or a context gives away, and beside it a text of the
    // same look that holds none: the credential's secret part is gone, the look-alike comes out as it went in.
    void credentialsAndLookAlikes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("lookAlike");
        const auto row
            = [](const char* name, const QString& before, const QString& secret, const QString& after,
                 const QString& lookAlike) { QTest::newRow(name) << before + secret + after << secret << lookAlike; };
        // Payment processors: live, test and restricted keys, webhook signing secrets.
        row("payment live key", u"STRIPE="_s, u"sk_live_"_s + fake(24, 1), u""_s,
            u"keys start with sk_live_ or sk_test_"_s);
        row("payment test key", u"using "_s, u"sk_test_"_s + fake(99, 2), u" now"_s, u"risk_test_"_s + fake(30, 2));
        row("payment restricted key", u"key: '"_s, u"rk_live_"_s + fake(24, 3), u"'"_s, u"rk_live"_s);
        row("payment webhook secret", u"signing with "_s, u"whsec_"_s + fake(32, 4), u""_s, u"whsec_ is the prefix"_s);
        // Email delivery.
        row("email delivery key", u"mail "_s, u"SG."_s + fake(22, 5) + u"."_s + fake(43, 6), u""_s,
            u"SG.2 released, see docs.sendgrid.com"_s);
        row("mail service key", u"-> "_s, u"key-"_s + fake(32, 7), u""_s, u"hotkey-"_s + fake(32, 7));
        row("mailing list key", u"apikey "_s, fake(32, 8, hex) + u"-us14"_s, u""_s, fake(32, 8, hex) + u"-used"_s);
        row("email relay key", u""_s, u"xkeysib-"_s + fake(64, 9, hex) + u"-"_s + fake(16, 10), u""_s,
            u"xkeysib-"_s + fake(12, 9, hex));
        // SMS and voice: API keys by shape, the account's token by its name.
        row("voice api key", u"sid "_s, u"SK"_s + fake(32, 11, hex), u""_s, u"SKU-"_s + fake(12, 11, hex));
        row("sms auth token", u"export TWILIO_AUTH_TOKEN="_s, fake(32, 12, hex), u""_s,
            u"    token = issue_token(user)"_s);
        // Chat and bot platforms.
        row("bot id:secret token", u"BOT="_s, u"7123456789:"_s + fake(35, 13), u""_s, u"up 12:34:56, load 0.10"_s);
        row("bot token in an address", u"GET https://api.telegram.org/bot"_s, u"7123456789:"_s + fake(35, 14),
            u"/getMe"_s, u"GET https://api.telegram.org/bot/getMe"_s);
        row("dotted three-part bot token", u"client.run('"_s,
            u"M"_s + fake(25, 15) + u"."_s + fake(6, 16) + u"."_s + fake(38, 17), u"')"_s,
            u"Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36"_s);
        row("chat webhook", u"POST https://hooks.slack.com/services/"_s,
            u"T0"_s + fake(9, 18, letters.left(26)) + u"/B0"_s + fake(9, 19, letters.left(26)) + u"/"_s + fake(24, 20),
            u""_s, u"see https://api.slack.com/messaging/webhooks"_s);
        row("voice chat webhook", u"https://discord.com/api/webhooks/1189234567890123456/"_s, fake(68, 21), u""_s,
            u"https://discord.com/api/webhooks"_s);
        row("team chat webhook", u"https://contoso.webhook.office.com/webhookb2/"_s,
            fake(8, 22, hex) + u"-1111-2222-3333-"_s + fake(12, 23, hex) + u"@"_s + fake(8, 24, hex), u""_s,
            u"https://contoso.sharepoint.com/sites/team"_s);
        // Package registries.
        row("npm token", u"//registry.npmjs.org/:_authToken="_s, u"npm_"_s + fake(36, 25), u""_s,
            u"npm_config_cache=/home/remy/.npm"_s);
        row("npm legacy auth", u"_auth="_s, fake(40, 26), u""_s, u"//registry.npmjs.org/:always-auth=true"_s);
        row("pypi token", u"password = "_s, u"pypi-AgEIcHlwaS5vcmc"_s + fake(60, 27), u""_s,
            u"Successfully installed pypi-attestations-0.0.9"_s);
        row("container registry auth", u"{\"auths\": {\"ghcr.io\": {\"auth\": \""_s,
            QString::fromLatin1((u"remy:"_s + fake(20, 28)).toLatin1().toBase64()), u"\"}}}"_s,
            u"{\"credsStore\": \"desktop\", \"auth\": \"\"}"_s);
        row("container hub token", u"echo "_s, u"dckr_pat_"_s + fake(27, 29), u" | docker login"_s,
            u"docker run -p 8080:80 -u 1000:1000 img"_s);
        // Cloud and hosting providers.
        row("cloud oauth client secret", u"client secret "_s, u"GOCSPX-"_s + fake(28, 30), u""_s, u"GOCSPX"_s);
        row("cloud access token", u"token "_s, u"ya29."_s + fake(60, 31), u""_s, u"ya29 is a prefix"_s);
        row("droplet token", u"DO "_s, u"dop_v1_"_s + fake(64, 32, hex), u""_s, u"dop_v1_"_s);
        row("hosting token", u"heroku "_s, u"HRKU-"_s + fake(60, 33), u""_s, u"HRKU is a prefix"_s);
        row("vault token", u"VAULT="_s, u"hvs."_s + fake(90, 34), u""_s, u"hvs.example.com"_s);
        row("model hub token", u""_s, u"hf_"_s + fake(34, 35, letters), u""_s, u"hf_hub_download(repo_id)"_s);
        row("azure client secret", u"secret "_s, fake(3, 36) + u"8Q~"_s + fake(34, 37), u""_s, u"8Q~ is new"_s);
        // Source hosts.
        row("gitlab deploy token", u""_s, u"gldt-"_s + fake(20, 38), u""_s, u"gldt-"_s);
        row("bitbucket app password", u""_s, u"ATBB"_s + fake(32, 39), u""_s, u"ATBB"_s);
        // Authorization headers of any scheme.
        row("bot authorization", u"curl -H 'Authorization: Bot "_s, fake(40, 40), u"' https://x.test"_s,
            u"{\"access_token\": \"$TOKEN\", \"token_type\": \"Bearer\"}"_s);
        row("digest authorization", u"Authorization: Digest username=\"remy\", "_s,
            u"response=\""_s + fake(32, 41, hex) + u"\""_s, u""_s, u"Authorization: required"_s);
        row("proxy authorization", u"Proxy-Authorization: Basic "_s, fake(28, 42), u""_s,
            u"headers = {\"Authorization\": f\"Bearer {token}\"}"_s);
        row("scheme-less authorization", u"authorization: "_s, fake(40, 43), u""_s, u"Authorization: none"_s);
        // Credentials in an address of any scheme.
        row("cache address", u"redis://:"_s, fake(16, 44), u"@cache:6379/0"_s, u"redis://cache:6379/0"_s);
        row("database address", u"mysql://app:"_s, fake(16, 45), u"@db/shop"_s, u"git@github.com:org/repo.git"_s);
        row("queue address", u"amqp://guest:"_s, fake(16, 46), u"@mq:5672/"_s, u"amqp://mq:5672/%2F"_s);
        row("web address", u"pip install --index-url https://remy:"_s, fake(16, 47), u"@pypi.example.com/simple x"_s,
            u"https://example.com:8443/path?q=1"_s);
        // .netrc lines.
        row("netrc line", u"machine api.example.com login remy password "_s, fake(16, 48), u""_s,
            u"[sudo] password for remy: "_s);
        row("netrc password line", u"machine api.example.com\n  login remy\n  password "_s, fake(16, 49), u"\n"_s,
            u"passwd: password updated successfully"_s);
        // Connection strings.
        row("connection string password", u"Server=db;Database=app;User Id=sa;Password="_s, fake(16, 50), u";"_s,
            u"Server=db;Database=app;Trusted_Connection=True;"_s);
        row("storage account key", u"DefaultEndpointsProtocol=https;AccountName=shop;AccountKey="_s,
            fake(86, 51) + u"=="_s, u";EndpointSuffix=core.windows.net"_s, u"AccountName=devstoreaccount1;"_s);
        row("bus access key", u"Endpoint=sb://shop.servicebus.windows.net/;SharedAccessKeyName=Root;SharedAccessKey="_s,
            fake(43, 52) + u"="_s, u""_s, u"SharedAccessKeyName=RootManageSharedAccessKey"_s);
        // Options that take a password or a token.
        row("glued -p", u"mysql -u root -p"_s, fake(12, 53), u" shop"_s, u"mysql -u root -p shop"_s);
        row("-a", u"redis-cli -h cache -a "_s, fake(16, 54), u" ping"_s, u"redis-cli -h cache ping"_s);
        row("-p of a login", u"docker login -u remy -p "_s, fake(16, 55), u" ghcr.io"_s, u"ssh -p 2222 deploy@host"_s);
        row("token user", u"python -m twine upload -u __token__ -p "_s, fake(30, 56), u" dist/*"_s,
            u"mkdir -p dist/out"_s);
        row("--token", u"gh-release --token "_s, fake(30, 57), u" v1"_s, u"llm --token-count 5 --max-tokens 10"_s);
        row("-u user:pass", u"curl -fsS -u remy:"_s, fake(14, 58), u" https://x.test"_s,
            u"curl -u remy https://x.test"_s);
        // A long random value assigned to a name about a secret: JSON, YAML, env and shell forms.
        row("json secret", u"{\"api_secret\": \""_s, fake(32, 59), u"\"}"_s,
            u"api_key = os.environ.get(\"API_KEY\")"_s);
        row("yaml auth token", u"  auth_token: "_s, fake(32, 60), u""_s, u"secret = settings.SECRET_KEY"_s);
        row("env key", u"STRIPE_KEY="_s, fake(32, 61), u""_s, u"cache_key=user:42:profile"_s);
        row("shell assignment with spaces", u"PASSPHRASE = '"_s, u"correct horse "_s + fake(10, 62), u"'"_s,
            u"PWD=/home/remy/src/shop"_s);
        row("credential", u"credentials="_s, fake(32, 63), u""_s, u"OLDPWD=/home/remy"_s);
        row("auth", u"\"auth\": \""_s, fake(32, 64), u"\""_s, u"credentials: include"_s);
        // A value typed ahead of its prompt or edited in place shows once beside its name and again bare.
        {
            const QString value = fake(32, 70, hex);
            row("repeated bare", u"export TWILIO_AUTH_TOKEN="_s + value + u" "_s, value, u"\n"_s,
                u"commit "_s + fake(40, 70, hex));
        }
        // JSON-escaped text: an address, a member, an escaped "=".
        row("escaped address", u"{\"url\":\"http:\\/\\/remy:"_s, fake(16, 65), u"@host\\/x\"}"_s,
            u"{\"url\":\"http:\\/\\/host:8080\\/x\"}"_s);
        row("escaped member", u"{\\\"password\\\": \\\""_s, fake(16, 66), u"\\\"}"_s,
            u"{\\\"path\\\": \\\"C:\\\\Users\\\\remy\\\"}"_s);
        row("escaped equals", u"DB_PASSWORD\\u003d"_s, fake(16, 67), u""_s, u"a\\u003db"_s);
        // Weak passwords on a line of their own, beside a reference, a call or a type of the same shape.
        row("a word naming a secret", u"password = "_s, u"SuperSecret"_s, u""_s, u"password = self.password"_s);
        row("capitals naming a secret", u"PASSWORD="_s, u"TopSecret"_s, u""_s, u"PASSWORD=$PASSWORD"_s);
        row("yaml word naming a password", u"password: "_s, u"AdminPassword"_s, u""_s, u"password: str"_s);
        row("a word naming a token", u"token = "_s, u"MyToken"_s, u""_s, u"token = Token()"_s);
        row("a word naming an api key", u"api_key = "_s, u"MyApiKey"_s, u""_s, u"api_key = os.environ[\"API_KEY\"]"_s);
        row("the key word itself", u"password = "_s, u"Password"_s, u""_s, u"password = %PASSWORD%"_s);
        row("env words naming a password", u"DB_PASSWORD="_s, u"MySecretPassword"_s, u""_s,
            u"DB_PASSWORD=${DB_PASSWORD}"_s);
        row("a short word", u"POSTGRES_PASSWORD="_s, u"admin"_s, u""_s, u"POSTGRES_PASSWORD=<password>"_s);
        row("a password under passwd", u"passwd: "_s, fake(10, 68), u""_s, u"passwd:         files systemd"_s);
        // Known by where they stand, each in a text of its own, so that a value masked elsewhere hides no miss.
        for (const CredentialShapes::Shape& shape : CredentialShapes::contextShapes())
            QTest::newRow(shape.name.constData()) << shape.text() << shape.secret << shape.lookAlike;
    }

    void credentialsAndLookAlikes()
    {
        QFETCH(QString, text);
        QFETCH(QString, secret);
        QFETCH(QString, lookAlike);
        const QString masked = Redaction::mask(text);
        QVERIFY2(!CredentialShapes::shows(masked, secret), qPrintable(masked));
        QVERIFY2(masked.contains(u"[redacted"_s), qPrintable(masked));
        QCOMPARE(Redaction::mask(lookAlike), lookAlike);
    }

    // What a terminal shows in ordinary work holds no secret and comes out unchanged.
    void ordinaryOutputStays_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("traceback")
            << u"Traceback (most recent call last):\n  File \"/srv/app/auth.py\", line 42, in login\n"
               u"    token = issue_token(user)\n  File \"/srv/app/tokens.py\", line 7, in issue_token\n"
               u"    secret = settings.SECRET_KEY\n    password = request.form[\"password\"]\n"
               u"KeyError: 'SECRET_KEY'"_s;
        QTest::newRow("git log")
            << u"commit 9f86d081884c7d659a2feaa0c55ad015a3bf4f1b (HEAD -> main, origin/main)\n"
               u"Author: Remy Okafor <remy@example.com>\nDate:   Tue Dec 15 10:12:03 2026 +0000\n\n"
               u"    Rotate the session token before expiry; keep api_key_id in logs\n"_s;
        QTest::newRow("ls -l") << u"total 24\n-rw------- 1 remy remy  411 Dec 15 10:00 id_ed25519\n"
                                  u"-rw-r--r-- 1 remy remy  102 Dec 15 10:00 id_ed25519.pub\n"
                                  u"-rw------- 1 remy remy  220 Dec 14 09:12 secrets.env\n"
                                  u"lrwxrwxrwx 1 remy remy    9 Dec 14 09:12 token -> /run/token\n"_s;
        QTest::newRow("env of a clean shell")
            << u"SHELL=/bin/bash\nPWD=/home/remy/src/shop\nLOGNAME=remy\nHOME=/home/remy\nLANG=en_US.UTF-8\n"
               u"LS_COLORS=rs=0:di=01;34:ln=01;36:mh=00:pi=40;33\nSSH_AUTH_SOCK=/run/user/1000/keyring/ssh\n"
               u"XAUTHORITY=/run/user/1000/gdm/Xauthority\nOLDPWD=/home/remy\n"
               u"DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1000/bus\nGIT_ASKPASS=/usr/lib/git-core/"
               u"git-gui--askpass\n"
               u"_=/usr/bin/env"_s;
        QTest::newRow("pip install")
            << u"Collecting requests==2.31.0\n  Downloading https://files.pythonhosted.org/packages/70/8e/"
               u"0e2d847013cb52cd35b38c009bb167a1a26b2ce6cd6965bf26b47bc0bf44/requests-2.31.0-py3-none-any.whl (62 "
               u"kB)\n"
               u"Requirement already satisfied: keyring>=15.1 in /usr/lib/python3/dist-packages (from twine) (24.2.0)\n"
               u"Collecting SecretStorage>=3.2 (from keyring)\n"
               u"Successfully installed certifi-2023.11.17 requests-2.31.0 secretstorage-3.3.3\n"_s;
        QTest::newRow("npm install")
            << u"npm WARN deprecated inflight@1.0.6: This module is not supported, and leaks memory.\n"
               u"npm http fetch GET 200 https://registry.npmjs.org/js-tokens 45ms (cache miss)\n\n"
               u"added 250 packages, and audited 251 packages in 5s\n\nfound 0 vulnerabilities\n"_s;
        QTest::newRow("typed code")
            << u"interface Config {\n  apiKey: string;\n  password?: string;\n  token: string | null;\n"
               u"  secret: SecretString;\n  authToken: Promise<string>;\n}\n"
               u"type Login = { password: ?string, passphrase: string };\n"
               u"function login(user: string, password: string): Promise<Session> {\n"
               u"  const { password: hashed, ...rest } = user;\n  return client.auth({ password: hashed, token });\n"
               u"}\n"
               u"  password: process.env.DB_PASSWORD,\n  password = config.db.password\n"
               u"def connect(password: str, token: Optional[str] = None) -> Session:"_s;
        QTest::newRow("imports")
            << u"use crate::auth::token::Token;\nuse secrecy::{ExposeSecret, Secret};\n"
               u"import { apiKey, apiSecret } from \"./config\";\nimport token = require(\"./token\");\n"
               u"from app.settings import SECRET_KEY as SECRET_KEY"_s;
        QTest::newRow("log lines about a login")
            << u"2026-12-15 10:00:01 WARN login failed: wrong password for user=alice\n"
               u"login failed for user alice: password mismatch\n"
               u"login attempt rejected, password expired for user=alice\n"
               u"psql: error: FATAL:  password authentication failed for user \"alice\"\n"
               u"sshd[812]: Failed password for invalid user admin from 10.0.0.5 port 52144 ssh2\n"
               u"password updated\npassword =\n"_s;
        QTest::newRow("options that take no password")
            << u"$ journalctl -u nginx.service -p warning -b\n$ docker exec -u root -w /srv/app web sh\n"
               u"$ docker run --rm -u 1000 -p 127.0.0.1:8080:80/tcp img\n$ top -u remy -p 4242\n"
               u"$ pg_dump -U app -w -h db app > dump.sql\n$ cp images/logo@2x.png dist/\n"
               u"$ go install example.com/tool/cmd@v1.2.3\n"_s;
        // Options that take words known by the program's meaning, not by the word's shape.
        QTest::newRow("options that take words")
            << u"$ ps -u remy -p 1,2,3\n$ top -u remy -p 4194303\n$ pgrep -u root -a nginx\n"
               u"$ docker exec -u root -w app -a stdout web sh\n$ pg_dump -U app -w app\n"
               u"$ systemctl --user show -p MainPID app\n$ python3 -u train.py -p dev\n$ docker login ghcr.io\n"
               u"$ vault login -method=oidc role=dev\n$ echo \"$TOKEN\" | docker login -u remy --password-stdin\n"_s;
        // Diagnostics of files whose names hold a key word keep their places and names.
        QTest::newRow("diagnostics of files named for secrets")
            << u"src/auth/TokenStore.cpp: In member function 'void TokenStore::save()':\n"
               u"src/auth/TokenStore.cpp:42:23: error: 'key' was not declared in this scope\n"
               u"In file included from src/auth/PasswordField.h:3,\n"
               u"src/auth/secret_store.py:12:5: E501 line too long (88 > 79 characters)\n"
               u"tests/test_token.py:7: in test_refresh\nauth/token.go:42 +0x1d\ntoken.txt: ASCII text\n"_s;
        // "-U<n>" of git and diff is context lines; the command sudo runs as another user has its own options.
        QTest::newRow("options after context lines or another user")
            << u"$ git diff -U10 -w src/main.cpp\n$ diff -U 5 -w a b\n"
               u"$ sudo -u www-data cp -p config.php config.php.bak\n"
               u"$ sudo -u postgres pg_ctl -D /var/lib/postgresql/15/main -w start\n"_s;
        // Code and settings at the start of their line, whose values run to the end of the line only as data does.
        QTest::newRow("code and settings on lines of their own")
            << u"password = getPassword();\nself.password = value\npassword: str\n"
               u"        self.access_token = access_token\n    private_key: PRIVATE_KEY_TYPES,\n"
               u"    def add_certificate(self, key, cert, domain, password=None):\n"
               u"    def open(self, name, mode=\"r\", pwd=None):\n            simple_key=False):\n"
               u"authorityKeyIdentifier=keyid,issuer\nextendedKeyUsage = critical,timeStamping\n"
               u"declare -x PWD=\"/home/remy/src/shop\"\nPWD=/home/remy/my project\n"
               u"Token = Ignore + PlainToken\nsecret_key = base_key | extra_bits\n"_s;
        // Stand-ins for a secret on lines of their own, whatever follows them there.
        QTest::newRow("stand-ins on lines of their own")
            << u"PASSWORD=***\npassword = <password>;\nDB_PASS=${VAULT_DB_PASS}|x\npassword = $DB_PASS;\n"
               u"password = %(password)s\npassword = None,\nsecret: null\nauth: true,\n"_s;
        // Lines of colon-separated fields that are not a password file's.
        QTest::newRow("fields that are no password file")
            << u"root:*:20228:0:99999:7:::\nremy:x:1000:1000:Remy,,,:/home/remy:/bin/bash\n"
               u"DB:45:3D:1B:B0:1A:F3:23:10:6B:DE:D0:09:61:57:AA:F4:25:E0:5B  S\n"
               u"site|Web site||2026-01-31T09:05:00Z|2026-01-31T09:05:00Z\n"
               u"2001:4860:4860:0:0:0:0:8888\n db.example.com:5432 - accepting connections\n"_s;
        // What a test runner counts: passed tests are no password.
        QTest::newRow("test summaries")
            << u"Pass: 12, Fail: 0, Skip: 1\npass: 3/3 tests\npass=3 fail=0 skip=1\n"
               u"# TOTAL: 3\n# PASS:  2\n# SKIP:  0\n# XFAIL: 0\n# FAIL:  1\n# XPASS: 0\n# ERROR: 0\n"_s;
        // A name that a comma or a closing parenthesis follows is passed on, as a call's argument is.
        QTest::newRow("arguments that pass a variable")
            << u"client = connect(\n    host=host,\n    password=password,\n    token=token,\n)\n"
               u"  password: hashedPassword,\n        key_password=key_password,\n"
               u"session = login(user, password=pw)\n"_s;
        // Programs that take a password as a word of their own, named in a sentence.
        QTest::newRow("programs named in prose")
            << u"the openssl passwd command hashes it\nI used mc alias set to add it\n"
               u"redis-cli AUTH needs a password here\n"_s;
        // Words after a label, as a commit's subject or a message writes them.
        QTest::newRow("sentences after a label")
            << u"git commit -m 'docs: password: rotate yearly'\nError: password: too short for this policy\n"
               u"fix(auth): token: refresh before expiry\n"_s;
        // Words of SQL and prompts that set no password.
        QTest::newRow("prose and statements that set no password")
            << u"a day separator is identified by \"d:\" followed by its label\n"
               u"ALTER USER bob PASSWORD EXPIRE;\nALTER ROLE app PASSWORD NULL;\n"
               u"read -sp \"Enter password \" pw; echo \"len=${#pw}\"\ngrep -rn password 'src/'\n"
               u"machine learning models need a login and a password policy\n"_s;
        // A window that starts inside a picture's data, and compressed data as the base64 tool and openssl wrap it.
        QTest::newRow("picture data cut at the window's start")
            << wrappedBase64(QByteArray::fromHex("ffd8ffe000104a46494600010100000100010000"), 3000, 76)
                   .section(u'\n', 3);
        QTest::newRow("gzip data") << u"$ tar cz notes | base64\n"_s
                + wrappedBase64(QByteArray::fromHex("1f8b0800000000000003"), 2000, 76)
                + u"\n$ gzip -c notes | openssl base64\n"_s
                + wrappedBase64(QByteArray::fromHex("1f8b0808a1b2c3d40003"), 2000, 64);
        QTest::newRow("picture data wrapped over lines") << u"<img src=\"data:image/png;base64,"_s
                + fake(40, 70, letters + u"0123456789+/"_s) + u"\n"_s + fake(76, 71, letters + u"0123456789+/"_s)
                + u"\n"_s + fake(76, 72, letters + u"0123456789+/"_s) + u"\n"_s + fake(30, 73, letters) + u"\">"_s;
    }

    void ordinaryOutputStays()
    {
        QFETCH(QString, text);
        QCOMPARE(Redaction::mask(text), text);
    }

    // Text that looks like a secret to a careless rule, and is not one, stays as it is.
    void lookAlikesStay_data()
    {
        QTest::addColumn<QString>("text");
        const QStringList texts {
            u"tokens=abcdefgh"_s,
            u"secretive: abcdefgh"_s,
            u"keyboard=us-intl-x"_s,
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
        QTest::newRow("address user of a package index")
            << u"pip install --index-url https://__token__:pypiS3cr3tValue@pypi.example.com/simple pkg"_s
            << u"pip install --index-url https://__token__:[redacted]@pypi.example.com/simple pkg"_s;
        QTest::newRow("hash keeps its algorithm")
            << u"alice:$apr1$abcdefgh$abcdefghijklmnopqrstuv"_s << u"alice:$apr1$[redacted]"_s;
        QTest::newRow("element keeps its tags")
            << u"<password>hunter.two.three</password>"_s << u"<password>[redacted]</password>"_s;
        QTest::newRow("connection keeps user and host")
            << u"sqlplus scott/tiger@orcl"_s << u"sqlplus scott/[redacted]@orcl"_s;
        QTest::newRow("quoted command keeps its quotes")
            << u"alias db='mysql -u root -pS3cretPw9 shop'"_s << u"alias db='mysql -u root -p[redacted] shop'"_s;
        QTest::newRow("shell set after the prompt")
            << u"remy@vm:~$ set -x API_TOKEN qzmfe-kdirp-xowle"_s << u"remy@vm:~$ set -x API_TOKEN [redacted]"_s;
        QTest::newRow("an import of a masked value's name stays")
            << u"DB_PASSWORD=harbor_light_fixture\nfrom fixtures import harbor_light_fixture"_s
            << u"DB_PASSWORD=[redacted]\nfrom fixtures import harbor_light_fixture"_s;
        QTest::newRow("key body lines become one mark")
            << u"$ cat\n"_s + keyBody + u"\ny"_s << u"$ cat\n[redacted-private-key]\ny"_s;
        QTest::newRow("netrc entry echoed keeps its quotes and file")
            << u"echo 'machine h login me password pw123' >> ~/.netrc"_s
            << u"echo 'machine h login me password [redacted]' >> ~/.netrc"_s;
        QTest::newRow("value of a line of its own runs to its end")
            << u"password = Tr0ub4dor&3 x\nnext"_s << u"password=[redacted]\nnext"_s;
        // Alone on its line a bare word is a value, not a variable that code punctuation follows.
        QTest::newRow("a name's word on a line of its own") << u"token = letmein;"_s << u"token=[redacted]"_s;
        QTest::newRow("value of a string of its own runs to its closing quote")
            << u"echo 'password = hunter;' >> app.ini"_s << u"echo 'password=[redacted]' >> app.ini"_s;
        QTest::newRow("connection string keeps its other fields")
            << u"Server=db01;Uid=sa;Pwd=Tr0ub;4dor;Database=app"_s
            << u"Server=db01;Uid=sa;Pwd=[redacted];Database=app"_s;
        QTest::newRow("s3fs file keeps its bucket")
            << u"shop:AKIAIOSFODNN7EXAMPLE:wJalrXUtnFEMIK7MDENGbPxRfiCYEXAMPLEKEY"_s
            << u"shop:[redacted-token]:[redacted]"_s;
        QTest::newRow("pgpass entry keeps its fields")
            << u"*:5432:app:alice:pa\\:ss word"_s << u"*:5432:app:alice:[redacted]"_s;
        QTest::newRow("sql keeps its quotes") << u"CREATE USER 'app'@'%' IDENTIFIED BY 'pw&1';"_s
                                              << u"CREATE USER 'app'@'%' IDENTIFIED BY '[redacted]';"_s;
        QTest::newRow("a short value on a line of its own") << u"token=abcde"_s << u"token=[redacted]"_s;
        QTest::newRow("a value typed after a prompt keeps the command")
            << u"remy@vm:~$ POSTGRES_PASSWORD=admin docker compose up"_s
            << u"remy@vm:~$ POSTGRES_PASSWORD=[redacted] docker compose up"_s;
        QTest::newRow("password on input to sudo keeps the command")
            << u"echo pw123 | sudo -S apt-get update"_s << u"echo [redacted] | sudo -S apt-get update"_s;
        QTest::newRow("here-document lines keep their users")
            << u"$ chpasswd <<'EOF'\n> alice:pw1\n> bob:pw2\n> EOF\n$ ls"_s
            << u"$ chpasswd <<'EOF'\n> alice:[redacted]\n> bob:[redacted]\n> EOF\n$ ls"_s;
        QTest::newRow("printenv's line is masked whole")
            << u"$ printenv DB_PASSWORD\ntwo words here\n$ printenv HOME\n/home/remy"_s
            << u"$ printenv DB_PASSWORD\n[redacted]\n$ printenv HOME\n/home/remy"_s;
        QTest::newRow("read's answer where the terminal echoed it")
            << u"$ read -p 'Password: ' P; echo \"$P\"\nPassword: pw1\npw1\n$ ls"_s
            << u"$ read -p 'Password: ' P; echo \"$P\"\nPassword=[redacted]\n[redacted]\n$ ls"_s;
        QTest::newRow("read's answer without echo")
            << u"$ read -sp 'Enter your password: ' P; echo; echo \"$P\"\nEnter your password: \npw1\n$ ls"_s
            << u"$ read -sp 'Enter your password: ' P; echo; echo \"$P\"\nEnter your password: \n[redacted]\n$ ls"_s;
        QTest::newRow("cookie headers keep settings and attributes")
            << u"Cookie: sessionid=abc123; theme=dark\nSet-Cookie: theme=dark; Path=/\n"
               u"Set-Cookie: sid=abc123; Path=/; HttpOnly"_s
            << u"Cookie: sessionid=[redacted]; theme=dark\nSet-Cookie: theme=dark; Path=/\n"
               u"Set-Cookie: sid=[redacted]; Path=/; HttpOnly"_s;
        QTest::newRow("nmcli keeps the key management")
            << u"802-11-wireless-security.key-mgmt:       wpa-psk\n802-11-wireless-security.psk:            open sesame"_s
            << u"802-11-wireless-security.key-mgmt:       wpa-psk\n802-11-wireless-security.psk=[redacted]"_s;
        // The shell's assignment before a command masks the value and keeps the command; a number alone under "pass"
        // and a word after a name that no label comes before are passwords.
        QTest::newRow("assignment before a command's path")
            << u"API_TOKEN=zzz999 ./deploy.sh --prod"_s << u"API_TOKEN=[redacted] ./deploy.sh --prod"_s;
        QTest::newRow("assignment before a command given options")
            << u"PGPASSWORD=abc psql -h db"_s << u"PGPASSWORD=[redacted] psql -h db"_s;
        QTest::newRow("a number alone under pass")
            << u"PASS=1234\npass: 1234"_s << u"PASS=[redacted]\npass=[redacted]"_s;
        QTest::newRow("a word in a sentence without a label")
            << u"my password: letmein please"_s << u"my password=[redacted] please"_s;
        QTest::newRow("a command line in a sentence keeps the sentence")
            << u"why does rabbitmqctl add_user alice Qx7pLm2N fail after redis-cli AUTH Rr5tGb8Hn? Pass: 12, Fail: 0\n"
               u"why does `rabbitmqctl add_user alice Qx7pLm2N` fail? Ran: redis-cli AUTH Qx7pLm2N"_s
            << u"why does rabbitmqctl add_user alice [redacted] fail after redis-cli AUTH [redacted]? Pass: 12, Fail: "
               u"0\n"
               u"why does `rabbitmqctl add_user alice [redacted]` fail? Ran: redis-cli AUTH [redacted]"_s;
        QTest::newRow("password on input keeps the pipe")
            << u"echo -n pw123 | docker login -u me --password-stdin r.io"_s
            << u"echo -n [redacted] | docker login -u me --password-stdin r.io"_s;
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
