#include "settings/SettingsController.h"

#include "SettingsFixture.h"
#include "TestRegistry.h"
#include "engines/Notifier.h"
#include "settings/AddAccountController.h"
#include "settings/ConnectSheetController.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

namespace TestSettingsControllerFile {
namespace {
using namespace Qt::StringLiterals;

QJsonObject jsonObject(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

const ChannelCard& card(Channel channel)
{
    return ChannelCardModel::card(channel);
}
} // namespace

class TestSettingsController final : public QObject
{
    Q_OBJECT

private slots:
    void opensOnTheAccountSectionWithNoSheet()
    {
        SettingsFixture f;
        QCOMPARE(f.controller.selectedSection(), SettingsSection::Account);
        QVERIFY(!f.controller.showAdd() && !f.controller.connectSheet() && !f.controller.pairing());
        QSignalSpy changed(&f.controller, &SettingsController::selectedSectionChanged);
        f.controller.setSelectedSection(SettingsSection::Account);
        QCOMPARE(changed.size(), 0);
    }

    void credentialSheetsAddTheAccountStoreItsSecretThenStartItsEngine_data()
    {
        QTest::addColumn<ConnectSheetKind>("kind");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("channelRaw");
        QTest::addColumn<QString>("secret"); // a JSON object where it starts with "{"
        QTest::addColumn<QStringList>("environment"); // name=value pairs the engine must get
        using K = ConnectSheetKind;
        QTest::newRow("e-mail") << K::Email << QStringList { u"Me.Work@Example.com"_s, u" app pw "_s }
                                << u"Me.Work@Example.com"_s << u"me-work-example-com"_s << u"EMAIL"_s << u" app pw "_s
                                << QStringList { u"EMAIL_USER=Me.Work@Example.com"_s, u"EMAIL_PASS=app pw"_s };
        QTest::newRow("Telegram") << K::Telegram << QStringList { u"123:abc"_s } << u"Telegram bot"_s
                                  << u"telegram-bot"_s << u"TELEGRAM"_s << u"123:abc"_s
                                  << QStringList { u"TELEGRAM_BOT_TOKEN=123:abc"_s };
        QTest::newRow("Discord") << K::Discord << QStringList { u"MTA.x"_s } << u"Discord bot"_s << u"discord-bot"_s
                                 << u"DISCORD"_s << u"MTA.x"_s << QStringList { u"DISCORD_BOT_TOKEN=MTA.x"_s };
        QTest::newRow("Slack") << K::Slack << QStringList { u"xapp-1"_s, u"xoxb-2"_s } << u"Slack"_s << u"slack"_s
                               << u"SLACK"_s << uR"({"app":"xapp-1","bot":"xoxb-2"})"_s
                               << QStringList { u"SLACK_APP_TOKEN=xapp-1"_s, u"SLACK_BOT_TOKEN=xoxb-2"_s };
        QTest::newRow("Twilio") << K::Twilio << QStringList { u"AC9"_s, u"tok"_s, u"+15550100"_s } << u"SMS +15550100"_s
                                << u"sms-15550100"_s << u"SMS"_s
                                << uR"({"sid":"AC9","auth":"tok","from":"+15550100"})"_s
                                << QStringList { u"TWILIO_SID=AC9"_s, u"TWILIO_AUTH=tok"_s,
                                                 u"TWILIO_FROM=+15550100"_s };
    }

    void credentialSheetsAddTheAccountStoreItsSecretThenStartItsEngine()
    {
        QFETCH(ConnectSheetKind, kind);
        QFETCH(QStringList, values);
        QFETCH(QString, name);
        QFETCH(QString, slug);
        QFETCH(QString, channelRaw);
        QFETCH(QString, secret);
        QFETCH(QStringList, environment);
        SettingsFixture f;
        QVERIFY(f.connectAccount(kind, values).ok());

        QCOMPARE(f.store.accounts().size(), 1);
        const Account account = f.store.accounts().constFirst();
        QCOMPARE(account.name, name);
        QCOMPARE(account.slug, slug);
        QCOMPARE(account.channelRaw, std::optional<QString>(channelRaw));
        QCOMPARE(account.email.has_value(), kind == ConnectSheetKind::Email);
        const std::optional<FakeSecretStore::Item> item = f.fakeSecrets.item(Keychain::service, slug);
        QVERIFY(item);
        if (secret.startsWith(u'{')) {
            QCOMPARE(jsonObject(item->secret), jsonObject(secret));
            QVERIFY(!item->secret.contains(u' ')); // compact
        } else {
            QCOMPARE(item->secret, secret);
        }

        // The engine was started after the secret was stored: it got it in its environment, never as an argument.
        QTRY_COMPARE(f.fake.launches().size(), qsizetype(1));
        const QJsonObject env = f.lastLaunchEnvironment();
        for (const QString& pair : environment) {
            const qsizetype eq = pair.indexOf(u'=');
            QCOMPARE(env.value(pair.left(eq)).toString(), pair.mid(eq + 1));
            QVERIFY(!f.allArguments().join(u'\n').contains(pair.mid(eq + 1)));
        }
    }

