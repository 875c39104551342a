#include "TestRegistry.h"

#include "app/AutoStart.h"

#include <QtTest>

namespace {
Account account(std::optional<QString> channel, bool autoStart, std::optional<bool> paused, const QString& slug = {})
{
    Account a;
    a.id = QUuid::createUuid();
    a.slug = slug;
    a.channelRaw = std::move(channel);
    a.autoStart = autoStart;
    a.paused = paused;
    return a;
}
} // namespace

class TestAutoStart final : public QObject
{
    Q_OBJECT

private slots:
    void whatsAppAccountsStartByTheirFlags_data()
    {
        QTest::addColumn<std::optional<QString>>("channel");
        QTest::addColumn<bool>("autoStart");
        QTest::addColumn<std::optional<bool>>("paused");
        QTest::addColumn<bool>("starts");
        const std::optional<QString> none;
        const std::optional<bool> unset;
        QTest::newRow("no channel, auto, not paused") << none << true << unset << true;
        QTest::newRow("no channel, paused") << none << true << std::optional<bool>(true) << false;
        QTest::newRow("no channel, paused false") << none << true << std::optional<bool>(false) << true;
        QTest::newRow("no channel, no auto-start") << none << false << unset << false;
        QTest::newRow("WHATSAPP") << std::optional<QString>("WHATSAPP") << true << unset << true;
        QTest::newRow("whatsapp in lower case") << std::optional<QString>("whatsapp") << true << unset << true;
        QTest::newRow("unknown code") << std::optional<QString>("SIGNAL") << true << unset << true;
        QTest::newRow("empty code") << std::optional<QString>("") << true << unset << true;
        QTest::newRow("telegram in lower case") << std::optional<QString>("telegram") << true << unset << true;
        for (const char* code :
             { "LINKEDIN", "EMAIL", "TELEGRAM", "DISCORD", "SLACK", "INSTAGRAM", "MESSENGER", "SMS", "IMESSAGE" })
            QTest::newRow(code) << std::optional<QString>(QString::fromLatin1(code)) << true << unset << false;
    }
    void whatsAppAccountsStartByTheirFlags()
    {
        QFETCH(std::optional<QString>, channel);
        QFETCH(bool, autoStart);
        QFETCH(std::optional<bool>, paused);
        QFETCH(bool, starts);
        QCOMPARE(AutoStart::startsAutomatically(account(channel, autoStart, paused)), starts);
    }

    void qualifyingAccountsStartInListOrder()
    {
        const QList<Account> accounts = { account(std::nullopt, true, std::nullopt, "first"),
                                          account(QStringLiteral("SLACK"), true, std::nullopt, "slack"),
                                          account(QStringLiteral("WHATSAPP"), true, true, "paused"),
                                          account(QStringLiteral("WHATSAPP"), true, std::nullopt, "second") };
        QStringList started;
        for (const Account& a : AutoStart::accountsToStart(accounts))
            started << a.slug;
        QCOMPARE(started, (QStringList { "first", "second" }));
        QVERIFY(AutoStart::accountsToStart({}).isEmpty());
    }
};

PAVONET_TEST_CLASS(TestAutoStart)
#include "TestAutoStart.moc"
