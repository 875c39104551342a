#include "settings/ChannelCardModel.h"

#include "TestRegistry.h"

#include <QtTest>

namespace TestChannelCardModelFile {
namespace {
using namespace Qt::StringLiterals;

Account account(const QString& name, std::optional<QString> channelRaw)
{
    Account a;
    a.id = QUuid::createUuid();
    a.name = name;
    a.slug = name.toLower();
    a.channelRaw = std::move(channelRaw);
    return a;
}

std::optional<QString> code(const char* text)
{
    return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
}
} // namespace

class TestChannelCardModel final : public QObject
{
    Q_OBJECT

private slots:
    void eachAccountIsListedInExactlyOneCard_data()
    {
        QTest::addColumn<std::optional<QString>>("channelRaw");
        QTest::addColumn<QString>("card");
        QTest::newRow("no code") << code(nullptr) << u"WhatsApp"_s;
        QTest::newRow("WHATSAPP") << code("WHATSAPP") << u"WhatsApp"_s;
        QTest::newRow("empty code") << code("") << u"WhatsApp"_s;
        QTest::newRow("lower-case code") << code("linkedin") << u"WhatsApp"_s;
        QTest::newRow("code with a space") << code(" SLACK") << u"WhatsApp"_s;
        QTest::newRow("alias is not a code") << code("GMAIL") << u"WhatsApp"_s;
        QTest::newRow("LINKEDIN") << code("LINKEDIN") << u"LinkedIn"_s;
        QTest::newRow("EMAIL") << code("EMAIL") << u"Email"_s;
        QTest::newRow("TELEGRAM") << code("TELEGRAM") << u"Telegram"_s;
        QTest::newRow("DISCORD") << code("DISCORD") << u"Discord"_s;
        QTest::newRow("SLACK") << code("SLACK") << u"Slack"_s;
        QTest::newRow("INSTAGRAM") << code("INSTAGRAM") << u"Instagram"_s;
        QTest::newRow("MESSENGER") << code("MESSENGER") << u"Messenger"_s;
        QTest::newRow("IMESSAGE") << code("IMESSAGE") << u"iMessage & SMS"_s;
        QTest::newRow("SMS") << code("SMS") << u"SMS"_s;
    }

    void eachAccountIsListedInExactlyOneCard()
    {
        QFETCH(std::optional<QString>, channelRaw);
        QFETCH(QString, card);
        const QList<Account> accounts { account(u"Other"_s, u"TELEGRAM"_s), account(u"Under test"_s, channelRaw) };
        QStringList holding;
        for (const ChannelCard& entry : ChannelCardModel::cards()) {
            for (const Account& listed : ChannelCardModel::accountsOf(accounts, entry.channel)) {
                if (listed.name == u"Under test"_s)
                    holding << entry.title;
            }
        }
        QCOMPARE(holding, QStringList { card });
    }

    void cardsComeInTheSectionsOrder()
    {
        QStringList titles;
        for (const ChannelCard& entry : ChannelCardModel::cards())
            titles << entry.title;
        QCOMPARE(titles,
                 QStringList({ u"WhatsApp"_s, u"LinkedIn"_s, u"Email"_s, u"Telegram"_s, u"Discord"_s, u"Slack"_s,
                               u"Instagram"_s, u"Messenger"_s, u"iMessage & SMS"_s, u"SMS"_s }));
    }

