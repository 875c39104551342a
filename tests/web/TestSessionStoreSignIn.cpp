#include "web/SessionStore.h"

#include "SignedOutWorkspace.h"
#include "TestRegistry.h"
#include "doubles/FakeSecretStore.h"
#include "doubles/LogCapture.h"
#include "doubles/ManualScheduler.h"
#include "doubles/SessionToken.h"
#include "doubles/WorkspaceServer.h"
#include "engines/Keychain.h"
#include "web/BrowserOpener.h"
#include "web/WebApi.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QTcpServer>
#include <QUrlQuery>
#include <QtTest>

namespace TestSessionStoreSignInFile {
namespace {
const QString exchangePath = QStringLiteral("/api/auth/companion-exchange");
const QString loginPath = QStringLiteral("/api/auth/login");
const QString handshakePath = QStringLiteral("/api/auth/companion-login");
const QString twoFactor
    = QStringLiteral("This account uses two-factor \u2014 use \u201CSign in with browser\u201D below.");

class RecordingBrowser final : public BrowserOpener
{
public:
    bool open(const QUrl& url) override
    {
        opened << url;
        return opens;
    }
    QList<QUrl> opened;
    bool opens = true;
};

// A session token as the exchange issues it, with a name claim to recognise it by.
QString sessionToken(const QString& name)
{
    return tokenWith({ { "name", name } });
}

QJsonObject exchangeAnswer(const QString& name)
{
    return { { "json",
               QJsonObject { { "success", true },
                             { "data", QJsonObject { { "token", sessionToken(name) }, { "deviceId", "dev-1" } } } } } };
}

QJsonObject json(const QJsonObject& body)
{
    return { { "json", body } };
}

QJsonObject text(const QByteArray& body)
{
    return { { "body", QString::fromUtf8(body) } };
}

QJsonObject redirectTo(const QString& location, int times = 1)
{
    return { { "headers", QJsonObject { { "Location", location } } }, { "times", times } };
}

// A loopback port with nothing listening on it.
QString closedBase()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}
} // namespace

