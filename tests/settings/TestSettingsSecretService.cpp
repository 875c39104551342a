#include "settings/SettingsController.h"

#include "SettingsFixture.h"
#include "TestRegistry.h"
#include "platform/LibsecretSecretStore.h"

#include <QtTest>

// The add-account road against the real Secret Service (a fresh gnome-keyring on a private session bus, see
// tests/doubles/with-keyring) and the fake engine runtime.
namespace {
using namespace Qt::StringLiterals;
} // namespace

class TestSettingsSecretService final : public QObject
{
    Q_OBJECT

private slots:
    void secretGoesToTheKeyringAndToTheEngineOnlyThroughItsEnvironment()
    {
        LibsecretSecretStore keyring;
        SettingsFixture f(&keyring);
        const QString token = u"8123456:AAH-secret-token"_s;
        QVERIFY(f.connectAccount(ConnectSheetKind::Telegram, { token }).ok());

        QCOMPARE(keyring.lookup(Keychain::service, u"telegram-bot"_s), std::optional<QString>(token));
        QTRY_COMPARE(f.fake.launches().size(), qsizetype(1));
        QCOMPARE(f.lastLaunchEnvironment().value(u"TELEGRAM_BOT_TOKEN"_s).toString(), token);
        for (const QString& argument : f.allArguments())
            QVERIFY2(!argument.contains(u"secret-token"_s), qPrintable(argument));

        f.controller.runAccountAction(f.store.accounts().constFirst(), AccountAction::Remove);
        // The keyring is answered on a worker, so the removal lands a moment later.
        QTRY_COMPARE(keyring.lookup(Keychain::service, u"telegram-bot"_s), std::nullopt);
        QVERIFY(f.store.accounts().isEmpty());
    }

    void slackTokensAreStoredAsOneCompactObject()
    {
        LibsecretSecretStore keyring;
        SettingsFixture f(&keyring);
        QVERIFY(f.connectAccount(ConnectSheetKind::Slack, { u"xapp-1-A"_s, u"xoxb-2-B"_s }).ok());
        const std::optional<QString> stored = keyring.lookup(Keychain::service, u"slack"_s);
        QVERIFY(stored);
        const QJsonObject object = QJsonDocument::fromJson(stored->toUtf8()).object();
        QCOMPARE(object, QJsonObject({ { u"app"_s, u"xapp-1-A"_s }, { u"bot"_s, u"xoxb-2-B"_s } }));
        QTRY_COMPARE(f.fake.launches().size(), qsizetype(1));
        QCOMPARE(f.lastLaunchEnvironment().value(u"SLACK_BOT_TOKEN"_s).toString(), u"xoxb-2-B"_s);
        keyring.remove(Keychain::service, u"slack"_s);
    }
};

PAVONET_TEST_CLASS(TestSettingsSecretService)
#include "TestSettingsSecretService.moc"
