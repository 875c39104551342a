#include "engines/Keychain.h"

#include "TestRegistry.h"
#include "doubles/FakeSecretStore.h"

#include <QtTest>

class TestKeychain : public QObject
{
    Q_OBJECT

private slots:
    void getTrimsWhiteSpaceAndLineBreaks_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "secret"
                               << "secret";
        QTest::newRow("trailing newline") << "secret\n"
                                          << "secret";
        QTest::newRow("both ends") << " \t\r\nse cret \r\n\t "
                                   << "se cret";
        QTest::newRow("only white space") << " \n "
                                          << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    void getTrimsWhiteSpaceAndLineBreaks()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        FakeSecretStore secrets;
        secrets.seed(Keychain::service, QStringLiteral("mail"), stored);

        const std::optional<QString> value = Keychain(secrets).get(QStringLiteral("mail"));

        QVERIFY(value.has_value());
        QCOMPARE(*value, expected);
    }

    void getOfMissingItemIsNothing()
    {
        FakeSecretStore secrets;
        secrets.seed(QStringLiteral("other.service"), QStringLiteral("mail"), QStringLiteral("x"));
        QVERIFY(!Keychain(secrets).get(QStringLiteral("mail")).has_value());
    }

    void setReplacesTheValueUnderTheAppService()
    {
        FakeSecretStore secrets;
        Keychain keychain(secrets);

        QVERIFY(keychain.set(QStringLiteral("first"), QStringLiteral("work-mail")));
        QVERIFY(keychain.set(QStringLiteral("second"), QStringLiteral("work-mail")));

        QCOMPARE(secrets.itemCount(), qsizetype(1));
        const auto item = secrets.item(QStringLiteral("com.qorv.pavonet"), QStringLiteral("work-mail"));
        QVERIFY(item.has_value());
        QCOMPARE(item->secret, QStringLiteral("second"));
        QCOMPARE(item->label, QStringLiteral("Pavonet: work-mail"));
        QCOMPARE(keychain.get(QStringLiteral("work-mail")).value_or(QStringLiteral("<absent>")),
                 QStringLiteral("second"));
    }

    void setReportsAFailedStore()
    {
        FakeSecretStore secrets;
        secrets.setFailing(true);
        QVERIFY(!Keychain(secrets).set(QStringLiteral("value"), QStringLiteral("bot")));
    }

    void removeDeletesAndIsSilentWhenMissing()
    {
        FakeSecretStore secrets;
        Keychain keychain(secrets);
        QVERIFY(keychain.set(QStringLiteral("value"), QStringLiteral("bot")));

        keychain.remove(QStringLiteral("bot"));
        keychain.remove(QStringLiteral("bot"));

        QVERIFY(!keychain.get(QStringLiteral("bot")).has_value());
        QCOMPARE(secrets.itemCount(), qsizetype(0));
        using Op = FakeSecretStore::Operation;
        const FakeSecretStore::Call removal { Op::Remove, QStringLiteral("com.qorv.pavonet"), QStringLiteral("bot") };
        QCOMPARE(secrets.calls().count(removal), 2);
    }
};

PAVONET_TEST_CLASS(TestKeychain)
#include "TestKeychain.moc"
