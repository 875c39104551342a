// A stand-in for the MCP server script, started the way the application starts the real one (as the runtime, with
// the script path as its last argument) or by a test as a stale server or a foreign listener.
//
// It listens on 127.0.0.1:$QORV_MCP_PORT, prints "listening" once bound and answers every HTTP request under /mcp
// with a small JSON body. Set by the environment:
//   FAKE_MCP_RECORD=<file>        appends one JSON line per start: pid, argv, cwd and the whole environment
//   FAKE_MCP_EXIT_AFTER_MS=<n>    exits with code 1 n ms after binding (0: at once)
//   FAKE_MCP_LINGER_MS=<n>        on SIGTERM, closes the port at once but exits only n ms later
// It exits with code 3 when the port cannot be bound.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <csignal>
#include <cstdio>

namespace {
volatile sig_atomic_t terminateRequested = 0;

void noteTerminate(int)
{
    terminateRequested = 1;
}

void record(const QString& path)
{
    QJsonObject environment;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const QString& key : system.keys())
        environment.insert(key, system.value(key));
    const QJsonObject line { { QStringLiteral("pid"), qint64(QCoreApplication::applicationPid()) },
                             { QStringLiteral("argv"), QJsonArray::fromStringList(QCoreApplication::arguments()) },
                             { QStringLiteral("cwd"), QDir::currentPath() },
                             { QStringLiteral("env"), environment } };
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
}

void answer(QTcpSocket* socket)
{
    const QByteArray request = socket->peek(socket->bytesAvailable());
    if (!request.contains("\r\n\r\n"))
        return;
    const QByteArray target = request.split(' ').value(1);
    const bool mcp = target == "/mcp" || target.startsWith("/mcp/") || target.startsWith("/mcp?");
    const QByteArray body = mcp ? QByteArray(R"({"jsonrpc":"2.0","result":{}})") : QByteArray("not found");
    socket->write((mcp ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") + QByteArray("Content-Length: ")
                  + QByteArray::number(body.size()) + "\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n"
                  + body);
    socket->disconnectFromHost();
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);

    const QString recordPath = qEnvironmentVariable("FAKE_MCP_RECORD");
    if (!recordPath.isEmpty())
        record(recordPath);

    bool portOk = false;
    const quint16 port = quint16(qEnvironmentVariableIntValue("QORV_MCP_PORT", &portOk));
    QTcpServer server;
    if (!portOk || !server.listen(QHostAddress::LocalHost, port)) {
        std::fprintf(stderr, "fake_mcp: cannot listen on port %u: %s\n", unsigned(port),
                     qPrintable(server.errorString()));
        return 3;
    }
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { answer(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    std::printf("listening\n");
    std::fflush(stdout);

    bool exitOk = false;
    const int exitAfterMs = qEnvironmentVariableIntValue("FAKE_MCP_EXIT_AFTER_MS", &exitOk);
    if (exitOk)
        QTimer::singleShot(exitAfterMs, &app, [] { QCoreApplication::exit(1); });

    bool lingerOk = false;
    const int lingerMs = qEnvironmentVariableIntValue("FAKE_MCP_LINGER_MS", &lingerOk);
    if (lingerOk) {
        std::signal(SIGTERM, noteTerminate);
        auto* watch = new QTimer(&app);
        QObject::connect(watch, &QTimer::timeout, &app, [watch, lingerMs, &server] {
            if (!terminateRequested)
                return;
            watch->stop();
            server.close();
            QTimer::singleShot(lingerMs, [] { QCoreApplication::exit(0); });
        });
        watch->start(10);
    }
    return app.exec();
}
