#include "engines/AccountStore.h"

#include "TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QByteArray goodElement
    = R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"Work","slug":"work","mcpEnabled":true,"mcpPort":8790,"autoStart":false})";

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray withPorts(std::initializer_list<int> ports)
{
    QJsonArray array;
    int n = 0;
    for (int port : ports) {
        array.append(QJsonObject { { "id", QUuid::createUuid().toString(QUuid::WithoutBraces) },
                                   { "name", "a" },
                                   { "slug", QStringLiteral("a%1").arg(++n) },
                                   { "mcpEnabled", true },
                                   { "mcpPort", port },
                                   { "autoStart", true } });
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}
} // namespace

class TestAccountStore final : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("Pavonet/accounts.json")); }

private slots:
    void init()
    {
        QFile::remove(path());
        for (const QString& aside : QDir(m_dir.filePath(QStringLiteral("Pavonet"))).entryList(QDir::Files))
            QFile::remove(m_dir.filePath(QStringLiteral("Pavonet/") + aside));
    }

    void newAccountGetsSlugAndName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("storedName");
        QTest::newRow("words") << "Remy Personal"
                               << "remy-personal"
                               << "Remy Personal";
        QTest::newRow("punctuation, leading spaces kept in the name") << "  Acme & Co.!"
                                                                      << "acme-co"
                                                                      << "  Acme & Co.!";
        QTest::newRow("empty") << ""
                               << "account"
                               << "account";
        QTest::newRow("hyphens only") << "---"
                                      << "account"
                                      << "---";
        QTest::newRow("marks only") << "!!!"
                                    << "account"
                                    << "!!!";
        QTest::newRow("non-ASCII letters are separators") << "Émile Zoë 2"
                                                          << "mile-zo-2"
                                                          << "Émile Zoë 2";
    }

    void newAccountGetsSlugAndName()
    {
        QFETCH(QString, name);
        QFETCH(QString, slug);
        QFETCH(QString, storedName);
        AccountStore store(path());

        const Account account = store.add(name, Channel::Telegram);

        QCOMPARE(account.slug, slug);
        QCOMPARE(account.name, storedName);
        QVERIFY(AccountStore::isValidSlug(account.slug));
        QVERIFY(account.mcpEnabled);
        QVERIFY(account.autoStart);
        QCOMPARE(account.channelRaw, std::optional<QString>(QStringLiteral("TELEGRAM")));
        QVERIFY(!account.chromeProfile && !account.email && !account.paused);
        QCOMPARE(store.accounts(), QList<Account> { account });
    }

    void repeatedNamesGetNumberedSlugsAndFreedOnesComeBack()
    {
        AccountStore store(path());
        const Account first = store.add(QStringLiteral("Work"), Channel::WhatsApp);
        const Account second = store.add(QStringLiteral("Work"), Channel::LinkedIn);
        const Account third = store.add(QStringLiteral("Work"), Channel::Email);
        QCOMPARE(QStringList({ first.slug, second.slug, third.slug }), QStringList({ "work", "work-2", "work-3" }));

        store.remove(second);
        QCOMPARE(store.add(QStringLiteral("Work"), Channel::Slack).slug, QStringLiteral("work-2"));
    }

    void nextFreePortFillsTheFirstGap_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("port");
        QTest::newRow("no accounts") << QByteArray("[]") << 8790;
        QTest::newRow("gap") << withPorts({ 8790, 8791, 8793 }) << 8792;
        QTest::newRow("below the start") << withPorts({ 80, 8790 }) << 8791;
    }

    void nextFreePortFillsTheFirstGap()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, port);
        QDir().mkpath(QFileInfo(path()).absolutePath());
        writeAll(path(), file);
        AccountStore store(path());
        QCOMPARE(store.nextFreePort(), port);
        QCOMPARE(store.add(QString(), Channel::WhatsApp).mcpPort, port);
    }

    void fileRoundTripsInTheExactFormat()
    {
        Account changed;
        {
            AccountStore store(path());
            store.add(QStringLiteral("Plain"), Channel::WhatsApp);
            changed = store.add(QStringLiteral("Browser"), Channel::LinkedIn);
            changed.chromeProfile = QStringLiteral("Profile 2");
            changed.email = QStringLiteral("me@example.com");
            changed.paused = false;
            changed.autoStart = false;
            store.update(changed);
        }
        const QByteArray bytes = readAll(path());
        // Owner-only: it names every account.
        QCOMPARE(QFile::permissions(path()),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
        QVERIFY(!bytes.contains('\n'));
        QCOMPARE(QJsonDocument::fromJson(bytes).toJson(QJsonDocument::Compact), bytes);
        const QJsonArray array = QJsonDocument::fromJson(bytes).array();
        QCOMPARE(array.size(), 2);
        const QJsonObject plain = array.at(0).toObject();
        QCOMPARE(plain.keys(),
                 QStringList({ "autoStart", "channelRaw", "id", "mcpEnabled", "mcpPort", "name", "slug" }));
        QCOMPARE(plain.value("id").toString(), plain.value("id").toString().toUpper());
        QCOMPARE(plain.value("id").toString().size(), 36);
        QVERIFY(plain.value("mcpPort").isDouble());
        QCOMPARE(array.at(1).toObject().value("paused"), QJsonValue(false));

        AccountStore reloaded(path());
        QCOMPARE(reloaded.accounts().size(), 2);
        QCOMPARE(reloaded.accounts().at(1), changed);
    }

    void decodingIsAllOrNothing_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("count");
        const auto element
            = [](const char* from, const char* to) { return "[" + QByteArray(goodElement).replace(from, to) + "]"; };
        QTest::newRow("good") << "[" + goodElement + "]" << 1;
        QTest::newRow("lower-case id") << element("6F9619FF-8B86", "6f9619ff-8b86") << 1;
        QTest::newRow("null optionals") << element("}", R"(,"email":null,"paused":null})") << 1;
        QTest::newRow("unknown key") << element("}", R"(,"color":"red"})") << 1;
        QTest::newRow("missing slug") << element(R"("slug":"work",)", "") << 0;
        QTest::newRow("one bad element of two") << "[" + goodElement + R"(,{"id":"x"}])" << 0;
        QTest::newRow("port as text") << element("8790", "\"8790\"") << 0;
        QTest::newRow("fractional port") << element("8790", "8790.5") << 0;
        QTest::newRow("flag as number") << element("true", "1") << 0;
        QTest::newRow("optional of the wrong kind") << element("}", R"(,"paused":"yes"})") << 0;
        QTest::newRow("id in braces") << element("\"6F9619FF-8B86-D011-B42D-00C04FC964FF\"",
                                                 "\"{6F9619FF-8B86-D011-B42D-00C04FC964FF}\"")
                                      << 0;
        QTest::newRow("object, not array") << goodElement << 0;
        QTest::newRow("cut off") << "[" + goodElement.left(40) << 0;
        QTest::newRow("empty file") << QByteArray() << 0;
    }

    void decodingIsAllOrNothing()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, count);
        QDir().mkpath(QFileInfo(path()).absolutePath());
        writeAll(path(), file);
        QCOMPARE(AccountStore(path()).accounts().size(), count);
    }

    void unreadableFileIsKeptAsideBeforeTheNextSave()
    {
        const QByteArray broken = "[" + goodElement + R"(,{"id":"broken"}])";
        QDir().mkpath(QFileInfo(path()).absolutePath());
        writeAll(path(), broken);

        AccountStore store(path());
        QVERIFY(store.accounts().isEmpty());
        QCOMPARE(readAll(path()), broken);

        store.add(QStringLiteral("Fresh"), Channel::WhatsApp);

        const QStringList aside = QDir(QFileInfo(path()).absolutePath())
                                      .entryList({ QStringLiteral("accounts.json.corrupt-*") }, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readAll(QFileInfo(path()).absolutePath() + QLatin1Char('/') + aside.first()), broken);
        QCOMPARE(AccountStore(path()).accounts().size(), 1);

        // Only the file that failed goes aside, and only once.
        store.add(QStringLiteral("Second"), Channel::WhatsApp);
        QCOMPARE(QDir(QFileInfo(path()).absolutePath()).entryList({ QStringLiteral("*.corrupt-*") }).size(), 1);
    }

    void removeAlwaysSavesAndUpdateOnlyOnAHit()
    {
        AccountStore store(path());
        const Account kept = store.add(QStringLiteral("Kept"), Channel::WhatsApp);
        Account stranger = kept;
        stranger.id = QUuid::createUuid();
        stranger.name = QStringLiteral("Stranger");
        QSignalSpy changed(&store, &AccountStore::accountsChanged);

        QVERIFY(QFile::remove(path()));
        store.update(stranger);
        QVERIFY(!QFileInfo::exists(path()));
        store.remove(stranger);
        QVERIFY(QFileInfo::exists(path()));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(AccountStore(path()).accounts(), QList<Account> { kept });

        store.remove(kept);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(readAll(path()), QByteArray("[]"));
    }

    void channelOfAnAccount_data()
    {
        QTest::addColumn<std::optional<QString>>("raw");
        QTest::addColumn<Channel>("channel");
        QTest::newRow("absent") << std::optional<QString>() << Channel::WhatsApp;
        QTest::newRow("lower case") << std::optional<QString>("whatsapp") << Channel::WhatsApp;
        QTest::newRow("unknown code") << std::optional<QString>("FAX") << Channel::WhatsApp;
        QTest::newRow("sms") << std::optional<QString>("SMS") << Channel::Sms;
        QTest::newRow("imessage") << std::optional<QString>("IMESSAGE") << Channel::IMessage;
    }

    void channelOfAnAccount()
    {
        QFETCH(std::optional<QString>, raw);
        QFETCH(Channel, channel);
        Account account;
        account.channelRaw = raw;
        QCOMPARE(channelOf(account), channel);
    }

    void channelRawValuesRoundTrip()
    {
        QStringList raws;
        for (Channel channel : allChannels()) {
            raws << channelRawValue(channel);
            QCOMPARE(channelFromRawValue(raws.last()), std::optional<Channel>(channel));
        }
        QCOMPARE(raws,
                 QStringList({ "WHATSAPP", "LINKEDIN", "EMAIL", "TELEGRAM", "DISCORD", "SLACK", "INSTAGRAM",
                               "MESSENGER", "SMS", "IMESSAGE" }));
    }

    void slugsThatMayNameAFolder_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<bool>("valid");
        QTest::newRow("word") << "work" << true;
        QTest::newRow("numbered") << "work-2" << true;
        QTest::newRow("digits") << "42" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("path") << "a/../b" << false;
        QTest::newRow("leading hyphen") << "-a" << false;
        QTest::newRow("double hyphen") << "a--b" << false;
        QTest::newRow("upper case") << "Work" << false;
        QTest::newRow("newline") << "work\n" << false;
    }

    void slugsThatMayNameAFolder()
    {
        QFETCH(QString, slug);
        QFETCH(bool, valid);
        QCOMPARE(AccountStore::isValidSlug(slug), valid);
    }
};

PAVONET_TEST_CLASS(TestAccountStore)
#include "TestAccountStore.moc"
