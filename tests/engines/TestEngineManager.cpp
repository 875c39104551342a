#include "engines/EngineManager.h"

#include "AI/JexAI.h"
#include "EngineFixture.h"
#include "TestRegistry.h"
#include "engines/AccountStore.h"
#include "platform/ChildProcess.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {
using namespace Qt::StringLiterals;

// An engine that ran (it wrote a line) and then crashed; one that never writes a line could not start at all.
const QString crashAfterStart = QStringLiteral("write booting\\n\nexit 3\n");
const QString pathExtension = QStringLiteral(":/usr/local/bin:/usr/bin:/bin");

QString statusText(const EngineFixture& f, const Account& account)
{
    return waStatusRawValue(f.status(account));
}

// Sets a variable for the life of the object, so a test can show what the engine does with an inherited one.
class ScopedEnv final
{
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name)
        , m_old(qgetenv(name))
        , m_had(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    QByteArray m_old;
    bool m_had;
};
} // namespace

class TestEngineManager final : public QObject
{
    Q_OBJECT

private slots:
    void launchesWithTheChannelsCommandLineAndEnvironment_data()
    {
        QTest::addColumn<std::optional<QString>>("channelRaw");
        QTest::addColumn<std::optional<QString>>("secret");
        QTest::addColumn<std::optional<QString>>("chromeProfile");
        QTest::addColumn<std::optional<QString>>("email");
        QTest::addColumn<QString>("loginState");
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("heap");
        // Expected variables; a null value means the variable must be absent.
        QTest::addColumn<QVariantMap>("variables");

        using S = std::optional<QString>;
        const QVariant absent;
        QTest::newRow("whatsapp by default") << S() << S() << S() << S() << QString() << "src/main.ts" << 384
                                             << QVariantMap { { "WHATSAPP_ACCOUNT_NAME", "acct" } };
        QTest::newRow("unknown code runs as whatsapp")
            << S("FAX") << S() << S() << S() << QString() << "src/main.ts" << 384
            << QVariantMap { { "WHATSAPP_ACCOUNT_NAME", "acct" }, { "LINKEDIN_ACCOUNT_NAME", absent } };
        QTest::newRow("linkedin without login state drops the inherited HIDDEN")
            << S("LINKEDIN") << S() << S("Profile 1") << S() << QString() << "src/linkedin-main.ts" << 128
            << QVariantMap { { "LINKEDIN_ACCOUNT_NAME", "acct" },
                             { "LINKEDIN_HIDDEN", absent },
                             { "LINKEDIN_CHROME_PROFILE", "Profile 1" },
                             { "WHATSAPP_ACCOUNT_NAME", absent } };
        QTest::newRow("linkedin with login state")
            << S("LINKEDIN") << S() << S("") << S() << ".pavonet-linkedin/acct"
            << "src/linkedin-main.ts" << 128
            << QVariantMap { { "LINKEDIN_HIDDEN", "1" }, { "LINKEDIN_CHROME_PROFILE", absent } };
        QTest::newRow("email") << S("EMAIL") << S("pa ss") << S() << S("me@example.com") << QString()
                               << "src/email-main.ts" << 128
                               << QVariantMap { { "EMAIL_USER", "me@example.com" }, { "EMAIL_PASS", "pa ss" } };
        QTest::newRow("email without secret replaces the inherited one")
            << S("EMAIL") << S() << S() << S() << QString() << "src/email-main.ts" << 128
            << QVariantMap { { "EMAIL_USER", "" }, { "EMAIL_PASS", "" } };
        QTest::newRow("telegram") << S("TELEGRAM") << S("123:tok") << S() << S() << QString() << "src/telegram-main.ts"
                                  << 128 << QVariantMap { { "TELEGRAM_BOT_TOKEN", "123:tok" } };
        QTest::newRow("discord without secret")
            << S("DISCORD") << S() << S() << S() << QString() << "src/discord-main.ts" << 128
            << QVariantMap { { "DISCORD_BOT_TOKEN", "" } };
        QTest::newRow("slack") << S("SLACK") << S(R"({"app":"xapp","bot":"xoxb"})") << S() << S() << QString()
                               << "src/slack-main.ts" << 128
                               << QVariantMap { { "SLACK_APP_TOKEN", "xapp" }, { "SLACK_BOT_TOKEN", "xoxb" } };
        QTest::newRow("slack with a field missing")
            << S("SLACK") << S(R"({"app":"xapp"})") << S() << S() << QString() << "src/slack-main.ts" << 128
            << QVariantMap { { "SLACK_APP_TOKEN", "xapp" }, { "SLACK_BOT_TOKEN", "" } };
        QTest::newRow("slack secret that is not a JSON object")
            << S("SLACK") << S("xoxb-plain") << S() << S() << QString() << "src/slack-main.ts" << 128
            << QVariantMap { { "SLACK_APP_TOKEN", absent }, { "SLACK_BOT_TOKEN", absent } };
        QTest::newRow("instagram with login state")
            << S("INSTAGRAM") << S() << S("Insta") << S() << ".pavonet-instagram/acct"
            << "src/instagram-main.ts" << 128
            << QVariantMap { { "META_MODE", "instagram" },
                             { "META_ACCOUNT_NAME", "acct" },
                             { "META_HIDDEN", "1" },
                             { "META_CHROME_PROFILE", "Insta" } };
        QTest::newRow("messenger, login state of another channel")
            << S("MESSENGER") << S() << S() << S() << ".pavonet-instagram/acct"
            << "src/messenger-main.ts" << 128
            << QVariantMap { { "META_MODE", "messenger" }, { "META_HIDDEN", absent } };
        QTest::newRow("sms") << S("SMS") << S(R"({"sid":"AC1","auth":"au","from":"+100"})") << S() << S() << QString()
                             << "src/twilio-main.ts" << 128
                             << QVariantMap { { "TWILIO_SID", "AC1" },
                                              { "TWILIO_AUTH", "au" },
                                              { "TWILIO_FROM", "+100" } };
        QTest::newRow("sms secret with a number")
            << S("SMS") << S(R"({"sid":"AC1","auth":"au","from":100})") << S() << S() << QString()
            << "src/twilio-main.ts" << 128 << QVariantMap { { "TWILIO_SID", absent }, { "TWILIO_FROM", absent } };
        QTest::newRow("imessage") << S("IMESSAGE") << S() << S() << S() << QString() << "src/imessage-main.ts" << 128
                                  << QVariantMap { { "WHATSAPP_ACCOUNT_NAME", absent } };
    }

