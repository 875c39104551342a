#include "doubles/PageServer.h"

#include <QTcpSocket>

PageServer::PageServer(QObject* parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

bool PageServer::listen(quint16 port)
{
    return m_server.listen(QHostAddress::LocalHost, port);
}

QString PageServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

void PageServer::route(const QByteArray& method, const QByteArray& path, const Answer& answer)
{
    m_routes.insert(method + ' ' + path, answer);
}

QList<PageServer::Request> PageServer::requests(const QByteArray& path) const
{
    QList<Request> found;
    for (const Request& request : m_requests) {
        if (request.target.split('?').first() == path)
            found.append(request);
    }
    return found;
}

void PageServer::serve(QTcpSocket* socket)
{
    // Peeked, not read, until the request is whole: an upgrade is handed over with its bytes still unread.
    if (socket->property("answered").toBool()) {
        socket->readAll();
        return;
    }
    const QByteArray buffered = socket->peek(socket->bytesAvailable());
    if (!buffered.contains("\r\n\r\n"))
        return;
    socket->setProperty("answered", true);
    if (m_upgrade && buffered.left(buffered.indexOf("\r\n\r\n")).toLower().contains("upgrade: websocket")) {
        disconnect(socket, nullptr, this, nullptr);
        disconnect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        m_upgrade(socket);
        return;
    }
    socket->readAll();
    const QList<QByteArray> lines = buffered.left(buffered.indexOf("\r\n\r\n")).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    Request request { requestLine.value(0), requestLine.value(1), {} };
    for (const QByteArray& line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    m_requests.append(request);
    if (m_silent)
        return;
    const Answer answer = m_routes.value(request.method + ' ' + request.target.split('?').first(),
                                         Answer { 404, "Not Found", "text/plain", "missing" });
    socket->write("HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + answer.reason + "\r\n");
    socket->write("Content-Type: " + answer.contentType + "\r\n");
    socket->write("Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n");
    socket->write("Cache-Control: no-store\r\nConnection: close\r\n\r\n");
    socket->write(answer.body);
    socket->disconnectFromHost();
}
