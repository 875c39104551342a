#include "web/WebSync.h"

#include "SignedOutWorkspace.h"
#include "TestRegistry.h"
#include "db/LocalDB.h"
#include "doubles/FakeSecretStore.h"
#include "doubles/TempDatabase.h"
#include "doubles/WorkspaceServer.h"
#include "engines/Keychain.h"
#include "web/SessionStore.h"
#include "web/WebApi.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;

const QString bootstrapPath = QStringLiteral("/api/auth/companion/bootstrap");

QJsonObject integration(const QString& id, const QString& type, const QJsonValue& name, const QString& status)
{
    return {
        { "id", id }, { "type", type }, { "provider", type.toLower() }, { "displayName", name }, { "status", status }
    };
}

QJsonObject workspace(const QString& id, const QJsonValue& isDefault = QJsonValue::Undefined,
                      const QJsonArray& integrations = {})
{
    QJsonObject node { { "id", id }, { "name", id.toUpper() }, { "integrations", integrations } };
    if (!isDefault.isUndefined())
        node.insert("isDefault", isDefault);
    return node;
}

QJsonObject organisation(const QString& id, const QJsonArray& workspaces, const QJsonArray& integrations = {})
{
    return { { "id", id },
             { "name", id + " name" },
             { "slug", id },
             { "workspaces", workspaces },
             { "integrations", integrations } };
}

QJsonObject directory(const QJsonArray& organisations, const QJsonValue& active = QJsonValue::Undefined)
{
    QJsonObject document { { "organizations", organisations } };
    if (!active.isUndefined())
        document.insert("activeOrganizationId", active);
    return document;
}

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QStringList idsOf(const QList<WorkspaceRow>& rows)
{
    QStringList ids;
    for (const WorkspaceRow& row : rows)
        ids << row.workspaceId;
    return ids;
}
} // namespace

class TestWebSync : public QObject
{
    Q_OBJECT

    std::unique_ptr<WorkspaceServer> m_server;

private slots:
    // One server for the class; each test starts signed out, with no scripted answers and the server as the base.
    void initTestCase()
    {
        m_server = SignedOutWorkspace::start();
        QVERIFY(m_server);
    }
    void init()
    {
        QSettings().clear();
        QFile::remove(SessionStore::tokenFilePath());
        m_server->reset();
        m_server->useAsBase();
    }
    void cleanupTestCase() { m_server.reset(); }

    void decodesEitherShapeStrictly_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("readable");

