#include "TestRegistry.h"

#include "platform/SingleInstance.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// Exit codes of tests/doubles/instance_client.
constexpr int kClientForwarded = 0;
constexpr int kClientNotAcknowledged = 5;

const QString kCallback = QStringLiteral("qorv-companion://auth?code=c0de&state=s1");

mode_t modeOf(const QString& path)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode;
}

std::unique_ptr<QProcess> startClient(const QStringList& arguments)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(QStringLiteral(PAVONET_INSTANCE_CLIENT));
    process->setArguments(arguments);
    process->start();
    return process;
}

// Runs a second start that forwards to `socketPath` and returns its exit code; the event loop keeps running
// meanwhile, so an in-process primary can accept it.
int forwardFromClient(const QString& socketPath, const QStringList& urls)
{
    const auto process = startClient(QStringList { socketPath } + urls);
    QSignalSpy finished(process.get(), &QProcess::finished);
    if (!process->waitForStarted() || !finished.wait(TestWait::timeoutMs))
        return -1;
    return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
}

// Connects without the SingleInstance client, sends `bytes` and closes the sending direction, as a broken or
// hostile program of the same user might.
std::unique_ptr<QLocalSocket> sendRaw(const QString& socketPath, const QByteArray& bytes)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socketPath);
    std::memcpy(address.sun_path, path.constData(), path.size());
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        return nullptr;
    for (qsizetype sent = 0; sent < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + sent, bytes.size() - sent);
        if (n <= 0)
            break;
        sent += n;
    }
    ::shutdown(fd, SHUT_WR);
    auto socket = std::make_unique<QLocalSocket>();
    socket->setSocketDescriptor(fd, QLocalSocket::ConnectedState, QIODevice::ReadOnly);
    return socket;
}
} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void forwardsUrlsToRunningInstance_data();
    void forwardsUrlsToRunningInstance();
    void simultaneousStartsElectOnePrimary();
    void takesOverSocketLeftByCrashedRun();
    void startHoldingTheLockWithoutListeningIsNotReplaced();
    void busyInstanceStillReceivesAndConfirms();
    void startWithoutConfirmationFails();
    void answersTheLongestQuestion();
    void dropsMalformedMessages_data();
    void dropsMalformedMessages();
    void socketFolderMustBePrivate_data();
    void socketFolderMustBePrivate();
    void defaultSocketPathFollowsRuntimeFolder_data();
    void defaultSocketPathFollowsRuntimeFolder();

private:
    QString socketIn(const QTemporaryDir& dir) const { return dir.filePath(QStringLiteral("app.instance")); }
};

void TestSingleInstance::forwardsUrlsToRunningInstance_data()
{
    QTest::addColumn<QStringList>("urls");
    QTest::newRow("sign-in callback") << QStringList { kCallback };
    QTest::newRow("several, in order") << QStringList { QStringLiteral("qorv-companion://b"),
                                                        QStringLiteral("qorv-companion://a"),
                                                        QStringLiteral("qorv-companion://c") };
    QTest::newRow("non-ASCII text") << QStringList { QStringLiteral(
        "qorv-companion://auth?name=Zo\u00eb \u65e5\u672c") };
    QTest::newRow("none: activation") << QStringList {};
}

void TestSingleInstance::forwardsUrlsToRunningInstance()
{
    QFETCH(QStringList, urls);
    QTemporaryDir dir;
    SingleInstance primary(socketIn(dir));
    QCOMPARE(primary.claim({}), SingleInstance::Role::Primary);
    QStringList received;
    connect(&primary, &SingleInstance::urlReceived, this, [&received](const QString& url) { received << url; });
    QSignalSpy activations(&primary, &SingleInstance::activationRequested);

    QCOMPARE(forwardFromClient(primary.socketPath(), urls), kClientForwarded);

    if (urls.isEmpty()) {
        QTRY_COMPARE(activations.size(), 1);
        QVERIFY(received.isEmpty());
    } else {
        QTRY_COMPARE(received.size(), urls.size());
        QCOMPARE(received, urls);
        QCOMPARE(activations.size(), 0);
    }
}