    void aSecondBotGetsItsOwnSlugAndSecret()
    {
        SettingsFixture f;
        QVERIFY(f.connectAccount(ConnectSheetKind::Telegram, { u"first"_s }).ok());
        QVERIFY(f.connectAccount(ConnectSheetKind::Telegram, { u"second"_s }).ok());
        QCOMPARE(f.store.accounts().at(1).slug, u"telegram-bot-2"_s);
        QCOMPARE(f.fakeSecrets.item(Keychain::service, u"telegram-bot"_s)->secret, u"first"_s);
        QCOMPARE(f.fakeSecrets.item(Keychain::service, u"telegram-bot-2"_s)->secret, u"second"_s);
    }

    // The keyring answers from its worker: the sheet is busy until then, and a failure leaves it open with the
    // typed values and nothing added.
    void aSecretThatCannotBeStoredKeepsTheSheetOpenAndAddsNothing()
    {
        SettingsFixture f;
        f.fakeSecrets.setFailing(true);
        f.fakeSecrets.setAnswerLater(true);
        ConnectSheetController sheet(
            ConnectSheetKind::Slack, [&f](const QStringList& values, ConnectSheetController::Finished finished) {
                f.controller.connectAccount(ConnectSheetKind::Slack, values, std::move(finished));
            });
        QSignalSpy dismissed(&sheet, &ConnectSheetController::dismissRequested);
        sheet.setValue(0, u"xapp-1"_s);
        sheet.setValue(1, u"xoxb-2"_s);
        QVERIFY(sheet.connectAccount());
        QVERIFY(sheet.busy());
        QVERIFY(!sheet.canConnect());
        QVERIFY(!sheet.connectAccount()); // a second press while busy hands nothing on
        QTRY_VERIFY(!sheet.busy());

        QCOMPARE(dismissed.size(), 0);
        QVERIFY(sheet.errorText().startsWith(u"Saving the Slack tokens failed"_s));
        QCOMPARE(sheet.value(0), u"xapp-1"_s);
        QCOMPARE(sheet.value(1), u"xoxb-2"_s);
        QVERIFY(f.store.accounts().isEmpty());
        QCOMPARE(f.engine.runtimeStates().size(), 0);
        const auto stores
            = std::count_if(f.fakeSecrets.calls().cbegin(), f.fakeSecrets.calls().cend(),
                            [](const auto& call) { return call.operation == FakeSecretStore::Operation::Store; });
        QCOMPARE(stores, 1);

        // Once the secret service works again the same sheet connects.
        f.fakeSecrets.setFailing(false);
        QVERIFY(sheet.connectAccount());
        QTRY_COMPARE(dismissed.size(), 1);
        QVERIFY(sheet.errorText().isEmpty());
        QCOMPARE(f.store.accounts().constFirst().slug, u"slack"_s);
        QTRY_COMPARE(f.fake.launches().size(), qsizetype(1));
    }

    void addingWhatsAppStartsTheEngineAndOpensPairingForTheNewAccount()
    {
        SettingsFixture f;
        f.controller.addAccount()->setName(u"left over"_s);
        f.controller.runCardAction(card(Channel::WhatsApp));
        QVERIFY(f.controller.showAdd());
        QCOMPARE(f.controller.addAccount()->name(), QString());

        f.controller.addAccount()->setName(u"  Remy Phone "_s);
        const std::optional<Account> added = f.controller.addAccount()->add();
        QVERIFY(added);
        QCOMPARE(added->name, u"  Remy Phone "_s);
        QCOMPARE(f.controller.addAccount()->name(), QString());
        QVERIFY(!f.controller.showAdd());
        QCOMPARE(f.controller.pairing(), added);
        QCOMPARE(f.engine.runtime(added->id).status, WAStatus::Starting);
        QTRY_COMPARE(f.fake.launches().size(), qsizetype(1));
        QCOMPARE(f.lastLaunchEnvironment().value(u"WHATSAPP_ACCOUNT_NAME"_s).toString(), u"remy-phone"_s);
        QCOMPARE(f.fakeSecrets.itemCount(), 0);
    }