        const QJsonObject empty = directory({});
        const QJsonObject oneWorkspace = directory({ organisation("o", { workspace("w") }) });
        QTest::newRow("envelope, no organisations") << compact({ { "data", empty } }) << true;
        QTest::newRow("bare, no organisations") << compact(empty) << true;
        QTest::newRow("bare beside a data string")
            << compact({ { "data", "x" }, { "organizations", QJsonArray() } }) << true;
        QTest::newRow("envelope without organisations") << compact({ { "data", QJsonObject() } }) << false;
        QJsonObject noIntegrations = organisation("o", {});
        noIntegrations.remove("integrations");
        QTest::newRow("organisation without integrations") << compact(directory({ noIntegrations })) << false;
        QJsonObject badSlug = workspace("w");
        badSlug.insert("slug", 5);
        QTest::newRow("slug a number") << compact(directory({ organisation("o", { badSlug }) })) << false;
        QTest::newRow("isDefault a number")
            << compact(directory({ organisation("o", { workspace("w", 1) }) })) << false;
        QJsonObject noStatus = integration("i", "EMAIL", "x", "c");
        noStatus.remove("status");
        QTest::newRow("integration without status")
            << compact(directory({ organisation("o", {}, { noStatus }) })) << false;
        QTest::newRow("null display name")
            << compact(directory({ organisation("o", {}, { integration("i", "EMAIL", QJsonValue::Null, "c") }) }))
            << true;
        QTest::newRow("organisation name null")
            << compact(directory({ QJsonObject { { "id", "o" },
                                                 { "name", QJsonValue::Null },
                                                 { "workspaces", QJsonArray() },
                                                 { "integrations", QJsonArray() } } }))
            << false;
        QTest::newRow("active organisation a number") << compact(directory({}, 3)) << false;
        QTest::newRow("workspace not an object")
            << compact(directory({ organisation("o", { QJsonValue("w") }) })) << false;
        QTest::newRow("full") << compact({ { "data", oneWorkspace } }) << true;
        QTest::newRow("not JSON") << QByteArray("<html>") << false;
    }

    void decodesEitherShapeStrictly()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, readable);
        QCOMPARE(WebSync::decodeDirectory(body).has_value(), readable);
    }

    void readsRowsMergesAndSortsIntegrations()
    {
        QJsonObject slugless
            = workspace("w2", QJsonValue::Null, { integration("dup", "EMAIL", "from workspace", "X") });
        const QJsonObject document = directory({
            organisation("o1", { workspace("w1", true, { integration("dup", "EMAIL", "w", "X") }), slugless },
                         { integration("dup", "EMAIL", "from organisation", "CONNECTED"),
                           integration("twice", "SLACK", "first", "x") }),
            organisation("o2", { workspace("w3", false) },
                         { integration("twice", "SLACK", "second", "x"), integration("b", "EMAIL", "b", "connected"),
                           integration("a", "EMAIL", QJsonValue::Null, "Connected"),
                           integration("c", "DISCORD", "c", "pending"),
                           integration("d", "CALENDAR", "d", "Connected") }),
        });

        const std::optional<WebSync::Directory> read = WebSync::decodeDirectory(compact({ { "data", document } }));

        QVERIFY(read);
        QCOMPARE(idsOf(read->workspaces), (QStringList { "w1", "w2", "w3" }));
        const WorkspaceRow& second = read->workspaces.at(1);
        QCOMPARE(second.workspaceSlug, QString());
        QVERIFY(!second.isDefault);
        QCOMPARE(second.orgId, QStringLiteral("o1"));
        QCOMPARE(second.orgName, QStringLiteral("o1 name"));
        QCOMPARE(second.orgSlug, QStringLiteral("o1"));
        QVERIFY(read->workspaces.at(0).isDefault);
        QStringList order;
        for (const WebSync::WebIntegration& entry : read->integrations)
            order << entry.id + QLatin1Char('=') + entry.displayName.value_or("-");
        // Connected in any letter case first; then type; then name with a missing name first.
        QCOMPARE(order, (QStringList { "d=d", "a=-", "b=b", "dup=from organisation", "c=c", "twice=second" }));
    }

    void refreshNeedsSession()
    {
        WebSync sync;
        QSignalSpy changed(&sync, &WebSync::changed);
        sync.refresh();
        QCOMPARE(sync.lastError(), QStringLiteral("Sign in first"));
        QVERIFY(!sync.syncing());
        QCOMPARE(changed.count(), 1);
    }

    void refreshStoresDirectoryAndChoosesWorkspace_data()
    {
        QTest::addColumn<QJsonValue>("active");
        QTest::addColumn<QString>("selected");
        const QJsonArray organisations { organisation("o1", { workspace("a1"), workspace("a2", true) }),
                                         organisation("o2", { workspace("b1"), workspace("b2") }) };
        QTest::newRow("default workspace of the active organisation") << QJsonValue("o1") << "a2";
        QTest::newRow("first workspace of an organisation without default") << QJsonValue("o2") << "b1";
        QTest::newRow("unknown organisation: first default row") << QJsonValue("o9") << "a2";
        QTest::newRow("no preference") << QJsonValue(QJsonValue::Undefined) << "a2";
    }

    void refreshStoresDirectoryAndChoosesWorkspace()
    {
        QFETCH(QJsonValue, active);
        QFETCH(QString, selected);
        WorkspaceServer& server = *m_server;
        const QJsonArray organisations { organisation("o1", { workspace("a1"), workspace("a2", true) }),
                                         organisation("o2", { workspace("b1"), workspace("b2") }) };
        server.script("GET", bootstrapPath, 200,
                      { { "json", QJsonObject { { "data", directory(organisations, active) } } } });
        Fixture f;
        f.session.setWebRejected(true);

        f.sync.refresh();
        QVERIFY(f.sync.syncing());
        QCOMPARE(f.sync.lastError(), std::nullopt);
        QTRY_VERIFY(!f.sync.syncing());

        QCOMPARE(f.sync.lastError(), std::nullopt);
        QCOMPARE(idsOf(f.sync.workspaces()), (QStringList { "a1", "a2", "b1", "b2" }));
        QCOMPARE(f.sync.selectedWorkspaceId(), selected);
        QCOMPARE(f.database.db().activeWorkspaceId(false), selected);
        QCOMPARE(f.database.db().fetchWorkspaceRows().size(), 4);
        QVERIFY(f.sync.lastSyncedAt().has_value());
        QVERIFY(!f.session.webRejected());
        const auto requests = server.requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].method, QStringLiteral("GET"));
        QCOMPARE(requests[0].headers.value("authorization"), QStringLiteral("Bearer ") + *f.session.token());
        QCOMPARE(requests[0].headers.value("accept"), QStringLiteral("application/json"));
    }

    void currentWorkspaceStaysWhenListed()
    {
        WorkspaceServer& server = *m_server;
        Fixture f;
        QCOMPARE(f.database.db().selectWorkspace("b2", QStringLiteral("o2")), QStringLiteral("b2"));
        server.script(
            "GET", bootstrapPath, 200,
            { { "json",
                directory({ organisation("o1", { workspace("a1", true) }), organisation("o2", { workspace("b2") }) },
                          "o1") } });

        f.sync.refresh();
        QTRY_VERIFY(!f.sync.syncing());

        QCOMPARE(f.sync.selectedWorkspaceId(), QStringLiteral("b2"));
    }

    void failuresKeepLastGoodDirectory_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("rejected");

        const QString prefix = QStringLiteral("HTTP %1 on /api/auth/companion/bootstrap \u2014 ");
        QTest::newRow("401") << 401 << QJsonObject { { "body", "token expired" } }
                             << prefix.arg(401) + QStringLiteral("token expired") << true;
        QTest::newRow("403") << 403 << QJsonObject { { "body", "" } } << prefix.arg(403) << false;
        QTest::newRow("500 mentioning 401") << 500 << QJsonObject { { "body", "upstream said HTTP 401 " } }
                                            << prefix.arg(500) + QStringLiteral("upstream said HTTP 401 ") << false;
        QTest::newRow("error body not UTF-8")
            << 502 << QJsonObject { { "bodyHex", "ff00fe" } } << prefix.arg(502) << false;
        const QString longShape = QStringLiteral("{\"data\":{\"orgs\":[]},\"pad\":\"%1\"}").arg(QString(300, 'p'));
        QTest::newRow("unreadable shape")
            << 200 << QJsonObject { { "body", longShape } }
            << QStringLiteral("Unexpected response shape: ") + longShape.left(160) << false;
    }

    void failuresKeepLastGoodDirectory()
    {
        QFETCH(int, status);
        QFETCH(QJsonObject, answer);
        QFETCH(QString, error);
        QFETCH(bool, rejected);
        WorkspaceServer& server = *m_server;
        server.script("GET", bootstrapPath, 200,
                      { { "json", directory({ organisation("o1", { workspace("a1", true) }) }) } });
        server.script("GET", bootstrapPath, status, answer);
        Fixture f;
        f.sync.refresh();
        QTRY_VERIFY(!f.sync.syncing());
        const auto syncedAt = f.sync.lastSyncedAt();

        f.sync.refresh();
        QTRY_VERIFY(!f.sync.syncing());

        QCOMPARE(f.sync.lastError(), error);
        QCOMPARE(f.session.webRejected(), rejected);
        QCOMPARE(idsOf(f.sync.workspaces()), QStringList { "a1" });
        QCOMPARE(f.sync.selectedWorkspaceId(), QStringLiteral("a1"));
        QCOMPARE(f.sync.lastSyncedAt(), syncedAt);

        // The next good answer clears the error and the rejection.
        f.sync.refresh();
        QTRY_VERIFY(!f.sync.syncing());
        QCOMPARE(f.sync.lastError(), std::nullopt);
        QVERIFY(!f.session.webRejected());
    }

    void tokenNeverFollowsRedirectToAnotherOrigin()
    {
        WorkspaceServer& server = *m_server;
        WorkspaceServer elsewhere;
        QVERIFY(elsewhere.start());
        const QString otherOrigin = QString(elsewhere.baseUrl()).replace("127.0.0.1", "localhost");
        server.script("GET", bootstrapPath, 302,
                      { { "headers", QJsonObject { { "Location", otherOrigin + bootstrapPath } } } });
        server.script("GET", bootstrapPath, 307, { { "headers", QJsonObject { { "Location", "/moved" } } } });
        server.script("GET", "/moved", 200, { { "json", directory({ organisation("o", { workspace("w") }) }) } });
        Fixture f;

        f.sync.refresh();
        QTRY_VERIFY(!f.sync.syncing());
        QCOMPARE(f.sync.lastError(), QStringLiteral("HTTP 302 on /api/auth/companion/bootstrap \u2014 "));
        QVERIFY(elsewhere.requests().isEmpty());

        // Within the same origin the redirect is followed, the token with it.
        f.sync.refresh();
        QTRY_VERIFY(!f.sync.syncing());
        QCOMPARE(f.sync.lastError(), std::nullopt);
        QCOMPARE(server.requests("/moved").first().headers.value("authorization"),
                 QStringLiteral("Bearer ") + *f.session.token());
    }

    void bootstrapPathAndBaseAreUsedAsText()
    {
        WorkspaceServer& server = *m_server;
        server.useAsBase(QStringLiteral("/prefix"));
        QSettings().setValue(WebSync::bootstrapPathKey, QStringLiteral("/custom/boot?scope=all"));
        server.script("GET", "/prefix/custom/boot", 200, { { "json", directory({}) } });
        Fixture f;

        f.sync.refresh();
        QTRY_VERIFY(!f.sync.syncing());
        QCOMPARE(f.sync.lastError(), std::nullopt);
        QCOMPARE(server.requests().first().target, QStringLiteral("/prefix/custom/boot?scope=all"));

        QSettings().setValue(WebApi::baseUrlKey, QStringLiteral("mailto:x"));
        f.sync.refresh();
        QCOMPARE(f.sync.lastError(), QStringLiteral("Bad URL /custom/boot?scope=all"));
        QVERIFY(!f.sync.syncing());
    }

    void overlappingRefreshesEachSendAndFinish()
    {
        WorkspaceServer& server = *m_server;
        server.script(
            "GET", bootstrapPath, 200,
            { { "json", directory({ organisation("o1", { workspace("slow", true) }) }) }, { "delayMs", 400 } });
        server.script("GET", bootstrapPath, 200,
                      { { "json", directory({ organisation("o1", { workspace("fast", true) }) }) } });
        Fixture f;

        f.sync.refresh();
        f.sync.refresh();
        QTRY_COMPARE(idsOf(f.sync.workspaces()), QStringList { "fast" });
        QVERIFY(!f.sync.syncing());
        QTRY_COMPARE(idsOf(f.sync.workspaces()), QStringList { "slow" });
        QCOMPARE(server.requests().size(), 2);
    }

    void directoryWaitsForTheFileOnAWorkerWhileTheGuiGoesOn()
    {
        QJsonArray workspaces;
        for (int i = 0; i < 2000; ++i)
            workspaces << workspace(u"w%1"_s.arg(i), i == 0);
        m_server->script("GET", bootstrapPath, 200,
                         { { "json", directory({ organisation("o1", workspaces) }, "o1") } });
        Fixture f;
        // Another writer holds the file, as an engine's burst does: the directory waits for it off the GUI thread.
        LocalDB other(f.database.path(), LocalDB::Schema::Skip);
        QVERIFY(other.exec(u"BEGIN IMMEDIATE;"_s));

        f.sync.refresh();
        QTRY_COMPARE(m_server->requests().size(), 1);
        // Time for the answer to arrive and be handed over; a GUI thread that stored it itself would stand still in
        // the lock's busy wait here and then report the write as failed.
        QTest::qWait(500);
        QVERIFY(f.sync.syncing());
        QVERIFY(other.exec(u"COMMIT;"_s));

        QTRY_VERIFY(!f.sync.syncing());
        QCOMPARE(f.sync.lastError(), std::nullopt);
        QCOMPARE(f.database.db().fetchWorkspaceRows().size(), 2000);
        QCOMPARE(f.sync.workspaces().size(), 2000);
        QCOMPARE(f.sync.selectedWorkspaceId(), u"w0"_s);
        QCOMPARE(f.database.db().activeWorkspaceId(false), u"w0"_s);
    }

    void timeOutIsReportedAsSuch()
    {
        m_server->script("GET", bootstrapPath, 200, { { "json", directory({}) }, { "delayMs", 1500 } });
        Fixture f;
        f.sync.api().setTimeoutMs(200);

        f.sync.refresh();
        QTRY_VERIFY(!f.sync.syncing());
        QCOMPARE(f.sync.lastError(), WebApi::timedOutText);
    }

    void emptyDirectoryKeepsDatabaseChoice()
    {
        WorkspaceServer& server = *m_server;
        server.script("GET", bootstrapPath, 200, { { "json", QJsonObject { { "data", directory({}) } } } });
        Fixture f;
        const QString before = f.database.db().activeWorkspaceId(true);

        f.sync.refresh();
        QTRY_VERIFY(!f.sync.syncing());

        QVERIFY(f.sync.workspaces().isEmpty());
        QVERIFY(f.sync.integrations().isEmpty());
        QCOMPARE(f.sync.selectedWorkspaceId(), before);
        QVERIFY(f.sync.lastSyncedAt());
        QCOMPARE(f.sync.lastError(), std::nullopt);
    }

private:
    struct Fixture
    {
        Fixture()
            : keychain(secrets)
            , session(keychain)
        {
            session.setAuth(QStringLiteral("h.e30.s"), QStringLiteral("device"));
            sync.setSession(&session);
            sync.setDb(&database.db());
        }
        FakeSecretStore secrets;
        Keychain keychain;
        SessionStore session;
        TempDatabase database;
        WebSync sync;
    };
};

PAVONET_TEST_CLASS(TestWebSync)
#include "TestWebSync.moc"