    // A keyring that waits (locked, asking the user) holds up only the engine that needs the secret; a stop before
    // the secret comes starts nothing.
    void engineWaitsForItsSecretWithoutBlocking()
    {
        EngineFixture f;
        const Account account = EngineFixture::account(QStringLiteral("bot"), QStringLiteral("TELEGRAM"));
        f.secrets.seed(Keychain::service, account.slug, QStringLiteral("123:tok"));
        f.secrets.setAnswerLater(true);
        f.manager.start(account);
        QCOMPARE(f.launchCount(), 0);
        f.manager.stop(account);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(f.launchCount(), 0);

        f.manager.start(account);
        QTRY_COMPARE(f.launchCount(), 1);
        QCOMPARE(f.fake.launches().first().value("env").toObject().value("TELEGRAM_BOT_TOKEN").toString(),
                 QStringLiteral("123:tok"));
    }

    // A keyring that keeps silent: once the start has waited long enough the row says so and what to do, instead of
    // "Starting…" for good; the engine still starts when the keyring answers after all.
    void aSilentKeyringIsNamedAndALateAnswerStillStarts()
    {
        EngineFixture f;
        const Account account = EngineFixture::account(QStringLiteral("bot"), QStringLiteral("TELEGRAM"));
        f.secrets.seed(Keychain::service, account.slug, QStringLiteral("123:tok"));
        f.secrets.setAnswerLater(true);
        f.manager.start(account);
        f.scheduler.advance(Keychain::answerWaitMs - 1);
        QCOMPARE(f.status(account), WAStatus::Starting);
        f.scheduler.advance(1);
        QCOMPARE(f.status(account), WAStatus::Error);
        QCOMPARE(f.manager.runtime(account.id).lastLog,
                 u"Starting bot failed: the keyring did not answer. Unlock the keyring (your desktop's password "
                 "manager) and connect again."_s);

        QTRY_COMPARE(f.launchCount(), 1);
        QCOMPARE(f.fake.launches().first().value("env").toObject().value("TELEGRAM_BOT_TOKEN").toString(),
                 QStringLiteral("123:tok"));
        QVERIFY(f.manager.runtime(account.id).lastLog != EngineManager::keyringSilentText(account));
    }