    void directConnectAddsAndStartsWithoutSheetOrSecret()
    {
        SettingsFixture f;
        f.controller.runCardAction(card(Channel::LinkedIn));
        f.controller.runCardAction(card(Channel::LinkedIn));
        f.controller.runCardAction(card(Channel::IMessage));
        QStringList slugs;
        for (const Account& a : f.store.accounts())
            slugs << a.slug;
        QCOMPARE(slugs, QStringList({ u"linkedin"_s, u"linkedin-2"_s, u"imessage"_s }));
        QTRY_COMPARE(f.fake.launches().size(), qsizetype(3));
        QVERIFY(!f.controller.showAdd() && !f.controller.connectSheet() && !f.controller.pairing());
        QCOMPARE(f.fakeSecrets.calls().size(), 0);
    }

    void cardButtonsRaiseTheirSheets_data()
    {
        QTest::addColumn<Channel>("channel");
        QTest::addColumn<ConnectSheetKind>("sheet");
        QTest::newRow("e-mail") << Channel::Email << ConnectSheetKind::Email;
        QTest::newRow("Telegram") << Channel::Telegram << ConnectSheetKind::Telegram;
        QTest::newRow("Discord") << Channel::Discord << ConnectSheetKind::Discord;
        QTest::newRow("Slack") << Channel::Slack << ConnectSheetKind::Slack;
        QTest::newRow("SMS") << Channel::Sms << ConnectSheetKind::Twilio;
    }

    void cardButtonsRaiseTheirSheets()
    {
        QFETCH(Channel, channel);
        QFETCH(ConnectSheetKind, sheet);
        SettingsFixture f;
        f.controller.runCardAction(card(channel));
        QCOMPARE(f.controller.connectSheet(), std::optional<ConnectSheetKind>(sheet));
        QVERIFY(f.store.accounts().isEmpty());
        f.controller.dismissConnectSheet();
        QVERIFY(!f.controller.connectSheet());
    }

    void pauseAndResumeSaveTheFlagAndDriveTheEngine()
    {
        SettingsFixture f;
        const Account wa = f.store.add(u"Phone"_s, Channel::WhatsApp);
        f.engine.start(wa);
        QTRY_COMPARE(f.fake.launches().size(), qsizetype(1));

        f.controller.runAccountAction(wa, AccountAction::Pause);
        QCOMPARE(f.engine.runtime(wa.id).status, WAStatus::Stopped);
        QCOMPARE(f.store.accounts().constFirst().paused, std::optional<bool>(true));
        QCOMPARE(AccountStore(f.store.filePath()).accounts().constFirst().paused, std::optional<bool>(true));

        const Account paused = f.store.accounts().constFirst();
        f.controller.runAccountAction(paused, AccountAction::RePair);
        QCOMPARE(f.controller.pairing(), std::optional<Account>(paused));
        QCOMPARE(f.engine.runtime(wa.id).status, WAStatus::Starting);
        QCOMPARE(f.store.accounts().constFirst().paused, std::optional<bool>(true));

        f.controller.runAccountAction(paused, AccountAction::Stop);
        f.controller.runAccountAction(paused, AccountAction::Resume);
        QCOMPARE(f.store.accounts().constFirst().paused, std::optional<bool>(false));
        QCOMPARE(f.engine.runtime(wa.id).status, WAStatus::Starting);
    }

    void syncNowWritesTheSyncCommandToTheRunningEngine()
    {
        SettingsFixture f;
        const Account linkedin = f.store.add(u"LinkedIn"_s, Channel::LinkedIn);
        f.controller.runAccountAction(linkedin, AccountAction::ConnectLogIn);
        QTRY_VERIFY(f.engine.isRunning(linkedin));
        f.controller.runAccountAction(linkedin, AccountAction::SyncNow);
        const QList<QJsonObject> sync { QJsonObject { { u"cmd"_s, u"sync"_s } } };
        QTRY_COMPARE(f.fake.commands(), sync);
    }

