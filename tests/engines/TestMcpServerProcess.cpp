#include "engines/McpServerProcess.h"

#include "TestRegistry.h"
#include "doubles/ManualScheduler.h"
#include "platform/ChildProcess.h"
#include "platform/ProcProcessTable.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <unistd.h>

namespace TestMcpServerProcessFile {
namespace {
const QString fakeMcp = QStringLiteral(PAVONET_FAKE_MCP);
const QString pathSuffix = QStringLiteral(":/usr/local/bin:/usr/bin:/bin");
const QStringList runtimeFlags { QStringLiteral("--max-old-space-size=96"), QStringLiteral("--max-semi-space-size=2"),
                                 QStringLiteral("--experimental-strip-types"), QStringLiteral("--no-warnings") };

// A port nobody listens on right now.
int unusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The status of a GET, 0 when nothing answers.
int httpStatus(const QString& url)
{
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(url))));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    if (!finished.wait(3000))
        return -1;
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

bool isAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The state follows the parenthesised name; a zombie has already ended.
    return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}

QStringList capturedLines;
QtMessageHandler previousHandler = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    capturedLines << message;
    if (previousHandler)
        previousHandler(type, context, message);
}

int countLines(const QString& part)
{
    return int(std::count_if(capturedLines.cbegin(), capturedLines.cend(),
                             [&part](const QString& line) { return line.contains(part); }));
}
} // namespace

class TestMcpServerProcess : public QObject
{
    Q_OBJECT

private:
    QList<QJsonObject> launches() const
    {
        QList<QJsonObject> records;
        QFile file(m_recordPath);
        if (!file.open(QIODevice::ReadOnly))
            return records;
        // A record still being written has no line end yet: on a loaded machine it is read half made.
        const QByteArray written = file.readAll();
        for (const QByteArray& line : written.left(written.lastIndexOf('\n') + 1).split('\n')) {
            if (!line.isEmpty())
                records << QJsonDocument::fromJson(line).object();
        }
        return records;
    }

    qint64 lastLaunchPid() const
    {
        const QList<QJsonObject> records = launches();
        return records.isEmpty() ? 0 : records.constLast().value(QStringLiteral("pid")).toInteger();
    }

    const ProcProcessTable m_processes;
    std::unique_ptr<QTemporaryDir> m_engineDir;
    QString m_recordPath;
    // A database of each test's own: once its clients are stopped, it stays closed for the rest of the run.
    QString m_database;
    int m_port = 0;

private slots:
    void init()
    {
        m_engineDir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_engineDir->isValid());
        QVERIFY(QDir(m_engineDir->path()).mkpath(QStringLiteral("src")));
        QFile script(m_engineDir->filePath(QStringLiteral("src/qorv-mcp.ts")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        m_recordPath = m_engineDir->filePath(QStringLiteral("launches.jsonl"));
        m_database = m_engineDir->filePath(QStringLiteral("qorvlocal.db"));
        qputenv("FAKE_MCP_RECORD", QFile::encodeName(m_recordPath));
        m_port = unusedPort();
        capturedLines.clear();
        previousHandler = qInstallMessageHandler(captureMessage);
    }

    void cleanup()
    {
        qInstallMessageHandler(previousHandler);
        for (const char* name : { "FAKE_MCP_RECORD", "FAKE_MCP_EXIT_AFTER_MS", "FAKE_MCP_LINGER_MS" })
            qunsetenv(name);
        m_engineDir.reset();
    }

    void configuredPortHonoursTheEnvironment_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("port");
        QTest::newRow("unset") << QByteArray() << McpServerProcess::defaultPort;
        QTest::newRow("a port") << QByteArrayLiteral("18765") << 18765;
        QTest::newRow("not a number") << QByteArrayLiteral("eighty") << McpServerProcess::defaultPort;
        QTest::newRow("zero") << QByteArrayLiteral("0") << McpServerProcess::defaultPort;
        QTest::newRow("above the port range") << QByteArrayLiteral("65536") << McpServerProcess::defaultPort;
    }