    void launchesWithTheChannelsCommandLineAndEnvironment()
    {
        QFETCH(std::optional<QString>, channelRaw);
        QFETCH(std::optional<QString>, secret);
        QFETCH(std::optional<QString>, chromeProfile);
        QFETCH(std::optional<QString>, email);
        QFETCH(QString, loginState);
        QFETCH(QString, script);
        QFETCH(int, heap);
        QFETCH(QVariantMap, variables);

        const ScopedEnv hiddenLinkedIn("LINKEDIN_HIDDEN", "1");
        const ScopedEnv hiddenMeta("META_HIDDEN", "1");
        const ScopedEnv mcpPort("MCP_HTTP_PORT", "9999");
        const ScopedEnv emailPass("EMAIL_PASS", "inherited");
        const ScopedEnv logLevel("LOG_LEVEL", "debug");
        const ScopedEnv path("PATH", qgetenv("PATH"));
        EngineFixture f;
        Account account = EngineFixture::account(QStringLiteral("acct"), channelRaw);
        account.chromeProfile = chromeProfile;
        account.email = email;
        if (secret)
            f.secrets.seed(Keychain::service, account.slug, *secret);
        if (!loginState.isEmpty())
            QVERIFY(QDir(f.fake.homeDir()).mkpath(loginState));

        f.manager.start(account);
        QTRY_COMPARE(f.launchCount(), 1);

        const QJsonObject launch = f.fake.launches().first();
        QCOMPARE(launch.value("argv").toArray().toVariantList(),
                 QVariantList({ FakeEngine::program(), QStringLiteral("--max-old-space-size=%1").arg(heap),
                                "--max-semi-space-size=2", "--experimental-strip-types", "--no-warnings",
                                f.fake.engineDir() + QLatin1Char('/') + script }));
        QCOMPARE(launch.value("cwd").toString(), f.fake.engineDir());
        const QJsonObject env = launch.value("env").toObject();
        QCOMPARE(env.value("LOG_LEVEL").toString(), QStringLiteral("info"));
        QVERIFY(!env.contains("MCP_HTTP_PORT"));
        QCOMPARE(env.value("PATH").toString(), qEnvironmentVariable("PATH") + pathExtension);
        for (auto it = variables.cbegin(); it != variables.cend(); ++it) {
            if (it.value().isNull())
                QVERIFY2(!env.contains(it.key()), qPrintable(it.key()));
            else
                QCOMPARE(env.value(it.key()).toString(), it.value().toString());
        }
    }

    void pathExtensionStandsAloneWithoutAnInheritedPath()
    {
        EngineFixture f;
        const ScopedEnv path("PATH", "");
        f.manager.start(EngineFixture::account(QStringLiteral("acct")));
        QTRY_COMPARE(f.launchCount(), 1);
        QCOMPARE(f.fake.launches().first().value("env").toObject().value("PATH").toString(), pathExtension.mid(1));
    }