void TestSingleInstance::simultaneousStartsElectOnePrimary()
{
    QTemporaryDir dir;
    const QString path = socketIn(dir);
    std::vector<std::unique_ptr<QProcess>> starts;
    QStringList sent;
    for (int i = 0; i < 4; ++i) {
        sent << QStringLiteral("qorv-companion://start/%1").arg(i);
        starts.push_back(startClient({ QStringLiteral("--serve"), path, sent.last() }));
    }

    // Every start but one forwards and ends; the one left runs as the primary.
    const auto countFinished = [&starts] {
        return std::count_if(starts.begin(), starts.end(),
                             [](const auto& p) { return p->state() == QProcess::NotRunning; });
    };
    QTRY_COMPARE_WITH_TIMEOUT(countFinished(), 3, TestWait::timeoutMs);
    const auto primary
        = std::find_if(starts.begin(), starts.end(), [](const auto& p) { return p->state() != QProcess::NotRunning; });
    QVERIFY(primary != starts.end());
    const int primaryIndex = int(primary - starts.begin());
    for (int i = 0; i < 4; ++i) {
        if (i != primaryIndex) {
            QCOMPARE(starts[i]->exitStatus(), QProcess::NormalExit);
            QCOMPARE(starts[i]->exitCode(), kClientForwarded);
        }
    }

    QStringList expected;
    for (int i = 0; i < 4; ++i) {
        if (i != primaryIndex)
            expected << QStringLiteral("url ") + sent.at(i);
    }
    QByteArray output;
    const auto lineCount = [&output, &primary] {
        output += (*primary)->readAllStandardOutput();
        return output.count('\n');
    };
    QTRY_VERIFY_WITH_TIMEOUT(lineCount() >= 4, TestWait::timeoutMs);
    QStringList lines = QString::fromUtf8(output).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.takeFirst(), QStringLiteral("primary"));
    lines.sort();
    QCOMPARE(lines, expected);

    (*primary)->kill();
    (*primary)->waitForFinished();
}