    void configuredPortHonoursTheEnvironment()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, port);
        if (value.isNull())
            qunsetenv(McpServerProcess::portVariable);
        else
            qputenv(McpServerProcess::portVariable, value);
        const auto restore = qScopeGuard([] { qunsetenv(McpServerProcess::portVariable); });
        QCOMPARE(McpServerProcess::configuredPort(), port);
        ManualScheduler scheduler;
        // A server not started yet already shows the port it will start on.
        QCOMPARE(McpServerProcess(QString(), QString(), QString(), nullptr, scheduler).mcpPort(), port);
    }

    void launchesOneServerWithTheScriptCommandLine_data()
    {
        QTest::addColumn<bool>("throughEnv");
        QTest::newRow("runtime path") << false;
        QTest::newRow("node found on PATH through /usr/bin/env") << true;
    }

    void launchesOneServerWithTheScriptCommandLine()
    {
        QFETCH(bool, throughEnv);
        const QByteArray savedPath = qgetenv("PATH");
        if (throughEnv) {
            QVERIFY(QFile::link(fakeMcp, m_engineDir->filePath(QStringLiteral("node"))));
            qputenv("PATH", QFile::encodeName(m_engineDir->path()) + ':' + savedPath);
        }
        qputenv("PAVONET_TEST_INHERITED", "kept");
        const QString inheritedPath = qEnvironmentVariable("PATH");
        ManualScheduler scheduler;
        McpServerProcess mcp(throughEnv ? QStringLiteral("/usr/bin/env") : fakeMcp, m_engineDir->path(), m_database,
                             &m_processes, scheduler);

        mcp.startUnifiedMCP(m_port);
        mcp.startUnifiedMCP(m_port);
        QVERIFY(mcp.mcpStarting());
        QTRY_VERIFY(mcp.mcpRunning());
        QVERIFY(!mcp.mcpStarting());
        mcp.startUnifiedMCP(m_port);
        qputenv("PATH", savedPath);
        qunsetenv("PAVONET_TEST_INHERITED");

        QCOMPARE(mcp.mcpURL(), QStringLiteral("http://127.0.0.1:%1/mcp").arg(m_port));
        QTRY_COMPARE(httpStatus(mcp.mcpURL()), 200);
        const QList<QJsonObject> records = launches();
        QCOMPARE(records.size(), 1);
        const QJsonObject launch = records.first();
        const QStringList argv = launch.value(QStringLiteral("argv")).toVariant().toStringList();
        QCOMPARE(argv.mid(1), runtimeFlags + QStringList { m_engineDir->filePath(QStringLiteral("src/qorv-mcp.ts")) });
        QCOMPARE(launch.value(QStringLiteral("cwd")).toString(), m_engineDir->path());
        const QJsonObject env = launch.value(QStringLiteral("env")).toObject();
        QCOMPARE(env.value(QStringLiteral("QORV_MCP_PORT")).toString(), QString::number(m_port));
        QCOMPARE(env.value(QStringLiteral("PATH")).toString(), inheritedPath + pathSuffix);
        QCOMPARE(env.value(QStringLiteral("PAVONET_TEST_INHERITED")).toString(), QStringLiteral("kept"));
        QCOMPARE(scheduler.pendingCount(), 0);
    }

    void restartDelaysGrowWithoutLimitAndStartOverAfterStableUptime()
    {
        ManualScheduler scheduler;
        McpServerProcess mcp(fakeMcp, m_engineDir->path(), m_database, &m_processes, scheduler);
        qputenv("FAKE_MCP_EXIT_AFTER_MS", "0");

        mcp.startUnifiedMCP(m_port);
        const QList<qint64> delays { 2000, 4000, 8000, 16000, 30000, 30000, 30000 };
        for (qsizetype i = 0; i < delays.size(); ++i) {
            QTRY_COMPARE(scheduler.pendingDelays(), QList<qint64> { delays.at(i) });
            QVERIFY(!mcp.mcpRunning());
            if (i == delays.size() - 1)
                qunsetenv("FAKE_MCP_EXIT_AFTER_MS");
            scheduler.advance(delays.at(i));
            QVERIFY(mcp.mcpStarting());
        }
        QTRY_VERIFY(mcp.mcpRunning());
        QTRY_COMPARE(launches().size(), delays.size() + 1);

        // Up for a minute, then a crash: the delays start over.
        scheduler.advance(McpServerProcess::stableUptimeMs);
        QVERIFY(::kill(pid_t(lastLaunchPid()), SIGKILL) == 0);
        QTRY_COMPARE(scheduler.pendingDelays(), QList<qint64> { 2000 });
        QVERIFY(!mcp.mcpRunning());
        QCOMPARE(mcp.mcpPort(), m_port);
    }

    void stopEndsTheServerAndNoRestartFollows()
    {
        ManualScheduler scheduler;
        McpServerProcess mcp(fakeMcp, m_engineDir->path(), m_database, &m_processes, scheduler);
        mcp.startUnifiedMCP(m_port);
        QTRY_VERIFY(mcp.mcpRunning());
        QTRY_COMPARE(launches().size(), 1);
        const qint64 pid = lastLaunchPid();

        mcp.stopUnifiedMCP();

        QVERIFY(!mcp.mcpRunning());
        QTRY_VERIFY(!isAlive(pid));
        QCOMPARE(scheduler.pendingCount(), 0);
    }

    void stopDuringTheRestartWaitCancelsTheRestart()
    {
        ManualScheduler scheduler;
        McpServerProcess mcp(fakeMcp, m_engineDir->path(), m_database, &m_processes, scheduler);
        qputenv("FAKE_MCP_EXIT_AFTER_MS", "0");
        mcp.startUnifiedMCP(m_port);
        QTRY_COMPARE(scheduler.pendingDelays(), QList<qint64> { 2000 });

        mcp.stopUnifiedMCP();
        scheduler.advance(60'000);

        QCOMPARE(scheduler.pendingCount(), 0);
        QVERIFY(!mcp.mcpStarting());
        QVERIFY(!mcp.mcpRunning());
        QCOMPARE(launches().size(), 1);
    }

    // Once the database file is gone its clients are stopped; a server started after that would open whatever is at
    // the path now, also through a restart that was waiting for its delay.
    void noServerStartsOnceTheDatabasesClientsWereStopped_data()
    {
        QTest::addColumn<bool>("running");
        QTest::newRow("running server") << true;
        QTest::newRow("restart waiting for its delay") << false;
    }

    void noServerStartsOnceTheDatabasesClientsWereStopped()
    {
        QFETCH(bool, running);
        ManualScheduler scheduler;
        McpServerProcess mcp(fakeMcp, m_engineDir->path(), m_database, &m_processes, scheduler);
        if (!running)
            qputenv("FAKE_MCP_EXIT_AFTER_MS", "0");
        mcp.startUnifiedMCP(m_port);
        if (running) {
            QTRY_VERIFY(mcp.mcpRunning());
            QTRY_COMPARE(launches().size(), 1);
            const qint64 pid = lastLaunchPid();
            // Its own group, which the stop kills with it: the tools it runs end too.
            QCOMPARE(qint64(::getpgid(pid_t(pid))), pid);
            QCOMPARE(ChildProcess::stopDatabaseClients(m_database), QList<qint64> { pid });
            QTRY_VERIFY(!mcp.mcpRunning());
            QCOMPARE(mcp.mcpError(), QStringLiteral("The MCP server was stopped: the database file is gone."));
        } else {
            QTRY_COMPARE(scheduler.pendingDelays(), QList<qint64> { 2000 });
            QCOMPARE(ChildProcess::stopDatabaseClients(m_database), QList<qint64>());
            scheduler.advance(60'000);
            QCOMPARE(mcp.mcpError(), QStringLiteral("The MCP server could not start: the database file is gone."));
        }
        QCOMPARE(scheduler.pendingCount(), 0);
        QVERIFY(!mcp.mcpRunning());
        QVERIFY(!mcp.mcpStarting());

        mcp.startUnifiedMCP(m_port);
        QVERIFY(!mcp.mcpStarting());
        QCOMPARE(scheduler.pendingCount(), 0);
        QCOMPARE(launches().size(), 1);
    }

    void lateEndOfAStoppedServerLeavesItsSuccessorAlone()
    {
        ManualScheduler scheduler;
        McpServerProcess mcp(fakeMcp, m_engineDir->path(), m_database, &m_processes, scheduler);
        // The first server lets go of the port at once on SIGTERM but ends only a second later.
        qputenv("FAKE_MCP_LINGER_MS", "1000");
        mcp.startUnifiedMCP(m_port);
        QTRY_VERIFY(mcp.mcpRunning());
        QTRY_COMPARE(launches().size(), 1);
        const qint64 firstPid = lastLaunchPid();
        QProcess* first = nullptr;
        for (QProcess* child : mcp.findChildren<QProcess*>()) {
            if (child->processId() == firstPid)
                first = child;
        }
        QVERIFY(first);
        QSignalSpy firstEnded(first, &QProcess::finished);
        qunsetenv("FAKE_MCP_LINGER_MS");

        mcp.stopUnifiedMCP();
        mcp.startUnifiedMCP(mcp.mcpPort());
        QTRY_VERIFY(mcp.mcpRunning());
        // On a slow machine the first may already have ended while its successor started.
        QTRY_COMPARE_WITH_TIMEOUT(firstEnded.size(), 1, TestWait::timeoutMs);

        QVERIFY(mcp.mcpRunning());
        QCOMPARE(scheduler.pendingCount(), 0);
        QTRY_COMPARE(launches().size(), 2);
        QVERIFY(isAlive(lastLaunchPid()));
        QTRY_COMPARE(httpStatus(mcp.mcpURL()), 200);
    }

    void freeingThePortEndsOnlyAStaleServerOfOurs_data()
    {
        QTest::addColumn<bool>("ours");
        QTest::newRow("stale server of ours") << true;
        QTest::newRow("another program") << false;
    }

    void freeingThePortEndsOnlyAStaleServerOfOurs()
    {
        QFETCH(bool, ours);
        QProcess holder;
        holder.setProgram(fakeMcp);
        holder.setArguments(ours ? runtimeFlags
                                    + QStringList { m_engineDir->filePath(QStringLiteral("src/qorv-mcp.ts")) }
                                 : QStringList { QStringLiteral("--foreign") });
        holder.setWorkingDirectory(m_engineDir->path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("FAKE_MCP_RECORD"));
        environment.insert(QStringLiteral("QORV_MCP_PORT"), QString::number(m_port));
        holder.setProcessEnvironment(environment);
        holder.start();
        QTRY_VERIFY(holder.canReadLine());
        QCOMPARE(holder.readLine(), QByteArray("listening\n"));

        ManualScheduler scheduler;
        McpServerProcess mcp(fakeMcp, m_engineDir->path(), m_database, &m_processes, scheduler);
        mcp.startUnifiedMCP(m_port);

        if (ours) {
            QTRY_COMPARE(holder.state(), QProcess::NotRunning);
            QCOMPARE(holder.exitStatus(), QProcess::CrashExit);
            QTRY_VERIFY(mcp.mcpRunning());
            QTRY_COMPARE(httpStatus(mcp.mcpURL()), 200);
            QCOMPARE(countLines(QStringLiteral("port busy")), 0);
        } else {
            // Our server cannot bind, ends, and waits for its restart; the other program keeps the port.
            QTRY_COMPARE(scheduler.pendingDelays(), QList<qint64> { 2000 });
            QCOMPARE(holder.state(), QProcess::Running);
            QCOMPARE(countLines(QStringLiteral("port busy")), 1);
            holder.kill();
            holder.waitForFinished();
        }
        QCOMPARE(launches().size(), 1);
    }
};

PAVONET_TEST_CLASS(TestMcpServerProcess)
} // namespace TestMcpServerProcessFile
#include "TestMcpServerProcess.moc"