    void startOfARunningEngineLaunchesNothing()
    {
        EngineFixture f;
        const Account account = EngineFixture::account(QStringLiteral("acct"));
        f.manager.start(account);
        f.manager.start(account);
        f.manager.markRead(account, QStringLiteral("c"));
        QTRY_COMPARE(f.fake.commandLines().size(), 1);
        QCOMPARE(f.launchCount(), 1);
        QVERIFY(f.manager.isRunning(account));
    }

    void restartsAfter2To30SecondsThenGivesUp()
    {
        EngineFixture f;
        f.fake.setScenario(crashAfterStart);
        const Account account = EngineFixture::account(QStringLiteral("acct"));
        f.manager.start(account);

        const QList<qint64> delays = { 2000, 4000, 8000, 16000, 30000 };
        for (int i = 0; i < delays.size(); ++i) {
            QTRY_COMPARE(f.scheduler.pendingDelays(), QList<qint64> { delays.at(i) });
            QCOMPARE(statusText(f, account), QStringLiteral("connecting"));
            QCOMPARE(f.launchCount(), i + 1);
            f.scheduler.advance(delays.at(i) - 1);
            QCOMPARE(f.launchCount(), i + 1);
            f.scheduler.advance(1);
        }
        QTRY_COMPARE(statusText(f, account), QStringLiteral("error"));
        QCOMPARE(f.manager.runtime(account.id).lastLog,
                 QStringLiteral("Engine kept crashing — auto-restart gave up after 5 tries."));
        QCOMPARE(f.launchCount(), 6);
        QCOMPARE(f.scheduler.pendingCount(), 0);
    }

    // Once the database file is gone (saving stopped), an engine that ends is not started again: it would open
    // whatever is at the database's path now.
    void anEngineThatEndsAfterTheDatabaseWentAwayIsNotRestarted()
    {
        EngineFixture f;
        f.fake.setScenario(QStringLiteral("write booting\\n\nwait-command markRead\nexit 3\n"));
        const Account account = EngineFixture::account(QStringLiteral("acct"));
        f.manager.start(account);
        QTRY_COMPARE(f.launchCount(), 1);
        for (const QString& suffix : { QString(), QStringLiteral("-wal"), QStringLiteral("-shm") })
            QFile::remove(f.database.path() + suffix);
        QTRY_VERIFY(f.database.db().fileGone());
        f.manager.markRead(account, QStringLiteral("c"));
        QTRY_COMPARE(statusText(f, account), QStringLiteral("stopped"));
        QCOMPARE(f.scheduler.pendingCount(), 0);
        QCOMPARE(f.launchCount(), 1);
    }

    // Stopping the database's clients (its file went away) kills a running engine with its process group, where the
    // tools it runs live; after it no engine starts again, not even a restart that was waiting for its delay.
    void noEngineStartsOnceTheDatabasesClientsWereStopped()
    {
        EngineFixture f;
        f.fake.setScenario(crashAfterStart);
        const Account restarting = EngineFixture::account(QStringLiteral("restarting"));
        f.manager.start(restarting);
        QTRY_COMPARE(f.scheduler.pendingDelays(), QList<qint64> { 2000 });
        f.fake.setScenario(QStringLiteral("write booting\\n\n"));
        const Account running = EngineFixture::account(QStringLiteral("running"));
        f.manager.start(running);
        QTRY_COMPARE(f.launchCount(), 2);
        const qint64 pid = recordPid(f.fake.launches().constLast());
        QCOMPARE(qint64(::getpgid(pid_t(pid))), pid);

        QCOMPARE(ChildProcess::stopDatabaseClients(f.database.db().path()), QList<qint64> { pid });
        QTRY_COMPARE(statusText(f, running), QStringLiteral("stopped"));
        f.scheduler.advance(2000);
        f.manager.start(running);

        for (const Account& account : { restarting, running }) {
            QCOMPARE(statusText(f, account), QStringLiteral("error"));
            QCOMPARE(f.manager.runtime(account.id).lastLog, EngineManager::databaseGoneText());
        }
        QCOMPARE(f.scheduler.pendingCount(), 0);
        QCOMPARE(f.launchCount(), 2);
    }