void TestSingleInstance::takesOverSocketLeftByCrashedRun()
{
    QTemporaryDir dir;
    const QString path = socketIn(dir);
    const auto crashed = startClient({ QStringLiteral("--serve"), path });
    QVERIFY(crashed->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(crashed->canReadLine(), TestWait::timeoutMs);
    QCOMPARE(crashed->readLine().trimmed(), QByteArray("primary"));
    crashed->kill();
    QVERIFY(crashed->waitForFinished());
    QVERIFY2(S_ISSOCK(modeOf(path)), "a killed primary leaves its socket file behind");

    SingleInstance successor(path);
    QCOMPARE(successor.claim({}), SingleInstance::Role::Primary);
    QSignalSpy urls(&successor, &SingleInstance::urlReceived);
    QCOMPARE(forwardFromClient(path, { kCallback }), kClientForwarded);
    QTRY_COMPARE(urls.size(), 1);
    QCOMPARE(urls.at(0).at(0).toString(), kCallback);
}

void TestSingleInstance::startHoldingTheLockWithoutListeningIsNotReplaced()
{
    // Another start that has taken the lock but is not listening yet: this start must neither listen beside it
    // nor forward into nothing.
    QTemporaryDir dir;
    const QString path = socketIn(dir);
    const int lock
        = ::open(QFile::encodeName(path + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    QVERIFY(lock >= 0);
    QCOMPARE(::flock(lock, LOCK_EX | LOCK_NB), 0);

    SingleInstance late(path);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^SingleInstance\\.claim: another start")));
    QCOMPARE(late.claim({ kCallback }), SingleInstance::Role::Failed);
    QVERIFY(!QFile::exists(path));

    ::close(lock);
    SingleInstance next(path);
    QCOMPARE(next.claim({}), SingleInstance::Role::Primary);
}

void TestSingleInstance::busyInstanceStillReceivesAndConfirms()
{
    QTemporaryDir dir;
    SingleInstance primary(socketIn(dir));
    QCOMPARE(primary.claim({}), SingleInstance::Role::Primary);
    QSignalSpy urls(&primary, &SingleInstance::urlReceived);

    // Right after it took the connection, the running instance is busy for longer than its own receive deadline.
    auto* server = primary.findChild<QLocalServer*>();
    QVERIFY(server);
    connect(server, &QLocalServer::newConnection, this, [] { QThread::sleep(6); });
    const auto client = startClient({ primary.socketPath(), kCallback });
    QVERIFY(client->waitForStarted());
    QSignalSpy finished(client.get(), &QProcess::finished);
    QVERIFY(finished.wait(TestWait::timeoutMs));
    QCOMPARE(client->exitCode(), kClientForwarded);
    QCOMPARE(urls.size(), 1);
    QCOMPARE(urls.at(0).at(0).toString(), kCallback);
}

void TestSingleInstance::startWithoutConfirmationFails()
{
    // Something listens at the path and takes the message, but never confirms it.
    QTemporaryDir dir;
    QLocalServer silent;
    QVERIFY(silent.listen(socketIn(dir)));
    connect(&silent, &QLocalServer::newConnection, this, [&silent] {
        while (QLocalSocket* socket = silent.nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, socket, [socket] {
                socket->readAll();
                socket->abort();
            });
        }
    });
    QCOMPARE(forwardFromClient(silent.fullServerName(), { kCallback }), kClientNotAcknowledged);
}

void TestSingleInstance::answersTheLongestQuestion()
{
    QTemporaryDir dir;
    SingleInstance primary(socketIn(dir));
    QCOMPARE(primary.claim({}), SingleInstance::Role::Primary);
    primary.setAskHandler([](const QString& question, SingleInstance::AskReply reply) {
        reply(QString::number(question.size()));
        return SingleInstance::AskerGone();
    });
    // The largest question the asking side lets through, header included, is read whole.
    const QByteArray question(64 * 1024, 'q');
    const auto raw
        = sendRaw(primary.socketPath(), "pavonet-ask/1 " + QByteArray::number(question.size()) + '\n' + question);
    QVERIFY(raw);
    QByteArray answer;
    QTRY_VERIFY((answer += raw->readAll()).size() >= 14 || raw->state() == QLocalSocket::UnconnectedState);
    answer += raw->readAll();
    QCOMPARE(answer, QByteArray("answer 5\n65536"));
}

void TestSingleInstance::dropsMalformedMessages_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray header = "pavonet-instance/2 ";
    QTest::newRow("nothing sent") << QByteArray();
    QTest::newRow("another protocol") << QByteArray("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    QTest::newRow("older protocol version") << QByteArray("pavonet-instance/1 0\n");
    QTest::newRow("newer protocol version") << QByteArray("pavonet-instance/3 0\n");
    QTest::newRow("count not a number") << header + "one\nqorv-companion://a\n";
    QTest::newRow("negative count") << header + "-1\n";
    QTest::newRow("fewer URLs than announced") << header + "2\nqorv-companion://a\n";
    QTest::newRow("more URLs than announced") << header + "1\nqorv-companion://a\nqorv-companion://b\n";
    QTest::newRow("sender died mid-line") << header + "1\nqorv-companion://a";
    QTest::newRow("invalid UTF-8") << header + "1\nqorv-companion://\xff\xfe\n";
    QTest::newRow("control characters") << header + "1\nqorv-companion://a\x1b[2J\n";
    QTest::newRow("carriage return") << header + "1\nqorv-companion://a\r\n";
    QTest::newRow("empty URL") << header + "1\n\n";
    QByteArray many = header + "17\n";
    for (int i = 0; i < 17; ++i)
        many += "qorv-companion://" + QByteArray::number(i) + '\n';
    QTest::newRow("too many URLs") << many;
    QTest::newRow("oversized") << header + "1\nqorv-companion://" + QByteArray(70 * 1024, 'a') + '\n';
}

void TestSingleInstance::dropsMalformedMessages()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    SingleInstance primary(socketIn(dir));
    QCOMPARE(primary.claim({}), SingleInstance::Role::Primary);
    QSignalSpy urls(&primary, &SingleInstance::urlReceived);
    QSignalSpy activations(&primary, &SingleInstance::activationRequested);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^SingleInstance\\.receive: dropped")));
    const auto raw = sendRaw(primary.socketPath(), bytes);
    QVERIFY(raw);
    // The primary closes the connection once it has judged the message.
    QTRY_COMPARE(raw->state(), QLocalSocket::UnconnectedState);
    QCOMPARE(urls.size(), 0);
    QCOMPARE(activations.size(), 0);

    // Still serving afterwards.
    QCOMPARE(forwardFromClient(primary.socketPath(), { kCallback }), kClientForwarded);
    QTRY_COMPARE(urls.size(), 1);
    QCOMPARE(activations.size(), 0);
}

void TestSingleInstance::socketFolderMustBePrivate_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("private folder") << QStringLiteral("0700") << true;
    QTest::newRow("missing folder is made private") << QStringLiteral("missing") << true;
    QTest::newRow("folder others can enter") << QStringLiteral("0755") << false;
    QTest::newRow("folder the group can write") << QStringLiteral("0770") << false;
    QTest::newRow("link to a private folder") << QStringLiteral("link") << false;
}

