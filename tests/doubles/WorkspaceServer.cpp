#include "WorkspaceServer.h"

#include "web/WebApi.h"

#include "TestWait.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QSettings>

namespace {
constexpr int waitMs = TestWait::timeoutMs;
}

QJsonObject WorkspaceServer::Request::json() const
{
    return QJsonDocument::fromJson(body).object();
}

WorkspaceServer::WorkspaceServer()
{
    // Debian's interpreter, which the install step provides: a version manager's shim earlier on the path forks a
    // dozen processes per start, which on a loaded machine took longer than the wait below.
    const QString system = QStringLiteral("/usr/bin/python3");
    m_process.setProgram(QFileInfo(system).isExecutable() ? system : QStringLiteral("python3"));
    m_process.setArguments({ QStringLiteral(WORKSPACE_SERVER_SCRIPT) });
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

WorkspaceServer::~WorkspaceServer()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Closing its input is the server's signal to stop.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(waitMs))
        m_process.kill();
    m_process.waitForFinished(waitMs);
}

bool WorkspaceServer::start()
{
    m_process.start();
    if (!m_process.waitForStarted(waitMs))
        return false;
    while (m_baseUrl.isEmpty()) {
        if (!m_process.canReadLine() && !m_process.waitForReadyRead(waitMs))
            return false;
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            if (line.startsWith(QLatin1String("listening ")))
                m_baseUrl = line.mid(10);
        }
    }
    return true;
}

void WorkspaceServer::useAsBase(const QString& suffix) const
{
    QSettings().setValue(WebApi::baseUrlKey, m_baseUrl + suffix);
}

void WorkspaceServer::script(const QString& method, const QString& path, int status, const QJsonObject& answer)
{
    QJsonObject entry = answer;
    entry.insert(QStringLiteral("cmd"), QStringLiteral("script"));
    entry.insert(QStringLiteral("method"), method);
    entry.insert(QStringLiteral("path"), path);
    entry.insert(QStringLiteral("status"), status);
    command(entry);
}

void WorkspaceServer::reset()
{
    command({ { QStringLiteral("cmd"), QStringLiteral("reset") } });
    m_requests.clear();
}

QList<WorkspaceServer::Request> WorkspaceServer::requests()
{
    // The server prints a request before it answers it, so after the acknowledgement every request whose answer
    // the test has seen is in the log.
    command({ { QStringLiteral("cmd"), QStringLiteral("sync") } });
    return m_requests;
}

QList<WorkspaceServer::Request> WorkspaceServer::requests(const QString& path)
{
    QList<Request> matching;
    for (const Request& request : requests()) {
        if (request.path == path)
            matching << request;
    }
    return matching;
}

void WorkspaceServer::command(const QJsonObject& command)
{
    const int expected = m_acks + 1;
    m_process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    m_process.waitForBytesWritten(waitMs);
    while (m_acks < expected) {
        readLines();
        if (m_acks < expected && !m_process.waitForReadyRead(waitMs)) {
            qWarning("WorkspaceServer.command: the server did not answer");
            return;
        }
    }
}

void WorkspaceServer::readLines()
{
    while (m_process.canReadLine()) {
        const QByteArray line = m_process.readLine().trimmed();
        if (line == "ok") {
            ++m_acks;
        } else if (line.startsWith("request ")) {
            const QJsonObject entry = QJsonDocument::fromJson(line.mid(8)).object();
            Request request;
            request.method = entry.value(QStringLiteral("method")).toString();
            request.target = entry.value(QStringLiteral("target")).toString();
            request.path = entry.value(QStringLiteral("path")).toString();
            const QJsonObject headers = entry.value(QStringLiteral("headers")).toObject();
            for (auto it = headers.begin(); it != headers.end(); ++it)
                request.headers.insert(it.key(), it.value().toString());
            request.body = entry.value(QStringLiteral("body")).toString().toUtf8();
            m_requests << request;
        }
    }
}
