#include "web/SessionStore.h"

#include "TestRegistry.h"
#include "doubles/ManualScheduler.h"
#include "doubles/SessionBus.h"
#include "doubles/SilentSecretService.h"
#include "engines/Keychain.h"
#include "platform/LibsecretSecretStore.h"
#include "web/LoginWallView.h"

#include <QLabel>
#include <QtTest>

// The session kept in the desktop's keyring, against a Secret Service on the test's private bus.
class TestSessionStoreKeyring final : public QObject
{
    Q_OBJECT

private slots:
    // A keyring that takes the lookup and never answers: once the start has waited long enough, the sign-in wall says
    // that the keyring did not answer and what to do, instead of showing a signed-out user without a word.
    void aKeyringThatNeverAnswersIsNamedOnTheWall()
    {
        PAVONET_SKIP_WITHOUT_SESSION_BUS();
        SilentSecretService keyring;
        QVERIFY(keyring.start());
        ManualScheduler scheduler;
        {
            LibsecretSecretStore secrets;
            Keychain keychain(secrets);
            SessionStore session(keychain, nullptr, &scheduler);
            LoginWallView wall(&session);
            auto* error = wall.findChild<QLabel*>(QStringLiteral("error"));
            QVERIFY(error);
            QTRY_VERIFY_WITH_TIMEOUT(!keyring.calls().isEmpty(), 20000);
            QVERIFY(error->isHidden());

            scheduler.advance(SessionStore::keyringWaitMs);
            QVERIFY(!session.token());
            QCOMPARE(session.lastError(), std::optional(SessionStore::keyringSilentMessage));
            QVERIFY(!error->isHidden());
            QCOMPARE(error->text(), SessionStore::keyringSilentMessage);
        }
    }
};

PAVONET_TEST_CLASS(TestSessionStoreKeyring)
#include "TestSessionStoreKeyring.moc"