void TestSingleInstance::socketFolderMustBePrivate()
{
    QFETCH(QString, setup);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("run"));
    if (setup == QLatin1String("link")) {
        QVERIFY(QDir().mkdir(dir.filePath(QStringLiteral("target"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("target")), folder));
    } else if (setup != QLatin1String("missing")) {
        QVERIFY(QDir().mkdir(folder));
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), setup.toUInt(nullptr, 8)), 0);
    }

    SingleInstance instance(folder + QStringLiteral("/app.instance"));
    if (!accepted)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^SingleInstance\\.claim: refusing")));
    const SingleInstance::Role role = instance.claim({});
    if (!accepted) {
        QCOMPARE(role, SingleInstance::Role::Failed);
        QVERIFY(!QFile::exists(instance.socketPath()));
        return;
    }
    QCOMPARE(role, SingleInstance::Role::Primary);
    QCOMPARE(modeOf(folder) & 0777, mode_t(0700));
    const mode_t socketMode = modeOf(instance.socketPath());
    QVERIFY(S_ISSOCK(socketMode));
    QCOMPARE(socketMode & 077, mode_t(0));
}

void TestSingleInstance::defaultSocketPathFollowsRuntimeFolder_data()
{
    const QString fallback = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/" PAVONET_APP_ID "/" PAVONET_APP_ID ".instance");
    QTest::addColumn<QByteArray>("runtime");
    QTest::addColumn<QString>("expected");
    QTest::newRow("runtime folder") << QByteArray("/run/user/4242/")
                                    << QStringLiteral("/run/user/4242/" PAVONET_APP_ID ".instance");
    QTest::newRow("unset") << QByteArray() << fallback;
    QTest::newRow("relative") << QByteArray("run/user") << fallback;
}

void TestSingleInstance::defaultSocketPathFollowsRuntimeFolder()
{
    QFETCH(QByteArray, runtime);
    QFETCH(QString, expected);
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", runtime);
    const QString path = SingleInstance::defaultSocketPath();
    qputenv("XDG_RUNTIME_DIR", saved);
    QCOMPARE(path, expected);
}

PAVONET_TEST_CLASS(TestSingleInstance)
#include "TestSingleInstance.moc"