class TestSessionStoreSignIn : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_server = SignedOutWorkspace::start();
        QVERIFY(m_server);
    }
    void cleanup() { m_server.reset(); }

    void browserSignInOpensPageAtHostRoot()
    {
        FakeSecretStore secrets;
        Keychain keychain(secrets);
        RecordingBrowser browser;
        SessionStore store(keychain, &browser);
        QSettings().setValue(WebApi::baseUrlKey, QStringLiteral("http://example.test:8080/team/x?y=1"));

        store.startSignIn();

        QCOMPARE(browser.opened.size(), 1);
        const QUrl page = browser.opened.first();
        QCOMPARE(page.toString(QUrl::RemoveQuery), QStringLiteral("http://example.test:8080/api/auth/companion-login"));
        const QList<QPair<QString, QString>> items = QUrlQuery(page).queryItems(QUrl::FullyDecoded);
        const QList<QPair<QString, QString>> expected { { "callback", "qorv-companion://auth" },
                                                        { "deviceName", SessionStore::deviceName() } };
        QCOMPARE(items, expected);

        // A base that is no web address opens nothing.
        QSettings().setValue(WebApi::baseUrlKey, QStringLiteral("file:///etc"));
        store.startSignIn();
        QCOMPARE(browser.opened.size(), 1);
        QCOMPARE(store.lastError(), QStringLiteral("Bad API URL"));

        // No program took the page: the wall says so and gives the address to open by hand, at every press.
        browser.opens = false;
        QSettings().setValue(WebApi::baseUrlKey, QStringLiteral("http://example.test:8080"));
        for (int press = 0; press < 2; ++press) {
            QSignalSpy changed(&store, &SessionStore::changed);
            store.startSignIn();
            QVERIFY(store.lastError().has_value());
            QVERIFY2(
                store.lastError()->startsWith(QStringLiteral("No browser opened the sign-in page. Open "
                                                             "http://example.test:8080/api/auth/companion-login?")),
                qPrintable(*store.lastError()));
            QVERIFY(!changed.isEmpty());
        }
    }

    void callbackExchangesFirstCodeBelowTheBasePath_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("postedTo");
        QTest::newRow("plain base") << ""
                                    << "/api/auth/companion-exchange";
        QTest::newRow("base with a path") << "/team"
                                          << "/team/api/auth/companion-exchange";
        QTest::newRow("trailing slash kept") << "/team/"
                                             << "/team//api/auth/companion-exchange";
    }

    void callbackExchangesFirstCodeBelowTheBasePath()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, postedTo);
        m_server->useAsBase(suffix);
        m_server->script("POST", postedTo, 200, exchangeAnswer("Ana"));
        FakeSecretStore secrets;
        Keychain keychain(secrets);
        RecordingBrowser browser;
        SessionStore store(keychain, &browser);
        QSignalSpy stored(&store, &SessionStore::sessionStored);

        store.startSignIn();
        store.handleCallback(QUrl("qorv-companion://auth/ignored?state=1&code=first%20code&code=second#f"));

        QVERIFY(store.busy());
        QTRY_VERIFY(!store.busy());
        QCOMPARE(m_server->requests().first().target, postedTo);
        QCOMPARE(store.lastError(), std::nullopt);
        QCOMPARE(store.token(), sessionToken("Ana"));
        QCOMPARE(store.deviceId(), QStringLiteral("dev-1"));
        QCOMPARE(store.userName(), QStringLiteral("Ana"));
        QCOMPARE(stored.count(), 1);
        const auto requests = m_server->requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].target, postedTo);
        QCOMPARE(requests[0].headers.value("content-type"), QStringLiteral("application/json"));
        QVERIFY(!requests[0].headers.contains("authorization"));
        const QJsonObject body { { "code", "first code" }, { "deviceName", SessionStore::deviceName() } };
        QCOMPARE(requests[0].json(), body);

        // The pending sign-in is used up: the same link again sends nothing.
        store.signOut();
        store.handleCallback(QUrl("qorv-companion://auth?code=again"));
        QVERIFY(!store.busy());
        QCOMPARE(m_server->requests().size(), 1);
    }

    void callbackIsRefusedWithoutFreshPendingSignIn_data()
    {
        QTest::addColumn<bool>("started");
        QTest::addColumn<qint64>("waitedMs");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("never started") << false << qint64(0) << false;
        QTest::newRow("expired") << true << SessionStore::signInLifetimeMs + 1 << false;
        QTest::newRow("would replace a session") << true << qint64(0) << true;
    }

    void callbackIsRefusedWithoutFreshPendingSignIn()
    {
        QFETCH(bool, started);
        QFETCH(qint64, waitedMs);
        QFETCH(bool, signedIn);
        m_server->script("POST", exchangePath, 200, exchangeAnswer("Mallory"));
        FakeSecretStore secrets;
        Keychain keychain(secrets);
        RecordingBrowser browser;
        ManualScheduler clock;
        SessionStore store(keychain, &browser, &clock);
        if (signedIn)
            store.setAuth(sessionToken("Ana"), "dev-0");
        if (started)
            store.startSignIn();
        clock.advance(waitedMs);

        store.handleCallback(QUrl("qorv-companion://auth?code=forged"));
        QTest::qWait(50);

        QVERIFY(!store.busy());
        QCOMPARE(store.token(), signedIn ? std::optional(sessionToken("Ana")) : std::nullopt);
        QVERIFY(m_server->requests().isEmpty());
    }

    void exchangeFailuresLeaveSessionAlone_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("error"); // empty: any decoder message

        const QByteArray html = "<html>" + QByteArray(200, 'x') + "</html>";
        QTest::newRow("500 with long body")
            << 500 << text(html) << QStringLiteral("Sign-in failed (HTTP 500) ") + QString::fromLatin1(html.left(120));
        QTest::newRow("500 with empty body") << 500 << text("") << "Sign-in failed (HTTP 500) ";
        QTest::newRow("body not UTF-8") << 400 << QJsonObject { { "bodyHex", "c328ff" } }
                                        << "Sign-in failed (HTTP 400) ";
        QTest::newRow("emoji not split") << 502 << text(QString(QStringLiteral("\U0001F600")).repeated(130).toUtf8())
                                         << QStringLiteral("Sign-in failed (HTTP 502) ")
                + QString(QStringLiteral("\U0001F600")).repeated(120);
        QTest::newRow("no data") << 200 << json({ { "success", true } }) << QString();
        QTest::newRow("no device id") << 200 << json({ { "data", QJsonObject { { "token", "t.p.s" } } } }) << QString();
        QTest::newRow("device id a number")
            << 200 << json({ { "data", QJsonObject { { "token", "t.p.s" }, { "deviceId", 7 } } } }) << QString();
        QTest::newRow("success a string")
            << 200 << json({ { "success", "yes" }, { "data", QJsonObject { { "token", "t" }, { "deviceId", "d" } } } })
            << QString();
        QTest::newRow("expiry a fraction")
            << 200
            << json({ { "data", QJsonObject { { "token", "t" }, { "deviceId", "d" }, { "expiresInSeconds", 1.5 } } } })
            << QString();
        QTest::newRow("not JSON") << 200 << text("welcome") << QString();
    }

    void exchangeFailuresLeaveSessionAlone()
    {
        QFETCH(int, status);
        QFETCH(QJsonObject, answer);
        QFETCH(QString, error);
        m_server->script("POST", exchangePath, status, answer);
        FakeSecretStore secrets;
        Keychain keychain(secrets);
        SessionStore store(keychain);
        store.setAuth(sessionToken("Ana"), "dev-0");

        store.exchange("code");
        QTRY_VERIFY(!store.busy());

        QVERIFY(store.lastError().has_value());
        if (!error.isEmpty())
            QCOMPARE(*store.lastError(), error);
        else
            QVERIFY(!store.lastError()->isEmpty());
        QCOMPARE(store.token(), sessionToken("Ana"));
        QCOMPARE(store.deviceId(), QStringLiteral("dev-0"));
    }

    void exchangeAcceptsOptionalMembersAsNull()
    {
        m_server->script(
            "POST", exchangePath, 201,
            json({ { "success", false },
                   { "data",
                     QJsonObject {
                         { "token", "t.p.s" }, { "deviceId", "d" }, { "expiresInSeconds", QJsonValue() } } } }));
        FakeSecretStore secrets;
        Keychain keychain(secrets);
        SessionStore store(keychain);

        store.exchange("code");
        QTRY_VERIFY(!store.busy());

        QCOMPARE(store.lastError(), std::nullopt);
        QCOMPARE(store.token(), QStringLiteral("t.p.s"));
    }

    void transportFailuresBecomeMessages()
    {
        FakeSecretStore secrets;
        Keychain keychain(secrets);
        SessionStore store(keychain);

        // The message names the address that did not answer and where it is set.
        const QString closed = closedBase();
        QSettings().setValue(WebApi::baseUrlKey, closed);
        store.exchange("code");
        QTRY_VERIFY(!store.busy());
        QVERIFY(store.lastError());
        QVERIFY2(store.lastError()->startsWith(QStringLiteral("Signing in failed: the workspace at ") + closed
                                               + QStringLiteral(" did not answer.")),
                 qPrintable(*store.lastError()));
        QVERIFY(store.lastError()->contains(WebApi::baseUrlKey + QStringLiteral(" in ") + QSettings().fileName()));

        // An answer slower than the time-out ends the same way.
        m_server->useAsBase();
        QJsonObject late = exchangeAnswer("Late");
        late.insert("delayMs", 1500);
        m_server->script("POST", exchangePath, 200, late);
        store.api().setTimeoutMs(200);
        store.exchange("code");
        QTRY_VERIFY(!store.busy());
        QVERIFY(store.lastError() && store.lastError()->contains(WebApi::timedOutText));
        QVERIFY(!store.token());

        QSettings().setValue(WebApi::baseUrlKey, QStringLiteral("not a url"));
        store.exchange("code");
        QCOMPARE(store.lastError(), QStringLiteral("Bad API URL"));
        QVERIFY(!store.busy());
    }

    void passwordSignIn_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("error"); // empty: signed in, with "A" as the handshake's access token

        const QString wrong = QStringLiteral("Wrong email or password.");
        QTest::newRow("401 even when asking for a second factor") << 401 << json({ { "requires2fa", true } }) << wrong;
        QTest::newRow("403") << 403 << json({ { "accessToken", "A" } }) << wrong;
        QTest::newRow("200 with second factor and token")
            << 200 << json({ { "requires2fa", true }, { "accessToken", "A" } }) << twoFactor;
        QTest::newRow("400 with the other flag") << 400 << json({ { "requiresTwoFactor", true } }) << twoFactor;
        QTest::newRow("flag in data") << 200 << json({ { "data", QJsonObject { { "requires2fa", true } } } })
                                      << twoFactor;
        QTest::newRow("flag as text is no flag")
            << 200 << json({ { "requires2fa", "true" }, { "accessToken", "A" } }) << QString();
        QTest::newRow("data holds access_token")
            << 200 << json({ { "data", QJsonObject { { "access_token", "A" } } } }) << QString();
        QTest::newRow("data a string: top level read")
            << 200 << json({ { "data", "x" }, { "accessToken", "A" } }) << QString();
        QTest::newRow("accessToken not a string falls back")
            << 201 << json({ { "accessToken", 5 }, { "access_token", "A" } }) << QString();
        QTest::newRow("200 without token") << 200 << json({}) << "Unexpected login response (HTTP 200).";
        QTest::newRow("500 without flags")
            << 500 << json({ { "accessToken", "A" } }) << "Unexpected login response (HTTP 500).";
        QTest::newRow("body not JSON") << 200 << text("<html>") << "Unexpected login response (HTTP 200).";
    }

    void passwordSignIn()
    {
        QFETCH(int, status);
        QFETCH(QJsonObject, answer);
        QFETCH(QString, error);
        m_server->script("POST", loginPath, status, answer);
        // The redirect's target would answer differently, were it followed.
        m_server->script("GET", handshakePath, 302, redirectTo("/followed?code=C1&code=C2"));
        m_server->script("POST", exchangePath, 200, exchangeAnswer("Ana"));
        FakeSecretStore secrets;
        Keychain keychain(secrets);
        SessionStore store(keychain);
        QList<bool> busyStates;
        connect(&store, &SessionStore::changed, this, [&] { busyStates << store.busy(); });
        LogCapture log;

        store.signIn("ana@example.com", " pass word ");
        QTRY_VERIFY(!store.busy());

        const auto logins = m_server->requests(loginPath);
        QCOMPARE(logins.size(), 1);
        const QJsonObject credentials { { "email", "ana@example.com" }, { "password", " pass word " } };
        QCOMPARE(logins[0].json(), credentials);
        QVERIFY(!logins[0].headers.contains("authorization"));
        QVERIFY(m_server->requests("/followed").isEmpty());
        QVERIFY(!log.all().contains("pass word"));
        if (!error.isEmpty()) {
            QCOMPARE(store.lastError(), error);
            QVERIFY(!store.token());
            QVERIFY(m_server->requests(handshakePath).isEmpty());
            QCOMPARE(busyStates.first(), true);
            return;
        }
        QCOMPARE(store.lastError(), std::nullopt);
        QCOMPARE(store.token(), sessionToken("Ana"));
        const auto handshakes = m_server->requests(handshakePath);
        QCOMPARE(handshakes.size(), 1);
        QCOMPARE(handshakes[0].headers.value("authorization"), QStringLiteral("Bearer A"));
        QCOMPARE(QUrlQuery(QUrl(handshakes[0].target)).queryItems(QUrl::FullyDecoded),
                 (QList<QPair<QString, QString>> { { "deviceName", SessionStore::deviceName() } }));
        const auto exchanges = m_server->requests(exchangePath);
        QCOMPARE(exchanges.size(), 1);
        QCOMPARE(exchanges[0].json().value("code").toString(), QStringLiteral("C1"));
        QVERIFY(!exchanges[0].headers.contains("authorization"));
        // Busy from the login to the end of the exchange, without a gap.
        QCOMPARE(busyStates.last(), false);
        QVERIFY(!busyStates.mid(0, busyStates.size() - 1).contains(false));
        // The login's access token is kept nowhere and logged nowhere.
        for (const QString& account : { SessionStore::tokenAccount, SessionStore::deviceAccount })
            QVERIFY(secrets.item(Keychain::service, account)->secret != QStringLiteral("A"));
        QFile file(SessionStore::tokenFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), sessionToken("Ana").toUtf8());
        QVERIFY(!log.all().contains("Bearer"));
    }

    void handshakeWithoutCode_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("error"); // empty: goes on to the exchange with an empty code

        const QByteArray body = QByteArray(150, 'b');
        QJsonObject see = redirectTo("/next?code=C");
        see.insert("body", QString::fromLatin1(body));
        QTest::newRow("303") << 303 << see
                             << QStringLiteral("Companion handshake failed (HTTP 303) ")
                + QString(100, QLatin1Char('b'));
        QTest::newRow("200") << 200 << text("signed in") << "Companion handshake failed (HTTP 200) signed in";
        QTest::newRow("302 without Location") << 302 << QJsonObject() << "Companion handshake failed (HTTP 302) ";
        QTest::newRow("302 Location without code")
            << 302 << redirectTo("https://elsewhere.test/done?state=1") << "Companion handshake failed (HTTP 302) ";
        QTest::newRow("301 absolute Location") << 301 << redirectTo("https://elsewhere.test/done?code=") << QString();
    }

    void handshakeWithoutCode()
    {
        QFETCH(int, status);
        QFETCH(QJsonObject, answer);
        QFETCH(QString, error);
        m_server->script("POST", loginPath, 200, json({ { "accessToken", "A" } }));
        m_server->script("GET", handshakePath, status, answer);
        m_server->script("POST", exchangePath, 400, text("unknown code"));
        FakeSecretStore secrets;
        Keychain keychain(secrets);
        SessionStore store(keychain);

        store.signIn("ana@example.com", "pw");
        QTRY_VERIFY(!store.busy());

        QVERIFY(!store.token());
        const auto exchanges = m_server->requests(exchangePath);
        if (!error.isEmpty()) {
            QCOMPARE(store.lastError(), error);
            QVERIFY(exchanges.isEmpty());
            return;
        }
        QCOMPARE(exchanges.size(), 1);
        QCOMPARE(exchanges[0].json().value("code"), QJsonValue(QString("")));
        QCOMPARE(store.lastError(), QStringLiteral("Sign-in failed (HTTP 400) unknown code"));
    }

    void demoWorldSignsIn()
    {
        FakeSecretStore secrets;
        Keychain keychain(secrets);
        SessionStore store(keychain);

        store.signIn(WorkspaceServer::demoEmail, "wrong");
        QTRY_VERIFY(!store.busy());
        QCOMPARE(store.lastError(), QStringLiteral("Wrong email or password."));

        store.signIn(WorkspaceServer::demoEmail, WorkspaceServer::demoPassword);
        QVERIFY(store.busy());
        QCOMPARE(store.lastError(), std::nullopt);
        QTRY_VERIFY(!store.busy());
        QCOMPARE(store.lastError(), std::nullopt);
        QCOMPARE(store.displayLine(), QStringLiteral("Demo User \u00B7 workspace ws_demo_\u2026"));
    }

    void badBaseAddresses()
    {
        FakeSecretStore secrets;
        Keychain keychain(secrets);
        SessionStore store(keychain);

        QSettings().setValue(WebApi::baseUrlKey, QStringLiteral("ftp://example.test"));
        store.signIn("a@b.c", "pw");
        QCOMPARE(store.lastError(), QStringLiteral("Bad API URL"));
        QVERIFY(!store.busy());

        QSettings().setValue(WebApi::baseUrlKey, closedBase());
        store.signIn("a@b.c", "pw");
        QTRY_VERIFY(!store.busy());
        QVERIFY(store.lastError() && !store.lastError()->isEmpty());
    }

private:
    std::unique_ptr<WorkspaceServer> m_server;
};

PAVONET_TEST_CLASS(TestSessionStoreSignIn)
} // namespace TestSessionStoreSignInFile
#include "TestSessionStoreSignIn.moc"
