#include "web/SessionStore.h"

#include "TestRegistry.h"
#include "doubles/FakeSecretStore.h"
#include "doubles/LogCapture.h"
#include "doubles/SessionToken.h"
#include "doubles/TestMetaTypes.h"
#include "engines/Keychain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <sys/stat.h>

// Found by argument-dependent lookup, so failed comparisons of optional texts print their values.
static char* toString(const std::optional<QString>& value)
{
    return value ? QTest::toString(QStringLiteral("\"%1\"").arg(*value)) : qstrdup("<absent>");
}

namespace {
using Claims = std::optional<QString>;
using Op = FakeSecretStore::Operation;

const QString service = QStringLiteral("com.qorv.pavonet");
const QString tokenAccount = QStringLiteral("companion.jwt");
const QString deviceAccount = QStringLiteral("companion.deviceId");

QString payloadOf(const QByteArray& json)
{
    return QString::fromLatin1(json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QByteArray tokenFileContent()
{
    QFile file(SessionStore::tokenFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

QFileDevice::Permissions tokenFilePermissions()
{
    return QFile::permissions(SessionStore::tokenFilePath());
}

constexpr QFileDevice::Permissions ownerOnly
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;

} // namespace

class TestSessionStore : public QObject
{
    Q_OBJECT

private slots:
    void init() { QFile::remove(SessionStore::tokenFilePath()); }

    void restoresSignedInSessionAndRewritesTokenFile()
    {
        const QString token = tokenWith({ { "email", "ana@example.com" },
                                          { "name", "Ana" },
                                          { "workspaceId", "ws_1234567890" },
                                          { "organizationId", "org_1" } });
        FakeSecretStore secrets;
        secrets.seed(service, tokenAccount, token + QStringLiteral("\n"));
        secrets.seed(service, deviceAccount, QStringLiteral("device-7"));
        Keychain keychain(secrets);

        SessionStore store(keychain);

        QCOMPARE(store.token(), token);
        QCOMPARE(store.deviceId(), QStringLiteral("device-7"));
        QCOMPARE(store.email(), QStringLiteral("ana@example.com"));
        QCOMPARE(store.userName(), QStringLiteral("Ana"));
        QCOMPARE(store.workspaceId(), QStringLiteral("ws_1234567890"));
        QCOMPARE(store.organizationId(), QStringLiteral("org_1"));
        QVERIFY(!store.busy());
        QVERIFY(!store.webRejected());
        QVERIFY(!store.lastError());
        // The file was missing; it comes back with the bare token and owner-only permissions.
        QCOMPARE(tokenFileContent(), token.toUtf8());
        QCOMPARE(tokenFilePermissions(), ownerOnly);
    }

    void restoresSignedOut_data()
    {
        QTest::addColumn<bool>("deviceStored");
        QTest::newRow("nothing stored") << false;
        QTest::newRow("device id without token") << true;
    }

    void restoresSignedOut()
    {
        QFETCH(bool, deviceStored);
        FakeSecretStore secrets;
        if (deviceStored)
            secrets.seed(service, deviceAccount, QStringLiteral("device-7"));
        Keychain keychain(secrets);

        SessionStore store(keychain);

        QVERIFY(!store.token());
        QCOMPARE(store.deviceId().has_value(), deviceStored);
        QVERIFY(!store.email() && !store.userName() && !store.workspaceId() && !store.organizationId());
        QVERIFY(!QFile::exists(SessionStore::tokenFilePath()));
        QCOMPARE(store.displayLine(), QStringLiteral("Not signed in"));
    }

    void decodesClaims_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<Claims>("email");
        QTest::addColumn<Claims>("name");
        QTest::addColumn<Claims>("workspaceId");
        QTest::addColumn<Claims>("organizationId");

        const Claims none;
        QTest::newRow("all four") << tokenWith({ { "email", "a@b.c" },
                                                 { "name", "Ana" },
                                                 { "workspaceId", "ws1" },
                                                 { "organizationId", "org1" },
                                                 { "exp", 1 } })
                                  << Claims("a@b.c") << Claims("Ana") << Claims("ws1") << Claims("org1");

        // "?>?>" and ">?" encode to "/" and "+" in standard Base64, so this payload needs the base64url mapping.
        const QByteArray tricky = R"({"name":"?>?>","email":">?"})";
        const QString urlPayload = payloadOf(tricky);
        QVERIFY(urlPayload.contains(QLatin1Char('_')) || urlPayload.contains(QLatin1Char('-')));
        QTest::newRow("base64url without padding")
            << QStringLiteral("h.%1.s").arg(urlPayload) << Claims(">?") << Claims("?>?>") << none << none;
        QTest::newRow("standard base64 with padding")
            << QStringLiteral("h.%1.s").arg(QString::fromLatin1(tricky.toBase64())) << Claims(">?") << Claims("?>?>")
            << none << none;

        const QString nameOnly = payloadOf(R"({"name":"Ana"})");
        QTest::newRow("empty middle segment takes the third")
            << QStringLiteral("h..%1").arg(nameOnly) << none << Claims("Ana") << none << none;
        QTest::newRow("leading dot") << QStringLiteral(".h.%1").arg(nameOnly) << none << Claims("Ana") << none << none;
        QTest::newRow("two segments") << QStringLiteral("h.%1").arg(nameOnly) << none << Claims("Ana") << none << none;

        QTest::newRow("snake case fallbacks") << tokenWith({ { "workspace_id", "ws2" }, { "organization_id", "org2" } })
                                              << none << none << Claims("ws2") << Claims("org2");
        QTest::newRow("camel case wins") << tokenWith({ { "workspaceId", "ws1" },
                                                        { "workspace_id", "ws2" },
                                                        { "organizationId", "o1" },
                                                        { "organization_id", "o2" } })
                                         << none << none << Claims("ws1") << Claims("o1");
        QTest::newRow("non-string camel case falls back")
            << tokenWith({ { "workspaceId", 5 }, { "workspace_id", "ws2" } }) << none << none << Claims("ws2") << none;
        QTest::newRow("non-string claims are missing") << tokenWith(
            { { "email", 42 }, { "name", QJsonValue() }, { "workspaceId", true }, { "organizationId", "o" } })
                                                       << none << none << none << Claims("o");
        QTest::newRow("empty strings count")
            << tokenWith({ { "email", "" }, { "name", "" } }) << Claims("") << Claims("") << none << none;

        // Nothing decodable: the fields keep what they had, which for a new store is nothing.
        QTest::newRow("not base64") << QStringLiteral("h.!!!!.s") << none << none << none << none;
        QTest::newRow("white space in payload")
            << QStringLiteral("h.%1 %2.s").arg(nameOnly.left(4), nameOnly.mid(4)) << none << none << none << none;
        QTest::newRow("padding inside") << QStringLiteral("h.eyJu=YW1lIjoiQSJ9.s") << none << none << none << none;
        QTest::newRow("non-ASCII in payload")
            << QStringLiteral("h.eyJuYW1lIjoiQSJ9\u00E9.s") << none << none << none << none;
        QTest::newRow("one segment") << QStringLiteral("abc") << none << none << none << none;
        QTest::newRow("empty token") << QString() << none << none << none << none;
        QTest::newRow("not JSON") << QStringLiteral("h.%1.s").arg(payloadOf("not json")) << none << none << none
                                  << none;
        QTest::newRow("JSON array") << QStringLiteral("h.%1.s").arg(payloadOf(R"([{"name":"Ana"}])")) << none << none
                                    << none << none;
    }

    void decodesClaims()
    {
        QFETCH(QString, token);
        QFETCH(Claims, email);
        QFETCH(Claims, name);
        QFETCH(Claims, workspaceId);
        QFETCH(Claims, organizationId);
        FakeSecretStore secrets;
        secrets.seed(service, tokenAccount, token);
        Keychain keychain(secrets);

        SessionStore store(keychain);

        QVERIFY(store.token().has_value());
        QCOMPARE(store.email(), email);
        QCOMPARE(store.userName(), name);
        QCOMPARE(store.workspaceId(), workspaceId);
        QCOMPARE(store.organizationId(), organizationId);
    }

    void displayLine_data()
    {
        QTest::addColumn<QJsonObject>("claims");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no claims") << QJsonObject() << "Signed in";
        QTest::newRow("name and long workspace")
            << QJsonObject { { "name", "Support" }, { "workspaceId", "ws_1234567890" } }
            << "Support \u00B7 workspace ws_12345\u2026";
        QTest::newRow("short workspace shown whole")
            << QJsonObject { { "name", "Support" }, { "workspaceId", "ws_12" } } << "Support \u00B7 workspace ws_12";
        QTest::newRow("empty workspace adds nothing")
            << QJsonObject { { "name", "Support" }, { "workspaceId", "" } } << "Support";
        QTest::newRow("e-mail when no name") << QJsonObject { { "email", "a@b.c" } } << "a@b.c";
        QTest::newRow("name before e-mail") << QJsonObject { { "email", "a@b.c" }, { "name", "Ana" } } << "Ana";
        QTest::newRow("empty name counts as present")
            << QJsonObject { { "email", "a@b.c" }, { "name", "" }, { "workspaceId", "w" } } << " \u00B7 workspace w";
        QTest::newRow("workspace alone") << QJsonObject { { "workspace_id", "abcdefghij" } }
                                         << "Signed in \u00B7 workspace abcdefgh\u2026";
        QTest::newRow("accents stay with their letters")
            << QJsonObject { { "name", "A" }, { "workspaceId", QStringLiteral("e\u0301").repeated(10) } }
            << QStringLiteral("A \u00B7 workspace ") + QStringLiteral("e\u0301").repeated(8) + QStringLiteral("\u2026");
    }

    void displayLine()
    {
        QFETCH(QJsonObject, claims);
        QFETCH(QString, expected);
        FakeSecretStore secrets;
        Keychain keychain(secrets);
        SessionStore store(keychain);

        store.setAuth(tokenWith(claims), QStringLiteral("device"));

        QCOMPARE(store.displayLine(), expected);
    }

    void setAuthStoresSessionAndReplacesClaims()
    {
        FakeSecretStore secrets;
        Keychain keychain(secrets);
        SessionStore store(keychain);
        QSignalSpy changed(&store, &SessionStore::changed);
        QSignalSpy tokenChanged(&store, &SessionStore::tokenChanged);

        const QString first
            = tokenWith({ { "name", "Ana" }, { "email", "ana@example.com" }, { "workspaceId", "ws1" } });
        store.setAuth(first, QStringLiteral("device-1"));

        QCOMPARE(store.token(), first);
        QCOMPARE(store.deviceId(), QStringLiteral("device-1"));
        QCOMPARE(store.userName(), QStringLiteral("Ana"));
        QCOMPARE(secrets.item(service, tokenAccount)->secret, first);
        QCOMPARE(secrets.item(service, deviceAccount)->secret, QStringLiteral("device-1"));
        QCOMPARE(tokenFileContent(), first.toUtf8());
        QCOMPARE(tokenFilePermissions(), ownerOnly);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(tokenChanged.count(), 1);

        // A second session's claims replace the first's, a missing claim included.
        const QString second = tokenWith({ { "email", "bo@example.com" } });
        store.setAuth(second, QStringLiteral("device-2"));

        QCOMPARE(store.email(), QStringLiteral("bo@example.com"));
        QVERIFY(!store.userName());
        QVERIFY(!store.workspaceId());
        QCOMPARE(tokenFileContent(), second.toUtf8());
        QCOMPARE(secrets.itemCount(), qsizetype(2));
        QCOMPARE(tokenChanged.count(), 2);

        // A payload that cannot be read keeps the claims of the session before.
        store.setAuth(QStringLiteral("not.a-token!"), QStringLiteral("device-3"));

        QCOMPARE(store.token(), QStringLiteral("not.a-token!"));
        QCOMPARE(store.email(), QStringLiteral("bo@example.com"));
        QCOMPARE(store.deviceId(), QStringLiteral("device-3"));

        // The same session again changes nothing and announces nothing.
        changed.clear();
        tokenChanged.clear();
        store.setAuth(QStringLiteral("not.a-token!"), QStringLiteral("device-3"));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(tokenChanged.count(), 0);
    }

    void failedKeychainWriteKeepsSessionForThisRunOnly()
    {
        FakeSecretStore secrets;
        secrets.setFailing(true);
        Keychain keychain(secrets);
        {
            SessionStore store(keychain);
            store.setAuth(tokenWith({ { "name", "Ana" } }), QStringLiteral("device"));
            QVERIFY(store.token().has_value());
            QCOMPARE(store.userName(), QStringLiteral("Ana"));
        }
        secrets.setFailing(false);

        SessionStore next(keychain);
        QVERIFY(!next.token());
    }

    void signOutForgetsEverything()
    {
        FakeSecretStore secrets;
        secrets.seed(service, QStringLiteral("work-mail"), QStringLiteral("app password"));
        Keychain keychain(secrets);
        SessionStore store(keychain);
        store.setAuth(
            tokenWith({ { "name", "Ana" }, { "email", "a@b.c" }, { "workspaceId", "w" }, { "organizationId", "o" } }),
            QStringLiteral("device"));
        QVERIFY(QFile::exists(SessionStore::tokenFilePath()));
        QSignalSpy changed(&store, &SessionStore::changed);
        QSignalSpy tokenChanged(&store, &SessionStore::tokenChanged);
        secrets.clearCalls();

        store.signOut();

        QVERIFY(!store.token() && !store.deviceId());
        QVERIFY(!store.email() && !store.userName() && !store.workspaceId() && !store.organizationId());
        QVERIFY(!store.webRejected());
        QCOMPARE(store.displayLine(), QStringLiteral("Not signed in"));
        QVERIFY(!QFile::exists(SessionStore::tokenFilePath()));
        const QList<FakeSecretStore::Call> expectedCalls { { Op::Remove, service, tokenAccount },
                                                           { Op::Remove, service, deviceAccount } };
        QCOMPARE(secrets.calls(), expectedCalls);
        QCOMPARE(secrets.itemCount(), qsizetype(1)); // other secrets stay
        QCOMPARE(changed.count(), 1);
        QCOMPARE(tokenChanged.count(), 1);

        SessionStore next(keychain);
        QVERIFY(!next.token() && !next.deviceId());
        QVERIFY(!QFile::exists(SessionStore::tokenFilePath()));

        // Signing out again has nothing left to change.
        store.signOut();
        QCOMPARE(changed.count(), 1);
    }

    void tokenFileIsOwnerOnlyWhateverWasThere()
    {
        // A loose umask and a world-readable file left behind must not make the token readable by others.
        const QString path = SessionStore::tokenFilePath();
        {
            QFile stale(path);
            QVERIFY(stale.open(QIODevice::WriteOnly));
            stale.write("old token that is longer than the new one\n");
        }
        QVERIFY(QFile::setPermissions(
            path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        const mode_t previousMask = ::umask(0);
        FakeSecretStore secrets;
        Keychain keychain(secrets);
        SessionStore store(keychain);

        store.setAuth(QStringLiteral("t.e.k"), QStringLiteral("device"));
        ::umask(previousMask);

        QCOMPARE(tokenFileContent(), QByteArray("t.e.k"));
        QCOMPARE(tokenFilePermissions(), ownerOnly);
        // No temporary file is left beside it.
        const QStringList leftovers
            = QDir(QFileInfo(path).path())
                  .entryList({ QFileInfo(path).fileName() + QStringLiteral(".*") }, QDir::Files);
        QVERIFY2(leftovers.isEmpty(), qPrintable(leftovers.join(QLatin1Char(' '))));
    }

    void deletedTokenFileIsRecreatedAtStart()
    {
        FakeSecretStore secrets;
        Keychain keychain(secrets);
        {
            SessionStore store(keychain);
            store.setAuth(QStringLiteral("h.p.s"), QStringLiteral("device"));
        }
        QVERIFY(QFile::remove(SessionStore::tokenFilePath()));

        SessionStore next(keychain);

        QCOMPARE(next.token(), QStringLiteral("h.p.s"));
        QCOMPARE(tokenFileContent(), QByteArray("h.p.s"));
        QCOMPARE(tokenFilePermissions(), ownerOnly);
    }

    void callbackWithoutPendingSignInIsIgnored_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("logged");
        QTest::newRow("callback") << "qorv-companion://auth?code=SECRETCODE" << true;
        QTest::newRow("callback with more items") << "qorv-companion://auth/x?state=1&code=SECRETCODE&code=b#f" << true;
        QTest::newRow("empty code") << "qorv-companion://auth?code=" << false;
        QTest::newRow("no code") << "qorv-companion://auth?state=SECRETCODE" << false;
        QTest::newRow("other host") << "qorv-companion://login?code=SECRETCODE" << false;
        QTest::newRow("other scheme") << "https://auth?code=SECRETCODE" << false;
    }

    void callbackWithoutPendingSignInIsIgnored()
    {
        QFETCH(QString, url);
        QFETCH(bool, logged);
        FakeSecretStore secrets;
        Keychain keychain(secrets);
        SessionStore store(keychain);
        QSignalSpy changed(&store, &SessionStore::changed);
        secrets.clearCalls();
        QStringList lines;
        {
            LogCapture log;
            store.handleCallback(QUrl(url));
            lines = log.lines();
        }

        QVERIFY(!store.token());
        QVERIFY(!store.busy());
        QCOMPARE(changed.count(), 0);
        QVERIFY(secrets.calls().isEmpty());
        const QStringList expected = logged
            ? QStringList { QStringLiteral("SessionStore.handleCallback: no sign-in pending") }
            : QStringList {};
        QCOMPARE(lines, expected);
    }
};

PAVONET_TEST_CLASS(TestSessionStore)
#include "TestSessionStore.moc"
