#include "TestRegistry.h"

#include "db/LocalDB.h"
#include "doubles/FakeEngine.h"
#include "doubles/SessionBus.h"
#include "doubles/SilentSecretService.h"
#include "engines/AccountStore.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace TestMainProcessFile {
namespace {
// A loopback port nobody listens on right now.
quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
}

// The real application binary, headless, without a session bus (no secret service, no portal) unless it is given the
// test's private one.
class AppProcess final
{
public:
    enum class Bus { None, TestBus };

    explicit AppProcess(const QStringList& arguments = {},
                        QProcessEnvironment env = QProcessEnvironment::systemEnvironment(), Bus bus = Bus::None)
    {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (bus == Bus::None)
            env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        // Its MCP server stays off the real port, where a running Pavonet of the user's may listen.
        if (!env.contains(QStringLiteral("PAVONET_MCP_PORT")))
            env.insert(QStringLiteral("PAVONET_MCP_PORT"), QString::number(freePort()));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_process, &QProcess::readyRead, [this] { m_output += m_process.readAll(); });
        m_process.start(QStringLiteral(PAVONET_BIN), arguments);
    }
    ~AppProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    QProcess& process() { return m_process; }
    QString output() const { return QString::fromUtf8(m_output); }

private:
    QProcess m_process;
    QByteArray m_output;
};

const QString windowShown = QStringLiteral("PavonetApp.start: main window shown");

// The environment with data, preferences, cache and runtime folders (the instance socket's) of the given folder.
QProcessEnvironment privateFolders(const QTemporaryDir& xdg)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name :
         { "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR" }) {
        const QString folder = xdg.filePath(QString::fromLatin1(name));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QString::fromLatin1(name), folder);
    }
    return env;
}

// The permission bits of a path, -1 when it does not exist.
int modeOf(const QString& path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

} // namespace

class TestMainProcess final : public QObject
{
    Q_OBJECT

private slots:
    void secondStartForwardsItsUrlToTheRunningInstance()
    {
        AppProcess primary;
        QTRY_VERIFY_WITH_TIMEOUT(primary.output().contains(windowShown), TestWait::timeoutMs);

        QProcess second;
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(QStringLiteral(PAVONET_BIN), { QStringLiteral("qorv-companion://auth?code=secret-code-1") });
        QVERIFY(second.waitForFinished(TestWait::timeoutMs));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY2(!second.readAll().contains("main window shown"), "the second start opened a window");

        // No sign-in was started by the running instance, so the callback is refused, and its code is not logged.
        QTRY_VERIFY_WITH_TIMEOUT(primary.output().contains(QStringLiteral("SessionStore.handleCallback")),
                                 TestWait::timeoutMs);
        QVERIFY(!primary.output().contains(QStringLiteral("secret-code-1")));
    }

    void terminationSignalRunsTheOrderlyShutdown()
    {
        AppProcess app;
        QTRY_VERIFY_WITH_TIMEOUT(app.output().contains(windowShown), TestWait::timeoutMs);
        app.process().terminate();
        QVERIFY(app.process().waitForFinished(TestWait::timeoutMs));
        QCOMPARE(app.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.process().exitCode(), 0);

        const QString out = app.output();
        const qsizetype shutdown = out.indexOf(QStringLiteral("AppDelegate.applicationWillTerminate"));
        const qsizetype recording = out.indexOf(QStringLiteral("CallRecorder.stopForQuit"));
        const qsizetype engines = out.indexOf(QStringLiteral("EngineManager.stopAll"));
        QVERIFY2(shutdown >= 0 && recording > shutdown && engines > recording, qPrintable(out));
    }

    // The keyring never answers the start's lookup (a locked keyring's prompt nobody answers): a termination still
    // ends the process, and a start made while it quits becomes the running instance instead of waiting for it.
    void quitLeavesAnUnansweredKeyringAndHandsOverTheInstance()
    {
        PAVONET_SKIP_WITHOUT_SESSION_BUS();
        SilentSecretService keyring;
        QVERIFY(keyring.start());
        QTemporaryDir xdg;
        const QProcessEnvironment env = privateFolders(xdg);

        AppProcess first({}, env, AppProcess::Bus::TestBus);
        QTRY_VERIFY_WITH_TIMEOUT(first.output().contains(windowShown), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!keyring.calls().isEmpty(), 20000);
        first.process().terminate();
        QTRY_VERIFY_WITH_TIMEOUT(first.output().contains(QStringLiteral("SingleInstance.release")), 20000);

        AppProcess second({}, env, AppProcess::Bus::TestBus);
        QTRY_VERIFY_WITH_TIMEOUT(second.output().contains(windowShown), 30000);
        QVERIFY2(second.output().contains(QStringLiteral("SingleInstance.claim: listening on")),
                 qPrintable(second.output()));
        QTRY_COMPARE_WITH_TIMEOUT(first.process().state(), QProcess::NotRunning, 20000);
        QCOMPARE(first.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.process().exitCode(), 0);

        second.process().terminate();
        QTRY_COMPARE_WITH_TIMEOUT(second.process().state(), QProcess::NotRunning, 20000);
        QCOMPARE(second.process().exitCode(), 0);
    }