    void runtimeThatCannotStartIsAnErrorInItsOwnWords_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("lastLog");
        // Debian 12's node 18 rejects an option the engines need.
        QTest::newRow("runtime too old")
            << u"stderr /usr/bin/node: bad option: --experimental-strip-types\\n\nexit 9\n"_s
            << EngineManager::startFailureText(u"/usr/bin/node: bad option: --experimental-strip-types"_s, 9);
        QTest::newRow("nothing said") << u"exit 3\n"_s << EngineManager::startFailureText(QString(), 3);
        QTest::newRow("the last line of many")
            << u"stderr warning: something\\nError: Cannot find module '/x/src/main.ts'\\n\nexit 1\n"_s
            << EngineManager::startFailureText(u"Error: Cannot find module '/x/src/main.ts'"_s, 1);
    }

    void runtimeThatCannotStartIsAnErrorInItsOwnWords()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, lastLog);
        EngineFixture f;
        f.fake.setScenario(scenario);
        const Account account = EngineFixture::account(QStringLiteral("acct"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^EngineManager.start: acct: Engine could not start"_s));
        f.manager.start(account);
        QTRY_COMPARE(statusText(f, account), QStringLiteral("error"));
        QCOMPARE(f.manager.runtime(account.id).lastLog, lastLog);
        QVERIFY(lastLog.endsWith(u"Engines need Node.js 22.6 or newer: install it, or set PAVONET_NODE to one."_s));
        // Starting it again would fail the same way.
        QCOMPARE(f.scheduler.pendingCount(), 0);
        QCOMPARE(f.launchCount(), 1);
    }

    void restartCounterResetsOnlyWhenTheEngineConnects()
    {
        EngineFixture f;
        f.fake.setScenario(QStringLiteral("event {\"type\":\"status\",\"state\":\"open\"}\nexit 3\n"));
        const Account account = EngineFixture::account(QStringLiteral("acct"));
        f.manager.start(account);
        for (int i = 0; i < 3; ++i) {
            QTRY_COMPARE(f.scheduler.pendingDelays(), QList<qint64> { 2000 });
            if (i == 2)
                f.fake.setScenario(crashAfterStart);
            f.scheduler.advance(2000);
        }
        // Without "open" the count goes on, and a start by hand does not reset it either.
        QTRY_COMPARE(f.scheduler.pendingDelays(), QList<qint64> { 4000 });
        f.manager.start(account);
        QCOMPARE(f.scheduler.pendingCount(), 0);
        QTRY_COMPARE(f.scheduler.pendingDelays(), QList<qint64> { 8000 });
        QCOMPARE(f.launchCount(), 5);
    }

    void stopDuringTheBackOffCancelsTheRestart()
    {
        EngineFixture f;
        f.fake.setScenario(crashAfterStart);
        const Account account = EngineFixture::account(QStringLiteral("acct"));
        f.manager.start(account);
        QTRY_COMPARE(f.scheduler.pendingCount(), 1);

        f.manager.stop(account);

        QCOMPARE(f.scheduler.pendingCount(), 0);
        QCOMPARE(statusText(f, account), QStringLiteral("stopped"));
        f.scheduler.advance(60'000);
        QCOMPARE(f.launchCount(), 1);
    }

    void removalDuringTheBackOffCancelsTheRestart()
    {
        QTemporaryDir dir;
        AccountStore accounts(dir.filePath(QStringLiteral("accounts.json")));
        FakeEngine fake;
        fake.setScenario(crashAfterStart);
        FakeSecretStore secrets;
        Keychain keychain(secrets);
        ManualScheduler scheduler;
        LocalDB db(dir.filePath(QStringLiteral("qorvlocal.db")));
        EngineManager manager(db, keychain, scheduler, &accounts);
        const Account kept = accounts.add(QStringLiteral("Kept"), Channel::WhatsApp);
        const Account removed = accounts.add(QStringLiteral("Gone"), Channel::WhatsApp);
        manager.start(kept);
        manager.start(removed);
        QTRY_COMPARE(scheduler.pendingCount(), 2);

        accounts.remove(removed);

        QCOMPARE(scheduler.pendingCount(), 1);
        QCOMPARE(waStatusRawValue(manager.runtime(removed.id).status), QStringLiteral("stopped"));
        scheduler.advance(2000);
        QTRY_COMPARE(fake.launches().size(), qsizetype(3));
        QCOMPARE(fake.launches().last().value("env").toObject().value("WHATSAPP_ACCOUNT_NAME").toString(), kept.slug);
    }

    void loggedOutEngineIsNotRestarted()
    {
        EngineFixture f;
        f.fake.setScenario(QStringLiteral("event {\"type\":\"status\",\"state\":\"logged_out\"}\nexit 0\n"));
        const Account account = EngineFixture::account(QStringLiteral("acct"));
        f.manager.start(account);
        QTRY_VERIFY(!f.fake.records("exit").isEmpty());
        QTRY_VERIFY(!f.manager.isRunning(account));
        QCOMPARE(statusText(f, account), QStringLiteral("logged_out"));
        QCOMPARE(f.scheduler.pendingCount(), 0);
    }

    void stoppedEngineThatEndsStaysStopped()
    {
        EngineFixture f;
        const Account account = EngineFixture::account(QStringLiteral("acct"));
        f.manager.start(account);
        QTRY_COMPARE(f.launchCount(), 1);
        const qint64 pid = recordPid(f.fake.launches().first());

        f.manager.stop(account);

        QTRY_VERIFY(!processAlive(pid));
        QCOMPARE(f.fake.records("sigterm").size(), qsizetype(1));
        QCOMPARE(statusText(f, account), QStringLiteral("stopped"));
        f.scheduler.advance(60'000);
        QCOMPARE(f.launchCount(), 1);
    }

    void lateEndOfAStoppedPredecessorLeavesItsSuccessorAlone()
    {
        EngineFixture f;
        f.fake.setScenario(QStringLiteral("ignore-sigterm\nevent {\"type\":\"log\",\"msg\":\"ready\"}\n"));
        const Account account = EngineFixture::account(QStringLiteral("acct"));
        f.manager.start(account);
        QTRY_COMPARE(f.manager.runtime(account.id).lastLog, QStringLiteral("ready"));
        const qint64 predecessor = recordPid(f.fake.launches().first());

        f.manager.stop(account);
        QTRY_COMPARE(f.fake.records("sigterm").size(), qsizetype(1));
        f.manager.start(account);
        QTRY_COMPARE(f.launchCount(), 2);
        const qint64 successor = recordPid(f.fake.launches().last());
        QVERIFY(processAlive(predecessor));

        // The grace ends: the predecessor that ignored SIGTERM is killed, and its end arrives now.
        f.scheduler.advance(EngineManager::stopGraceMs);
        QTRY_VERIFY(!processAlive(predecessor));

        QVERIFY(f.manager.isRunning(account));
        QVERIFY(statusText(f, account) != QStringLiteral("connecting"));
        QVERIFY(f.manager.writeCommand(account, QJsonObject { { "cmd", "sync" } }));
        QTRY_COMPARE(f.fake.records("command").size(), qsizetype(1));
        QCOMPARE(recordPid(f.fake.records("command").first()), successor);
        f.scheduler.advance(60'000);
        QCOMPARE(f.launchCount(), 2);
    }

    void stopAllTerminatesThenKillsWhatIgnoresIt()
    {
        EngineFixture f;
        f.fake.setScriptScenario(QStringLiteral("src/main.ts"),
                                 QStringLiteral("event {\"type\":\"log\",\"msg\":\"ready\"}\n"));
        f.fake.setScriptScenario(QStringLiteral("src/telegram-main.ts"),
                                 QStringLiteral("ignore-sigterm\nevent {\"type\":\"log\",\"msg\":\"ready\"}\n"));
        const Account polite = EngineFixture::account(QStringLiteral("polite"));
        const Account stubborn = EngineFixture::account(QStringLiteral("stubborn"), QStringLiteral("TELEGRAM"));
        f.manager.start(polite);
        f.manager.start(stubborn);
        QTRY_COMPARE(f.manager.runtime(polite.id).lastLog, QStringLiteral("ready"));
        QTRY_COMPARE(f.manager.runtime(stubborn.id).lastLog, QStringLiteral("ready"));
        QList<qint64> pids;
        for (const QJsonObject& launch : f.fake.launches())
            pids << recordPid(launch);

        QTest::ignoreMessage(QtInfoMsg, "EngineManager.stopAll: stopping 2 engine process(es)");
        QTest::ignoreMessage(QtWarningMsg, "EngineManager.stopAll: killed 1 engine(s) that ignored SIGTERM");
        f.manager.stopAll();

        for (qint64 pid : pids)
            QVERIFY(!processAlive(pid));
        const QList<QJsonObject> terms = f.fake.records("sigterm");
        QCOMPARE(terms.size(), qsizetype(2));
        QCOMPARE(terms.at(0).value("ignored").toBool() || terms.at(1).value("ignored").toBool(), true);
        QCOMPARE(f.scheduler.pendingCount(), 0);
        QVERIFY(!f.manager.isRunning(polite) && !f.manager.isRunning(stubborn));
        // Statuses are left as they were at quit.
        QCOMPARE(statusText(f, polite), QStringLiteral("starting"));
    }

    void enginesDieWithTheApplication()
    {
        FakeEngine fake;
        fake.setScenario(QStringLiteral("event {\"type\":\"log\",\"msg\":\"ready\"}\n"));
        QProcess host;
        host.start(QCoreApplication::applicationDirPath() + QStringLiteral("/engine_host"), { FakeEngine::program() });
        QVERIFY(host.waitForFinished(TestWait::timeoutMs));
        QCOMPARE(host.exitStatus(), QProcess::CrashExit);
        const qint64 engine = host.readAllStandardOutput().trimmed().toLongLong();
        QVERIFY(engine > 0);
        QTRY_VERIFY(!processAlive(engine));
    }

    void launchFailureShowsAnErrorAndIsNotRetried()
    {
        EngineFixture f;
        const ScopedEnv node("PAVONET_NODE", "/nonexistent/node");
        const Account account = EngineFixture::account(QStringLiteral("acct"));
        f.manager.start(account);
        QTRY_COMPARE(statusText(f, account), QStringLiteral("error"));
        QVERIFY(f.manager.runtime(account.id).lastLog.startsWith(QStringLiteral("Failed to launch engine: ")));
        QVERIFY(!f.manager.isRunning(account));
        QCOMPARE(f.scheduler.pendingCount(), 0);
    }

    void missingEngineSaysWhereItWasLookedFor()
    {
        EngineFixture f;
        QTemporaryDir empty;
        const QString folder = empty.filePath(QStringLiteral("no-engine"));
        const ScopedEnv dir("PAVONET_ENGINE_DIR", QFile::encodeName(folder));
        const Account account = EngineFixture::account(QStringLiteral("acct"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^EngineManager.start: acct: Engine could not start"_s));
        f.manager.start(account);
        QCOMPARE(statusText(f, account), QStringLiteral("error"));
        const QString lastLog = f.manager.runtime(account.id).lastLog;
        QCOMPARE(lastLog, EngineManager::missingEngineText(folder, QStringLiteral("src/main.ts")));
        QVERIFY(lastLog.contains(folder) && lastLog.contains(u"PAVONET_ENGINE_DIR"_s));
        QVERIFY(!f.manager.isRunning(account));
        QCOMPARE(f.launchCount(), 0);
        QCOMPARE(f.scheduler.pendingCount(), 0);
    }

    void resetRemovesOnlyTheAccountsLoginState_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<std::optional<QString>>("channelRaw");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("removed");
        QTest::newRow("whatsapp") << "work" << std::optional<QString>() << ".whatsapp-baileys/work" << true;
        QTest::newRow("linkedin") << "work" << std::optional<QString>("LINKEDIN") << ".pavonet-linkedin/work" << true;
        QTest::newRow("email uses the whatsapp folder")
            << "work" << std::optional<QString>("EMAIL") << ".whatsapp-baileys/work" << true;
        QTest::newRow("dot dot") << ".." << std::optional<QString>() << ".whatsapp-baileys" << false;
        QTest::newRow("empty slug") << "" << std::optional<QString>() << ".whatsapp-baileys" << false;
    }

    void resetRemovesOnlyTheAccountsLoginState()
    {
        QFETCH(QString, slug);
        QFETCH(std::optional<QString>, channelRaw);
        QFETCH(QString, folder);
        QFETCH(bool, removed);
        EngineFixture f;
        const QDir home(f.fake.homeDir());
        QVERIFY(home.mkpath(folder + QStringLiteral("/creds")));
        QVERIFY(home.mkpath(QStringLiteral(".whatsapp-baileys/other")));
        f.fake.setScenario(QStringLiteral("event {\"type\":\"qr\",\"qr\":\"2@x\"}\n"
                                          "event {\"type\":\"mcp\",\"state\":\"listening\",\"url\":\"http://m\"}\n"
                                          "event {\"type\":\"log\",\"msg\":\"ready\"}\n"));
        const Account account = EngineFixture::account(slug, channelRaw);
        f.manager.start(account);
        QTRY_COMPARE(f.manager.runtime(account.id).lastLog, QStringLiteral("ready"));
        if (!removed)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("EngineManager.resetAuth: refused .*invalid slug"));

        f.manager.resetAuth(account);

        QCOMPARE(home.exists(folder), !removed);
        QVERIFY(home.exists(QStringLiteral(".whatsapp-baileys/other")));
        const RuntimeState state = f.manager.runtime(account.id);
        QCOMPARE(waStatusRawValue(state.status), QStringLiteral("stopped"));
        QVERIFY(!state.qr && !state.userName);
        QCOMPARE(state.mcpURL, std::optional<QString>(QStringLiteral("http://m")));
        QCOMPARE(state.lastLog, QStringLiteral("ready"));
    }

    void resetRemovesALinkedLoginStateWithoutFollowingIt()
    {
        EngineFixture f;
        QTemporaryDir outside;
        QFile precious(outside.filePath(QStringLiteral("precious")));
        QVERIFY(precious.open(QIODevice::WriteOnly));
        precious.close();
        QVERIFY(QDir(f.fake.homeDir()).mkpath(QStringLiteral(".whatsapp-baileys")));
        const QString link = f.fake.homeDir() + QStringLiteral("/.whatsapp-baileys/work");
        QVERIFY(QFile::link(outside.path(), link));

        f.manager.resetAuth(EngineFixture::account(QStringLiteral("work")));

        QVERIFY(!QFileInfo(link).isSymLink() && !QFileInfo::exists(link));
        QVERIFY(QFileInfo::exists(precious.fileName()));
    }

    void assistantRequestWatchExpiresStaleRequests()
    {
        EngineFixture f;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        QVERIFY(f.database.engineExec(u"INSERT INTO ai_requests(id, prompt, status, created_at) VALUES"
                                      "('old', 'p', 'pending', %1), ('new', 'p', 'pending', %2);"_s.arg(now - 121'000)
                                          .arg(now - 1'000)));

        const JexAI ai;
        f.manager.startAIRequestWatch(ai);
        f.manager.startAIRequestWatch(ai);

        QCOMPARE(f.database.engineScalar(u"SELECT group_concat(id || ':' || status) FROM (SELECT * FROM ai_requests "
                                         "ORDER BY id)"_s),
                 u"new:pending,old:error"_s);
    }
};

PAVONET_TEST_CLASS(TestEngineManager)
#include "TestEngineManager.moc"
