#include "settings/WebCards.h"

#include "SettingsFixture.h"
#include "TestRegistry.h"
#include "doubles/SessionToken.h"
#include "doubles/WorkspaceServer.h"
#include "settings/SettingsCard.h"
#include "settings/SettingsCardHead.h"
#include "settings/SettingsView.h"
#include "web/SessionStore.h"
#include "web/SignedOutWorkspace.h"
#include "web/SyncClient.h"
#include "web/WebSync.h"

#include <QComboBox>
#include <QCompleter>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QtTest>

namespace TestWebCardsFile {
namespace {
using namespace Qt::StringLiterals;

QString tokenFor(const QString& workspace)
{
    return tokenWith({ { "workspaceId", workspace }, { "email", "me@x.test" } });
}

QStringList texts(QWidget* root)
{
    QStringList all;
    for (const QLabel* label : root->findChildren<QLabel*>())
        all << label->text();
    return all;
}

QPushButton* button(QWidget* root, const QString& text)
{
    for (QPushButton* button : root->findChildren<QPushButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// The Settings screen over the web stores, talking to the workspace server double. The server must be up before
// the stores exist, so the fixture is made after it.
struct WebFixture
{
    WebFixture()
    {
        webSync.setSession(&session);
        webSync.setDb(&f.database.db());
        sync.attach(&session, &f.database.db());
        f.controller.setWebServices(&session, &webSync, &sync);
        view.show();
    }

    void open(SettingsSection section)
    {
        f.controller.setSelectedSection(section);
        QCoreApplication::processEvents();
    }

    SettingsFixture f;
    SessionStore session { f.keychain };
    WebSync webSync;
    SyncClient sync;
    SettingsView view { &f.controller };
};
} // namespace

class TestWebCards final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<WorkspaceServer> m_server;

private slots:
    void init()
    {
        m_server = SignedOutWorkspace::start();
        QVERIFY(m_server);
    }

    void cleanup() { m_server.reset(); }

    void accountCardFollowsSignInRejectionErrorsAndSignOut()
    {
        WebFixture w;
        w.open(SettingsSection::Account);
        QTRY_VERIFY(card(w.view, u"Qorv account"_s));
        QCOMPARE(card(w.view, u"Qorv account"_s)->subtitle(), u"Sign in to sync this computer with the web"_s);
        QVERIFY(button(w.view.sectionContent(), u"Sign in with Qorv"_s));
        // The hint names the workspace in use (a loopback one once a test server was pointed at), not the hosted one.
        QVERIFY(texts(w.view.sectionContent())
                    .contains(u"Opens "_s + SettingsCardHead::webHost()
                              + u" in your browser to authorize this device, then returns here."_s));

        // An exchange in flight shows the spinner instead of the button; its refusal shows in red under the row.
        m_server->script(u"POST"_s, u"/api/auth/companion-exchange"_s, 400,
                         { { "json", QJsonObject { { "error", "Unknown or used code" } } }, { "delayMs", 800 } });
        w.session.exchange(u"stale"_s);
        QTRY_VERIFY(w.view.sectionContent()->findChild<QWidget*>(u"busyIndicator"_s));
        QVERIFY(!button(w.view.sectionContent(), u"Sign in with Qorv"_s));
        QTRY_VERIFY(w.session.lastError().has_value());
        QTRY_VERIFY(texts(w.view.sectionContent()).contains(*w.session.lastError()));
        QVERIFY(button(w.view.sectionContent(), u"Sign in with Qorv"_s));

        w.session.setAuth(tokenFor(u"ws_demo_main"_s), u"device"_s);
        QTRY_COMPARE(card(w.view, u"Qorv account"_s)->subtitle(),
                     u"Synced with the web · "_s + SettingsCardHead::webHost());
        QVERIFY(texts(w.view.sectionContent()).contains(w.session.displayLine()));

        // A refused token keeps the session (and its Sign out) but says so in the head.
        w.session.setWebRejected(true);
        QTRY_COMPARE(card(w.view, u"Qorv account"_s)->subtitle(),
                     u"Web rejected this computer's session — sign out and sign in again"_s);
        QPushButton* signOut = button(w.view.sectionContent(), u"Sign out"_s);
        QVERIFY(signOut);
        signOut->click();
        QVERIFY(!w.session.token());
        QVERIFY(!w.session.webRejected());
        QTRY_COMPARE(card(w.view, u"Qorv account"_s)->subtitle(), u"Sign in to sync this computer with the web"_s);
    }

    void workspacesRefreshSwitchAndFilterWebAccounts()
    {
        WebFixture w;
        w.open(SettingsSection::Workspaces);
        QTRY_VERIFY(card(w.view, u"Workspaces"_s));
        QCOMPARE(card(w.view, u"Workspaces"_s)->subtitle(), u"No web workspaces mirrored yet"_s);
        QVERIFY(texts(w.view.sectionContent()).contains(u"Sign in first — workspaces appear after web sync."_s));

        // Refresh while signed out: the directory says why, in red, and nothing else changes.
        button(w.view.sectionContent(), u"Refresh"_s)->click();
        QTRY_VERIFY(texts(w.view.sectionContent()).contains(u"Sign in first"_s));

        w.session.setAuth(tokenFor(u"ws_demo_main"_s), u"device"_s);
        button(w.view.sectionContent(), u"Refresh"_s)->click();
        QTRY_COMPARE(card(w.view, u"Workspaces"_s)->subtitle(), u"2 workspaces from LocalDB"_s);
        QTRY_VERIFY(!w.webSync.syncing());
        QTRY_VERIFY(texts(w.view.sectionContent()).filter(u"Last synced "_s).size() == 1);
        auto* picker = w.view.sectionContent()->findChild<QComboBox*>(u"workspacePicker"_s);
        QVERIFY(picker);
        QCOMPARE(picker->currentData().toString(), u"ws_demo_main"_s);
        // The main workspace's account and the one bound to no workspace, not the sales workspace's.
        QStringList shown = texts(card(w.view, u"Web accounts"_s));
        QVERIFY(shown.contains(u"Demo phone"_s));
        QVERIFY(shown.contains(u"Demo team"_s));
        QVERIFY(!shown.contains(u"sales@pavonet.test"_s));
        QVERIFY(shown.contains(u"Connected"_s));

        const qint64 revision = w.f.engine.inboxRevision();
        picker->activated(picker->findData(u"ws_demo_sales"_s));
        QCOMPARE(w.webSync.selectedWorkspaceId(), u"ws_demo_sales"_s);
        QCOMPARE(w.f.database.db().activeWorkspaceId(false), u"ws_demo_sales"_s);
        QCOMPARE(w.f.engine.inboxRevision(), revision + 1);
        QTRY_VERIFY(texts(card(w.view, u"Web accounts"_s)).contains(u"sales@pavonet.test"_s));
        shown = texts(card(w.view, u"Web accounts"_s));
        QVERIFY(!shown.contains(u"Demo phone"_s));
        QVERIFY(shown.contains(u"Demo team"_s));
        QVERIFY(shown.contains(u"Disconnected"_s));
    }

    // Another program touches the database file just before the user picks another workspace with the keyboard: the
    // choice cannot be stored while the file is checked, so the workspace in use stays, the picker keeps the choice
    // and the card says why; picked again once the check is done, the workspace is switched.
    void aWorkspaceChoiceStaysWhileTheFileIsChecked()
    {
        WebFixture w;
        w.open(SettingsSection::Workspaces);
        QTRY_VERIFY(card(w.view, u"Workspaces"_s));
        w.session.setAuth(tokenFor(u"ws_demo_main"_s), u"device"_s);
        button(w.view.sectionContent(), u"Refresh"_s)->click();
        QTRY_COMPARE(card(w.view, u"Workspaces"_s)->subtitle(), u"2 workspaces from LocalDB"_s);
        QTRY_VERIFY(!w.webSync.syncing());
        auto* picker = w.view.sectionContent()->findChild<QComboBox*>(u"workspacePicker"_s);
        QVERIFY(picker);
        QCOMPARE(picker->currentData().toString(), u"ws_demo_main"_s);
        const QString failure = u"Choosing the workspace failed: "_s + TempDatabase::checkingReason;

        QVERIFY(w.f.database.touchFile());
        QTest::keyClick(picker, Qt::Key_Down);
        QCOMPARE(picker->currentData().toString(), u"ws_demo_sales"_s);
        QCOMPARE(w.webSync.selectedWorkspaceId(), u"ws_demo_main"_s);
        QCOMPARE(w.f.database.db().activeWorkspaceId(false), u"ws_demo_main"_s);
        QCOMPARE(w.webSync.lastError(), std::optional(failure));
        QTRY_VERIFY(texts(card(w.view, u"Workspaces"_s)).contains(failure));

        QTRY_VERIFY(w.f.database.fileChecked());
        QTest::keyClick(picker, Qt::Key_Up);
        QTest::keyClick(picker, Qt::Key_Down);
        QCOMPARE(w.webSync.selectedWorkspaceId(), u"ws_demo_sales"_s);
        QCOMPARE(w.f.database.db().activeWorkspaceId(false), u"ws_demo_sales"_s);
        QCOMPARE(w.webSync.lastError(), std::nullopt);
        QTRY_VERIFY(!texts(card(w.view, u"Workspaces"_s)).contains(failure));
    }

    void longDirectoryShowsBoundedLinesAndASearchablePicker()
    {
        WebFixture w;
        QList<WorkspaceRow> rows;
        for (int i = 0; i < 100000; ++i)
            rows.append({ u"ws-%1"_s.arg(i), u"Team %1"_s.arg(i), "", "org-1", "Acme", "", i == 0 });
        // The picker is not fitted to its longest name: that took the layout of every name at each showing.
        rows.append({ u"ws-long"_s, QString(2000, u'W'), "", "org-1", "Acme", "", false });
        w.webSync.setWorkspaces(rows);
        w.open(SettingsSection::Workspaces);
        QTRY_VERIFY(card(w.view, u"Workspaces"_s));

        QCOMPARE(texts(card(w.view, u"Workspaces"_s)).filter(QRegularExpression(u"^Team \\d+$"_s)).size(), 40);
        auto* picker = w.view.sectionContent()->findChild<QComboBox*>(u"workspacePicker"_s);
        QVERIFY(picker);
        QCOMPARE(picker->count(), 100001);
        QVERIFY(picker->sizeHint().width() < 600);
        QVERIFY(picker->isEditable());
        QCOMPARE(picker->completer()->filterMode(), Qt::MatchContains);
        QCOMPARE(picker->findData(u"ws-77777"_s), 77777);
    }

    void syncToWebRunsTheUploadOnlyWithASession()
    {
        WebFixture w;
        w.open(SettingsSection::Sync);
        QTRY_VERIFY(card(w.view, u"Sync controls"_s));
        QCOMPARE(card(w.view, u"Sync controls"_s)->subtitle(), u"Sign in to enable web sync"_s);
        QVERIFY(!button(w.view.sectionContent(), u"Sync to web"_s)->isEnabled());
        QVERIFY(button(w.view.sectionContent(), u"Sync now"_s)->isEnabled());

        QVERIFY(w.f.database.engineExec(
            u"INSERT INTO unified_conversation(id, workspace_id, channel, account_id, external_id, title, last_ts) "
            "VALUES('c1', 'local', 'WHATSAPP', 'acct', '111@s.whatsapp.net', 'Chat', 1000)"_s));
        QVERIFY(w.f.database.engineExec(u"INSERT INTO unified_message(id, conversation_id, direction, body, ts, "
                                        "provider_msg_id) VALUES('m1', 'c1', 'in', 'hello', 1000, 'p1')"_s));
        w.session.setAuth(tokenFor(u"local"_s), u"device"_s);
        QTRY_COMPARE(card(w.view, u"Sync controls"_s)->subtitle(), u"Not synced yet"_s);
        button(w.view.sectionContent(), u"Sync to web"_s)->click();
        QTRY_COMPARE(card(w.view, u"Sync controls"_s)->subtitle(), u"Synced 1 chat to the web"_s);
        QCOMPARE(m_server->requests(u"/pavonet/api/v1/chats"_s).size(), 1);

        // A refusal of the web side ends in the error line of the head.
        m_server->script(u"POST"_s, u"/pavonet/api/v1/chats"_s, 500,
                         { { "json", QJsonObject { { "error", "down" } } } });
        QVERIFY(w.f.database.engineExec(u"INSERT INTO unified_message(id, conversation_id, direction, body, ts, "
                                        "provider_msg_id) VALUES('m2', 'c1', 'in', 'again', 2000, 'p2')"_s));
        QVERIFY(w.f.database.engineExec(u"UPDATE unified_conversation SET last_ts = 2000"_s));
        button(w.view.sectionContent(), u"Sync to web"_s)->click();
        QTRY_VERIFY(card(w.view, u"Sync controls"_s)->subtitle().startsWith(u"Sync error: "_s));
    }

    void syncNowQueuesAWebPullUntilAPullHasRun()
    {
        WebFixture w;
        w.open(SettingsSection::Sync);
        QTRY_VERIFY(button(w.view.sectionContent(), u"Sync now"_s));
        button(w.view.sectionContent(), u"Sync now"_s)->click();
        QTRY_VERIFY(texts(w.view.sectionContent()).contains(u"Web pull queued."_s));
        QCOMPARE(w.f.engine.mcpPort(), 8765);
        button(w.view.sectionContent(), u"Sync now"_s)->click();
        const auto pulls = w.f.database.db().select(
            u"SELECT id FROM sync_command WHERE kind='web_pull' AND status='pending' AND source='settings'"_s, {},
            [](const Statement& row) { return row.text(0); });
        QCOMPARE(pulls.size(), 2);
        QVERIFY(pulls[0] != pulls[1]);

        // A finished pull of any source ends the notice at the next read; the health card shows its row.
        QVERIFY(w.f.database.engineExec(
            u"INSERT INTO sync_health(source, status, counts_json, updated_at) VALUES ('inbox', 'ok', "
            "'{\"pulled\":3,\"paths\":[\"/a\",\"/b\"]}', 1)"_s));
        w.f.controller.refreshSyncHealth();
        QTRY_VERIFY(!texts(w.view.sectionContent()).contains(u"Web pull queued."_s));
        QTRY_COMPARE(card(w.view, u"sync_health"_s)->subtitle(), u"1 LocalDB row"_s);
        const QStringList health = texts(card(w.view, u"sync_health"_s));
        QVERIFY(health.contains(u"Inbox"_s));
        QVERIFY(health.contains(u"ok · pulled 3"_s));
        QVERIFY(health.contains(u"fallbacks 2: /a · /b"_s));
    }
};

PAVONET_TEST_CLASS(TestWebCards)
} // namespace TestWebCardsFile
#include "TestWebCards.moc"
