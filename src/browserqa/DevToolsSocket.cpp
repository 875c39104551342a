#include "browserqa/DevToolsSocket.h"

#include <QNetworkProxy>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

namespace {
// How long a retired socket waits for the browser to take its close before it goes anyway.
constexpr int retireWaitMs = 2000;
} // namespace

DevToolsSocket::DevToolsSocket(const QUrl& url, QObject* parent)
    : QObject(parent)
{
    // The browser listens on loopback; a proxy from the environment must not stand in between.
    m_socket.setProxy(QNetworkProxy::NoProxy);
    connect(&m_socket, &QWebSocket::connected, this, [this] {
        m_open = true;
        flushQueue();
    });
    connect(&m_socket, &QWebSocket::textMessageReceived, this, &DevToolsSocket::messageReceived);
    connect(&m_socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray& bytes) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder(bytes);
        if (!decoder.hasError())
            emit messageReceived(text);
    });
    // Qt 6.4 names the signal error(), beside the getter of the same name.
    connect(&m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this](QAbstractSocket::SocketError) { fail(m_socket.errorString()); });
    connect(&m_socket, &QWebSocket::disconnected, this, [this] {
        const QString reason = m_socket.closeReason();
        fail(reason.isEmpty() ? tr("The browser closed the page connection.") : reason);
    });
    // Opened from the event loop, so that a failure to open reaches the owner's connections made after this.
    QMetaObject::invokeMethod(
        this, [this, url] { m_socket.open(url); }, Qt::QueuedConnection);
}

DevToolsSocket::~DevToolsSocket()
{
    // Hand the close frame to the connection before the socket goes with this object.
    if (m_socket.state() == QAbstractSocket::ConnectedState) {
        disconnect(&m_socket, nullptr, this, nullptr);
        m_socket.close(QWebSocketProtocol::CloseCodeGoingAway);
        m_socket.flush();
    }
}

void DevToolsSocket::sendText(const QString& text)
{
    if (m_done)
        return;
    m_queue.append(text);
    if (m_open)
        flushQueue();
}

void DevToolsSocket::retire(QWebSocketProtocol::CloseCode code)
{
    m_done = true;
    m_queue.clear();
    disconnect(&m_socket, nullptr, this, nullptr);
    // Signals already queued for this object must change nothing either.
    blockSignals(true);
    if (m_socket.state() == QAbstractSocket::UnconnectedState) {
        deleteLater();
        return;
    }
    connect(&m_socket, &QWebSocket::disconnected, this, &QObject::deleteLater);
    QTimer::singleShot(retireWaitMs, this, &QObject::deleteLater);
    m_socket.close(code);
}

void DevToolsSocket::flushQueue()
{
    const QStringList queued = std::exchange(m_queue, {});
    for (const QString& text : queued)
        m_socket.sendTextMessage(text);
}

void DevToolsSocket::fail(const QString& reason)
{
    if (m_done)
        return;
    m_done = true;
    m_queue.clear();
    emit failed(reason);
}
