#include "inbox/ComposeController.h"

#include "TestRegistry.h"
#include "engines/AccountStore.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;
}

class TestComposeController final : public QObject
{
    Q_OBJECT

private slots:
    void recipientRulesFollowTheChannel_data()
    {
        QTest::addColumn<QString>("channelRaw"); // "-" for an account without a channel code
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<bool>("valid");

        QTest::newRow("WhatsApp formatted number") << "WHATSAPP"
                                                   << "+1 555 123 4567" << true;
        QTest::newRow("four digits") << "WHATSAPP"
                                     << "1234" << false;
        QTest::newRow("five digits") << "WHATSAPP"
                                     << "12345" << true;
        QTest::newRow("digits among letters") << "WHATSAPP"
                                              << "tel 12345" << true;
        QTest::newRow("other scripts' digits count") << "SMS"
                                                     << "\u0661\u0662\u0663\u0664\u0665" << true;
        QTest::newRow("fractions count") << "IMESSAGE"
                                         << "1234\u00BD" << true;
        QTest::newRow("no channel code") << "-"
                                         << "12345" << true;
        QTest::newRow("unknown channel code") << "PIGEON"
                                              << "1234" << false;
        QTest::newRow("e-mail without full stop") << "EMAIL"
                                                  << "ada@example" << false;
        QTest::newRow("e-mail full stop anywhere") << "EMAIL"
                                                   << "a.b@" << true;
        QTest::newRow("handle") << "TELEGRAM"
                                << "x" << true;
        QTest::newRow("blank handle") << "SLACK"
                                      << " \t " << false;
        QTest::newRow("profile") << "LINKEDIN"
                                 << "ada-l" << true;
    }

    void recipientRulesFollowTheChannel()
    {
        QFETCH(QString, channelRaw);
        QFETCH(QString, recipient);
        QFETCH(bool, valid);

        QTemporaryDir dir;
        AccountStore store(dir.filePath(u"accounts.json"_s));
        Account account = store.add(u"Sales"_s, Channel::WhatsApp);
        account.channelRaw = channelRaw == u"-"_s ? std::nullopt : std::optional<QString>(channelRaw);
        store.update(account);

        ComposeController compose(store, {});
        compose.setRecipient(recipient);
        compose.setMessage(u"hi"_s);
        QCOMPARE(compose.isRecipientValid(), valid);
        QCOMPARE(compose.isValid(), valid);
    }

    void queueDraftNeedsAMessageAndHandsOverUntrimmed()
    {
        QTemporaryDir dir;
        AccountStore store(dir.filePath(u"accounts.json"_s));
        QList<QVariantList> submitted;
        std::optional<QString> refusal;
        ComposeController compose(store, [&](const Account& account, const QString& recipient, const QString& message) {
            submitted.append({ QVariant::fromValue(account), recipient, message });
            return refusal ? Result<void>(Failure { *refusal }) : Result<void>();
        });
        QSignalSpy dismissed(&compose, &ComposeController::dismissRequested);

        // No accounts: never valid.
        compose.setRecipient(u"12345"_s);
        compose.setMessage(u"hi"_s);
        QVERIFY(!compose.queueDraft());

        const Account whatsApp = store.add(u"Sales"_s, Channel::WhatsApp);
        const Account mail = store.add(u"Mail"_s, Channel::Email);
        QVERIFY(compose.isValid());
        compose.setMessage(u" \t"_s);
        QVERIFY(!compose.isValid());
        compose.setMessage(u"\n\n"_s);
        QVERIFY(compose.isValid());

        // The same recipient under another account's rule.
        compose.setAccountId(mail.id);
        QCOMPARE(compose.recipientPlaceholder(), u"Email address"_s);
        QVERIFY(!compose.isValid());
        QVERIFY(!compose.queueDraft());
        QVERIFY(submitted.isEmpty() && dismissed.isEmpty());

        compose.setAccountId(QUuid::createUuid());
        QCOMPARE(*compose.account(), whatsApp);
        compose.setRecipient(u" +44 20 7946 0000 "_s);
        QVERIFY(compose.queueDraft());
        QCOMPARE(submitted.size(), 1);
        QCOMPARE(submitted.constFirst().at(0).value<Account>(), whatsApp);
        QCOMPARE(submitted.constFirst().at(1).toString(), u" +44 20 7946 0000 "_s);
        QCOMPARE(submitted.constFirst().at(2).toString(), u"\n\n"_s);
        QCOMPARE(dismissed.size(), 1);

        compose.cancel();
        QCOMPARE(submitted.size(), 1);
        QCOMPARE(dismissed.size(), 2);
    }

    // A draft that was not filed keeps the sheet and everything typed, with the reason, for another press; the next
    // press that files it takes the reason away and closes the sheet.
    void aDraftNotFiledKeepsTheInputs()
    {
        QTemporaryDir dir;
        AccountStore store(dir.filePath(u"accounts.json"_s));
        const Account mail = store.add(u"Mail"_s, Channel::Email);
        store.add(u"Sales"_s, Channel::WhatsApp);
        std::optional<QString> refusal = u"Queueing the draft failed: try again in a moment"_s;
        int calls = 0;
        ComposeController compose(store, [&](const Account&, const QString&, const QString&) {
            ++calls;
            return refusal ? Result<void>(Failure { *refusal }) : Result<void>();
        });
        QSignalSpy dismissed(&compose, &ComposeController::dismissRequested);
        compose.setAccountId(mail.id);
        compose.setRecipient(u"ada@example.org"_s);
        compose.setMessage(u"See you at 5"_s);

        QVERIFY(!compose.queueDraft());
        QCOMPARE(compose.errorText(), *refusal);
        QCOMPARE(dismissed.size(), 0);
        QCOMPARE(compose.accountId(), std::optional(mail.id));
        QCOMPARE(compose.recipient(), u"ada@example.org"_s);
        QCOMPARE(compose.message(), u"See you at 5"_s);

        refusal.reset();
        QVERIFY(compose.queueDraft());
        QCOMPARE(calls, 2);
        QCOMPARE(compose.errorText(), QString());
        QCOMPARE(dismissed.size(), 1);

        // A new presentation shows no earlier failure.
        refusal = u"Queueing the draft failed: disk full"_s;
        QVERIFY(!compose.queueDraft());
        compose.reset();
        QCOMPARE(compose.errorText(), QString());
    }

    void placeholdersByChannel()
    {
        QCOMPARE(ComposeController::recipientPlaceholder(Channel::WhatsApp), u"Phone (e.g. +1 555 123 4567)"_s);
        QCOMPARE(ComposeController::recipientPlaceholder(Channel::Sms), u"Phone (e.g. +1 555 123 4567)"_s);
        QCOMPARE(ComposeController::recipientPlaceholder(Channel::Instagram), u"Profile handle"_s);
        QCOMPARE(ComposeController::recipientPlaceholder(Channel::Discord), u"Chat / channel id"_s);
    }
};

PAVONET_TEST_CLASS(TestComposeController)
#include "TestComposeController.moc"