    // A first start on a fresh home: the data and preferences folders, the database with its -wal and -shm, and the
    // preferences file are this user's alone.
    void firstStartCreatesEverythingOwnerOnly()
    {
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("share")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        AppProcess app({}, env);
        QTRY_VERIFY_WITH_TIMEOUT(app.output().contains(windowShown), TestWait::timeoutMs);

        const QString data = home.filePath(QStringLiteral("share/Pavonet"));
        const QString config = home.filePath(QStringLiteral("config/Pavonet"));
        for (const QString& folder : { data, config })
            QCOMPARE(modeOf(folder), 0700);
        for (const QString& file :
             { data + QStringLiteral("/qorvlocal.db"), data + QStringLiteral("/qorvlocal.db-wal"),
               data + QStringLiteral("/qorvlocal.db-shm"), config + QStringLiteral("/Pavonet.conf") })
            QCOMPARE(modeOf(file), 0600);
    }

    void whatsAppAccountsEngineStartsAtLaunchAndItsMessagesAreStored()
    {
        // The fake runtime through PAVONET_NODE; the application's folders, home and instance socket of its own.
        FakeEngine fake;
        fake.setScriptScenario(QStringLiteral("src/main.ts"),
                               QStringLiteral("event {\"type\":\"status\",\"state\":\"open\"}\n"
                                              "event {\"type\":\"message\",\"convExternalId\":"
                                              "\"491511@s.whatsapp.net\",\"body\":\"hello from the engine\","
                                              "\"providerMsgId\":\"M1\",\"direction\":\"IN\"}\n"));
        QTemporaryDir xdg;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name :
             { "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR" }) {
            const QString folder = xdg.filePath(QString::fromLatin1(name));
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            env.insert(QString::fromLatin1(name), folder);
        }
        const QString data = xdg.filePath(QStringLiteral("XDG_DATA_HOME/Pavonet"));
        QString slug;
        {
            AccountStore accounts(data + QStringLiteral("/accounts.json"));
            slug = accounts.add(QStringLiteral("Phone"), Channel::WhatsApp).slug;
        }

        AppProcess app({}, env);
        QTRY_VERIFY_WITH_TIMEOUT(app.output().contains(windowShown), TestWait::timeoutMs);
        // The MCP server runs on the same runtime; the engine is the launch of the WhatsApp script.
        const auto engineLaunches = [&fake] {
            QList<QJsonObject> found;
            for (const QJsonObject& launch : fake.launches()) {
                if (launch.value(QLatin1String("argv")).toArray().last().toString()
                    == fake.engineDir() + QStringLiteral("/src/main.ts"))
                    found << launch;
            }
            return found;
        };
        QTRY_COMPARE_WITH_TIMEOUT(engineLaunches().size(), 1, TestWait::timeoutMs);
        QCOMPARE(engineLaunches()
                     .constFirst()
                     .value(QLatin1String("env"))
                     .toObject()
                     .value(QLatin1String("WHATSAPP_ACCOUNT_NAME"))
                     .toString(),
                 slug);

        LocalDB db(data + QStringLiteral("/qorvlocal.db"), LocalDB::Schema::Skip);
        const QString body = QStringLiteral("SELECT body FROM unified_message WHERE id='wa:msg:M1'");
        QTRY_COMPARE_WITH_TIMEOUT(db.scalar(body), std::optional<QString>(QStringLiteral("hello from the engine")),
                                  TestWait::timeoutMs);

        app.process().terminate();
        QVERIFY(app.process().waitForFinished(TestWait::timeoutMs));
        QCOMPARE(app.process().exitCode(), 0);
        QVERIFY2(app.output().contains(QStringLiteral("EngineManager.stopAll: stopping 1 engine process(es)")),
                 qPrintable(app.output()));
    }
};

PAVONET_TEST_CLASS(TestMainProcess)
} // namespace TestMainProcessFile
#include "TestMainProcess.moc"