    void removeOfATokenAccountDeletesItsSecret()
    {
        SettingsFixture f;
        QVERIFY(f.connectAccount(ConnectSheetKind::Slack, { u"xapp-1"_s, u"xoxb-2"_s }).ok());
        QVERIFY(f.connectAccount(ConnectSheetKind::Telegram, { u"t"_s }).ok());
        const Account slack = f.store.accounts().constFirst();
        QTRY_VERIFY(f.engine.isRunning(slack));

        f.controller.runAccountAction(slack, AccountAction::Remove);
        QVERIFY(!f.engine.isRunning(slack));
        QVERIFY(!f.fakeSecrets.item(Keychain::service, u"slack"_s));
        QVERIFY(f.fakeSecrets.item(Keychain::service, u"telegram-bot"_s));
        QCOMPARE(f.store.accounts().size(), 1);
    }

    void removeOfASessionAccountDeletesItsSessionFolderAndNothingElse_data()
    {
        QTest::addColumn<Channel>("channel");
        QTest::addColumn<QString>("root");
        QTest::newRow("WhatsApp") << Channel::WhatsApp << u".whatsapp-baileys"_s;
        QTest::newRow("LinkedIn") << Channel::LinkedIn << u".pavonet-linkedin"_s;
        QTest::newRow("Instagram") << Channel::Instagram << u".pavonet-instagram"_s;
    }

