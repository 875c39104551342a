#include "settings/AccountRowModel.h"

#include "TestRegistry.h"

#include <QtTest>

namespace TestAccountRowModelFile {
namespace {
using namespace Qt::StringLiterals;

Account account(const QString& channelRaw, std::optional<bool> paused = std::nullopt)
{
    Account a;
    a.id = QUuid::createUuid();
    a.name = u"Name"_s;
    a.slug = u"name"_s;
    a.channelRaw = channelRaw;
    a.paused = paused;
    return a;
}

RuntimeState state(WAStatus status, std::optional<QString> userName = std::nullopt)
{
    RuntimeState s;
    s.status = status;
    s.userName = std::move(userName);
    return s;
}
} // namespace

class TestAccountRowModel final : public QObject
{
    Q_OBJECT

private slots:
    void overviewTextAndDotFollowTheStatusAlone_data()
    {
        QTest::addColumn<WAStatus>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<StatusTone>("tone");
        QTest::newRow("stopped") << WAStatus::Stopped << u"Stopped"_s << StatusTone::Gray;
        QTest::newRow("starting") << WAStatus::Starting << u"Starting…"_s << StatusTone::Orange;
        QTest::newRow("connecting") << WAStatus::Connecting << u"Connecting…"_s << StatusTone::Orange;
        QTest::newRow("needs QR") << WAStatus::NeedsQR << u"Scan QR to link"_s << StatusTone::Blue;
        QTest::newRow("connected") << WAStatus::Connected << u"Connected"_s << StatusTone::Green;
        QTest::newRow("logged out") << WAStatus::LoggedOut << u"Logged out — unlink & relink"_s << StatusTone::Red;
        QTest::newRow("error") << WAStatus::Error << u"Error"_s << StatusTone::Red;
    }

    void overviewTextAndDotFollowTheStatusAlone()
    {
        QFETCH(WAStatus, status);
        QFETCH(QString, text);
        QFETCH(StatusTone, tone);
        QCOMPARE(AccountRowModel::overviewStatusText(status), text);
        QCOMPARE(AccountRowModel::tone(status), tone);
    }

    void rowStatusTextDependsOnTheRowKind_data()
    {
        QTest::addColumn<AccountRowKind>("kind");
        QTest::addColumn<Account>("account");
        QTest::addColumn<RuntimeState>("runtime");
        QTest::addColumn<QString>("text");
        using K = AccountRowKind;
        const Account wa = account(u"WHATSAPP"_s);
        const Account linkedin = account(u"LINKEDIN"_s);
        const Account instagram = account(u"INSTAGRAM"_s);
        const Account bot = account(u"TELEGRAM"_s);
        const Account mail = account(u"EMAIL"_s);
        QTest::newRow("WhatsApp needs QR") << K::WhatsApp << wa << state(WAStatus::NeedsQR) << u"Scan QR to link"_s;
        QTest::newRow("paused WhatsApp, whatever the status")
            << K::WhatsApp << account(u"WHATSAPP"_s, true) << state(WAStatus::Connected)
            << u"Paused · engine stopped (frees RAM)"_s;
        QTest::newRow("resumed WhatsApp")
            << K::WhatsApp << account(u"WHATSAPP"_s, false) << state(WAStatus::Starting) << u"Starting…"_s;
        QTest::newRow("browser starting")
            << K::BrowserSession << linkedin << state(WAStatus::Starting) << u"Opening Chrome…"_s;
        QTest::newRow("browser connecting")
            << K::BrowserSession << linkedin << state(WAStatus::Connecting) << u"Opening Chrome…"_s;
        QTest::newRow("browser needs QR")
            << K::BrowserSession << linkedin << state(WAStatus::NeedsQR) << u"Connecting…"_s;
        QTest::newRow("browser connected with user")
            << K::BrowserSession << linkedin << state(WAStatus::Connected, u"Remy"_s) << u"Connected · Remy"_s;
        QTest::newRow("browser connected, empty user")
            << K::BrowserSession << linkedin << state(WAStatus::Connected, u""_s) << u"Connected · "_s;
        QTest::newRow("browser connected, no user")
            << K::BrowserSession << linkedin << state(WAStatus::Connected) << u"Connected"_s;
        QTest::newRow("Instagram logged out") << K::BrowserSession << instagram << state(WAStatus::LoggedOut)
                                              << u"Log in to Instagram in the Chrome window"_s;
        QTest::newRow("browser error") << K::BrowserSession << linkedin << state(WAStatus::Error)
                                       << u"Error — see logs"_s;
        RuntimeState failed = state(WAStatus::Error);
        failed.lastLog = u"Engine could not start: node: bad option."_s;
        QTest::newRow("WhatsApp error says why") << K::WhatsApp << wa << failed << failed.lastLog;
        QTest::newRow("browser error says why") << K::BrowserSession << linkedin << failed << failed.lastLog;
        QTest::newRow("paused WhatsApp in error")
            << K::WhatsApp << account(u"WHATSAPP"_s, true) << failed << u"Paused · engine stopped (frees RAM)"_s;
        QTest::newRow("bot with user") << K::Token << bot << state(WAStatus::Connected, u"pavo_bot"_s) << u"pavo_bot"_s;
        QTest::newRow("bot, empty user") << K::Token << bot << state(WAStatus::Connected, u""_s) << u""_s;
        QTest::newRow("bot, no user") << K::Token << bot << state(WAStatus::Connected) << u"Connected"_s;
        QTest::newRow("bot logged out") << K::Token << bot << state(WAStatus::LoggedOut) << u"Invalid token"_s;
        QTest::newRow("mail logged out") << K::Email << mail << state(WAStatus::LoggedOut)
                                         << u"Sign-in failed — check the app password"_s;
        QTest::newRow("mail connected, user ignored")
            << K::Email << mail << state(WAStatus::Connected, u"x"_s) << u"Connected"_s;
    }