    void subtitleCountsWithTheCardsNounOrShowsItsEmptyText_data()
    {
        QTest::addColumn<Channel>("channel");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("connected");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<bool>("button");
        QTest::newRow("WhatsApp counts from zero") << Channel::WhatsApp << 0 << 0 << u"0 accounts connected"_s << true;
        QTest::newRow("one WhatsApp") << Channel::WhatsApp << 1 << 1 << u"1 account connected"_s << true;
        QTest::newRow("empty LinkedIn") << Channel::LinkedIn << 0 << 0 << u"Browser session · draft-only"_s << true;
        QTest::newRow("two LinkedIn") << Channel::LinkedIn << 2 << 2 << u"2 accounts connected"_s << true;
        QTest::newRow("empty e-mail") << Channel::Email << 0 << 0
                                      << u"Gmail · Outlook · iCloud · any IMAP (app password)"_s << true;
        QTest::newRow("one bot") << Channel::Telegram << 1 << 1 << u"1 bot connected"_s << true;
        QTest::newRow("empty Discord") << Channel::Discord << 0 << 0
                                       << u"Connect a bot (token from discord.com/developers)"_s << true;
        QTest::newRow("one workspace") << Channel::Slack << 1 << 1 << u"1 workspace connected"_s << true;
        QTest::newRow("empty Messenger") << Channel::Messenger << 0 << 0 << u"Browser session · draft-only (DMs)"_s
                                         << true;
        QTest::newRow("one number") << Channel::Sms << 1 << 1 << u"1 number connected"_s << true;
        QTest::newRow("three numbers") << Channel::Sms << 3 << 3 << u"3 numbers connected"_s << true;
        QTest::newRow("WhatsApp whose engine failed")
            << Channel::WhatsApp << 1 << 0 << u"0 accounts connected"_s << true;
        QTest::newRow("one of two bots linked") << Channel::Telegram << 2 << 1 << u"1 bot connected"_s << true;
        QTest::newRow("no phone") << Channel::IMessage << 0 << 0 << u"Your own phone via the computer's Messages app"_s
                                  << true;
        QTest::newRow("iMessage never counts") << Channel::IMessage << 2 << 2 << u"Connected · your number"_s << false;
    }

    void subtitleCountsWithTheCardsNounOrShowsItsEmptyText()
    {
        QFETCH(Channel, channel);
        QFETCH(int, count);
        QFETCH(int, connected);
        QFETCH(QString, subtitle);
        QFETCH(bool, button);
        const ChannelCard& card = ChannelCardModel::card(channel);
        QCOMPARE(ChannelCardModel::subtitle(card, count, connected), subtitle);
        QCOMPARE(ChannelCardModel::showsAddButton(card, count), button);
    }

    void overviewCountsAccountsAndTheirDistinctChannels_data()
    {
        QTest::addColumn<QList<std::optional<QString>>>("codes");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("one account") << QList<std::optional<QString>> { code("WHATSAPP") }
                                     << u"1 account · 1 channel"_s;
        QTest::newRow("two LinkedIn") << QList<std::optional<QString>> { code("LINKEDIN"), code("LINKEDIN") }
                                      << u"2 accounts · 1 channel"_s;
        QTest::newRow("three channels") << QList<std::optional<QString>> { code("WHATSAPP"), code("EMAIL"),
                                                                           code("SLACK") }
                                        << u"3 accounts · 3 channels"_s;
        QTest::newRow("lower-case code counts as WhatsApp")
            << QList<std::optional<QString>> { code("linkedin"), code(nullptr) } << u"2 accounts · 1 channel"_s;
        QTest::newRow("three WhatsApp and a LinkedIn")
            << QList<std::optional<QString>> { code("WHATSAPP"), code(nullptr), code("WHATSAPP"), code("LINKEDIN") }
            << u"4 accounts · 2 channels"_s;
    }

    void overviewCountsAccountsAndTheirDistinctChannels()
    {
        QFETCH(QList<std::optional<QString>>, codes);
        QFETCH(QString, subtitle);
        QList<Account> accounts;
        for (const std::optional<QString>& c : codes)
            accounts << account(u"a%1"_s.arg(accounts.size()), c);
        QCOMPARE(ChannelCardModel::overviewSubtitle(accounts), subtitle);
    }
};

PAVONET_TEST_CLASS(TestChannelCardModel)
} // namespace TestChannelCardModelFile
#include "TestChannelCardModel.moc"