    void removeOfASessionAccountDeletesItsSessionFolderAndNothingElse()
    {
        QFETCH(Channel, channel);
        QFETCH(QString, root);
        SettingsFixture f;
        const Account removed = f.store.add(u"Alpha"_s, channel);
        const Account kept = f.store.add(u"Alpha"_s, channel); // alpha-2: shares the prefix
        QDir home(f.fake.homeDir());
        const QStringList folders { root + u"/alpha"_s, root + u"/alpha-2"_s, u".whatsapp-baileys/beta"_s,
                                    u".pavonet-messenger/alpha"_s };
        for (const QString& folder : folders) {
            QVERIFY(home.mkpath(folder + u"/creds"_s));
            QFile file(home.filePath(folder + u"/creds/state.json"_s));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        f.fakeSecrets.seed(Keychain::service, u"alpha"_s, u"unrelated"_s);

        f.controller.runAccountAction(removed, AccountAction::Remove);

        QVERIFY(!home.exists(root + u"/alpha"_s));
        for (const QString& folder : folders.mid(1))
            QVERIFY2(home.exists(folder + u"/creds/state.json"_s), qPrintable(folder));
        QVERIFY(home.exists(root));
        QVERIFY(f.fakeSecrets.item(Keychain::service, u"alpha"_s));
        QCOMPARE(f.store.accounts(), QList<Account> { kept });

        // A later account under the same name starts without the removed one's session.
        const Account again = f.store.add(u"Alpha"_s, channel);
        QCOMPARE(again.slug, u"alpha"_s);
        QVERIFY(!home.exists(root + u"/alpha"_s));
    }

    void queuedPullIsClearedByAnyFinishedSyncRow_data()
    {
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("no rows") << QStringList {} << false;
        QTest::newRow("running only") << QStringList { u"running"_s } << false;
        QTest::newRow("ok of another source") << QStringList { u"running"_s, u"ok"_s } << true;
        QTest::newRow("waiting for web") << QStringList { u"waiting_for_web"_s } << true;
        QTest::newRow("error") << QStringList { u"error"_s } << true;
        QTest::newRow("case matters") << QStringList { u"OK"_s } << false;
    }

    void queuedPullIsClearedByAnyFinishedSyncRow()
    {
        QFETCH(QStringList, statuses);
        QFETCH(bool, cleared);
        SettingsFixture f;
        for (int i = 0; i < int(statuses.size()); ++i)
            QVERIFY(f.database.engineExec(
                u"INSERT INTO sync_health(source, status, updated_at) VALUES ('s%1', '%2', 1)"_s.arg(i).arg(
                    statuses.at(i))));
        f.controller.setQueuedPullSyncId(u"sync:abc"_s);
        QSignalSpy loaded(&f.controller, &SettingsController::refreshed);
        f.controller.refreshSyncHealth();
        QVERIFY(loaded.wait(TestWait::timeoutMs));
        QCOMPARE(f.controller.syncHealthRows().size(), statuses.size());
        QCOMPARE(f.controller.queuedPullSyncId().has_value(), !cleared);
    }

    void aRefreshThatFindsNothingNewAnnouncesNoChange()
    {
        SettingsFixture f;
        QVERIFY(f.database.engineExec(u"INSERT INTO sync_health(source, status, updated_at) VALUES ('a', 'ok', 1)"_s));
        QSignalSpy refreshed(&f.controller, &SettingsController::refreshed);
        QSignalSpy changed(&f.controller, &SettingsController::syncHealthChanged);
        f.controller.refreshSyncHealth();
        QVERIFY(refreshed.wait(TestWait::timeoutMs));
        QCOMPARE(changed.size(), 1);
        f.controller.refreshSyncHealth();
        QVERIFY(refreshed.wait(TestWait::timeoutMs));
        QCOMPARE(changed.size(), 1);
        QVERIFY(f.database.engineExec(u"UPDATE sync_health SET status = 'error'"_s));
        f.controller.refreshSyncHealth();
        QVERIFY(refreshed.wait(TestWait::timeoutMs));
        QCOMPARE(changed.size(), 2);
    }

    void appearanceEmptiesTheChatSearchAndTicksKeepIt()
    {
        SettingsFixture f;
        int speechRefreshes = 0;
        f.controller.setSpeechReadinessRefresh([&] {
            QCOMPARE(f.controller.approvalControlChatSearch(), u"ops"_s); // before the refresh operations
            ++speechRefreshes;
        });
        f.controller.setApprovalControlChatSearch(u"ops"_s);
        QSignalSpy refreshes(&f.controller, &SettingsController::refreshed);
        f.controller.appeared();
        QCOMPARE(speechRefreshes, 1);
        QVERIFY(f.controller.ticking());
        QCOMPARE(f.controller.approvalControlChatSearch(), QString());
        QTRY_COMPARE(refreshes.size(), 2); // the appearance's two reads

        f.controller.setApprovalControlChatSearch(u"ops"_s);
        QVERIFY(refreshes.wait(SettingsController::tickIntervalMs + TestWait::timeoutMs)); // the first tick's reads
        QTRY_COMPARE(refreshes.size(), 4);
        QCOMPARE(f.controller.approvalControlChatSearch(), u"ops"_s);
        QCOMPARE(speechRefreshes, 1); // not on ticks
        f.controller.disappeared();
        QVERIFY(!f.controller.ticking());
    }

    void approvalsLoadDraftsEvenWithoutTheDecisionTable()
    {
        SettingsFixture f;
        QVERIFY(f.database.engineExec(u"DROP TABLE IF EXISTS work_decision"_s));
        QVERIFY(f.database.engineExec(
            u"INSERT INTO outbound_draft(id, workspace_id, conversation_id, channel, account_id, external_id, body, "
            "status, source, created_at, updated_at) VALUES ('d1', 'local', 'c1', 'WHATSAPP', 'a', 'x', 'hi', "
            "'pending', 'test', 1, 1)"_s));
        f.approvals.attach(&f.dispatcher, nullptr);
        QSignalSpy loaded(&f.controller, &SettingsController::approvalsChanged);
        f.controller.refreshApprovals();
        QVERIFY(!loaded.isEmpty());
        QVERIFY(f.approvals.decisions().isEmpty());
        QCOMPARE(f.dispatcher.pendingDrafts().size(), 1);
    }

    void notificationSwitchIsOnUntilTurnedOff()
    {
        QSettings().remove(Notifier::notifyOnNewMessageKey);
        SettingsFixture f;
        QVERIFY(f.controller.notifyOnNewMessage());
        f.controller.setNotifyOnNewMessage(false);
        QCOMPARE(QSettings().value(Notifier::notifyOnNewMessageKey).toBool(), false);
        QVERIFY(QSettings().contains(Notifier::notifyOnNewMessageKey));
        QVERIFY(!Notifier::enabled());
        QSettings().remove(Notifier::notifyOnNewMessageKey);
    }
};

PAVONET_TEST_CLASS(TestSettingsController)
} // namespace TestSettingsControllerFile
#include "TestSettingsController.moc"