    void rowStatusTextDependsOnTheRowKind()
    {
        QFETCH(AccountRowKind, kind);
        QFETCH(Account, account);
        QFETCH(RuntimeState, runtime);
        QFETCH(QString, text);
        QCOMPARE(AccountRowModel::statusText(kind, account, runtime), text);
    }

    void firstLineOfAnEmailRowIsTheAddress()
    {
        Account mail = account(u"EMAIL"_s);
        QCOMPARE(AccountRowModel::firstLine(AccountRowKind::Email, mail), u"Name"_s);
        mail.email = u"me@example.com"_s;
        QCOMPARE(AccountRowModel::firstLine(AccountRowKind::Email, mail), u"me@example.com"_s);
        QCOMPARE(AccountRowModel::firstLine(AccountRowKind::Token, mail), u"Name"_s);
    }

    void menuFollowsRunningAndPaused_data()
    {
        QTest::addColumn<AccountRowKind>("kind");
        QTest::addColumn<std::optional<bool>>("paused");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QStringList>("items");
        using K = AccountRowKind;
        const std::optional<bool> none;
        QTest::newRow("WhatsApp stopped")
            << K::WhatsApp << none << false
            << QStringList { u"Start"_s, u"Pause (free RAM)"_s, u"Re-pair (reset QR)"_s, u"-"_s, u"Remove"_s };
        QTest::newRow("WhatsApp running")
            << K::WhatsApp << std::optional<bool>(false) << true
            << QStringList { u"Stop"_s, u"Pause (free RAM)"_s, u"Re-pair (reset QR)"_s, u"-"_s, u"Remove"_s };
        QTest::newRow("WhatsApp paused, even running")
            << K::WhatsApp << std::optional<bool>(true) << true
            << QStringList { u"Resume"_s, u"Re-pair (reset QR)"_s, u"-"_s, u"Remove"_s };
        QTest::newRow("browser stopped") << K::BrowserSession << none << false
                                         << QStringList { u"Connect / Log in"_s, u"Re-login (reset session)"_s, u"-"_s,
                                                          u"Remove"_s };
        QTest::newRow("browser running") << K::BrowserSession << none << true
                                         << QStringList { u"Sync now"_s, u"Stop"_s, u"Re-login (reset session)"_s,
                                                          u"-"_s, u"Remove"_s };
        QTest::newRow("token stopped") << K::Token << none << false
                                       << QStringList { u"Connect"_s, u"-"_s, u"Remove"_s };
        QTest::newRow("mail running") << K::Email << none << true << QStringList { u"Stop"_s, u"-"_s, u"Remove"_s };
    }

    void menuFollowsRunningAndPaused()
    {
        QFETCH(AccountRowKind, kind);
        QFETCH(std::optional<bool>, paused);
        QFETCH(bool, running);
        QFETCH(QStringList, items);
        QStringList texts;
        for (const AccountMenuItem& item : AccountRowModel::menu(kind, account(u"WHATSAPP"_s, paused), running)) {
            if (item.separatorBefore)
                texts << u"-"_s;
            texts << item.text;
        }
        QCOMPARE(texts, items);
    }

    void onlyAnUnpausedWhatsAppRowWaitingForAScanOffersScanQr()
    {
        const RuntimeState needsQr = state(WAStatus::NeedsQR);
        QCOMPARE(AccountRowModel::accessory(AccountRowKind::WhatsApp, account(u"WHATSAPP"_s), needsQr),
                 RowAccessory::ScanQrButton);
        QCOMPARE(AccountRowModel::accessory(AccountRowKind::WhatsApp, account(u"WHATSAPP"_s, true), needsQr),
                 RowAccessory::PausedSymbol);
        QCOMPARE(
            AccountRowModel::accessory(AccountRowKind::WhatsApp, account(u"WHATSAPP"_s), state(WAStatus::Connected)),
            RowAccessory::None);
        QCOMPARE(AccountRowModel::accessory(AccountRowKind::Token, account(u"SMS"_s), needsQr), RowAccessory::None);
    }
};

PAVONET_TEST_CLASS(TestAccountRowModel)
} // namespace TestAccountRowModelFile
#include "TestAccountRowModel.moc"
