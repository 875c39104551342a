#include "browserqa/DevToolsSocket.h"

#include "base/WorkerRead.h"
#include "browserqa/DevToolsFrameReader.h"

#include <QCryptographicHash>
#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QTimer>
#include <QtEndian>

namespace {
// How long a retired socket waits for the browser to take its close before it goes anyway.
constexpr int retireWaitMs = 2000;
// What the browser's answer to the opening request may take at most.
constexpr qsizetype maxHandshakeBytes = 16 * 1024;
// Reading pauses while this much waits for the worker; the socket then buffers at most readBufferBytes more and the
// browser waits.
constexpr qsizetype maxInboundBytes = 4 * 1024 * 1024;
constexpr qint64 readBufferBytes = 1024 * 1024;
const QByteArray acceptSuffix = QByteArrayLiteral("258EAFA5-E914-47DA-95CA-C5AB0DC85B11");

enum Opcode : quint8 { Text = 0x1, Close = 0x8, Pong = 0xA };
enum CloseCode : quint16 { ProtocolError = 1002 };

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// The value of a header in the answer's header block, names compared without case.
QByteArray headerValue(const QList<QByteArray>& lines, QByteArrayView name)
{
    for (const QByteArray& line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.first(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.sliced(colon + 1).trimmed();
    }
    return {};
}
} // namespace

DevToolsSocket::DevToolsSocket(const QUrl& url, QObject* parent)
    : QObject(parent)
    , m_url(url)
    , m_key(randomBytes(16).toBase64())
    , m_reader(std::make_shared<DevToolsFrameReader>())
{
    // The browser listens on loopback; a proxy from the environment must not stand in between.
    m_socket.setProxy(QNetworkProxy::NoProxy);
    m_socket.setReadBufferSize(readBufferBytes);
    connect(&m_socket, &QTcpSocket::connected, this, [this] {
        const QByteArray path = m_url.path(QUrl::FullyEncoded).toUtf8()
            + (m_url.hasQuery() ? "?" + m_url.query(QUrl::FullyEncoded).toUtf8() : QByteArray());
        m_socket.write("GET " + (path.isEmpty() ? QByteArray("/") : path) + " HTTP/1.1\r\nHost: "
                       + m_url.host(QUrl::FullyEncoded).toUtf8() + ':' + QByteArray::number(m_url.port(80))
                       + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + m_key
                       + "\r\nSec-WebSocket-Version: 13\r\n\r\n");
    });
    connect(&m_socket, &QTcpSocket::readyRead, this, [this] {
        if (m_done)
            m_socket.readAll();
        else if (!m_open)
            readHandshake();
        else
            readFrames();
    });
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error != QAbstractSocket::RemoteHostClosedError)
            fail(m_socket.errorString());
    });
    connect(&m_socket, &QTcpSocket::disconnected, this,
            [this] { failWhenRead(tr("The browser closed the page connection.")); });
    // Opened from the event loop, so that a failure to open reaches the owner's connections made after this.
    QMetaObject::invokeMethod(
        this, [this] { m_socket.connectToHost(m_url.host(), quint16(m_url.port(80))); }, Qt::QueuedConnection);
}

DevToolsSocket::~DevToolsSocket()
{
    // The socket's own destructor ends the connection, which must reach nobody.
    disconnect(&m_socket, nullptr, this, nullptr);
    // Hand the close frame to the connection before the socket goes with this object.
    if (m_open && !m_closeSent && m_socket.state() == QAbstractSocket::ConnectedState) {
        sendClose(1001);
        m_socket.flush();
    }
}

void DevToolsSocket::sendText(const QString& text)
{
    if (m_done)
        return;
    if (!m_open) {
        m_queue.append(text);
        return;
    }
    sendFrame(Text, text.toUtf8());
}

void DevToolsSocket::retire(quint16 code)
{
    const bool open = m_open && !m_closeSent && m_socket.state() == QAbstractSocket::ConnectedState;
    m_done = true;
    m_queue.clear();
    m_inbound.clear();
    // Signals already queued for this object must change nothing either.
    blockSignals(true);
    if (!open) {
        deleteLater();
        return;
    }
    connect(&m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    QTimer::singleShot(retireWaitMs, this, &QObject::deleteLater);
    sendClose(code);
}

void DevToolsSocket::readHandshake()
{
    m_handshake += m_socket.read(maxHandshakeBytes - m_handshake.size());
    const qsizetype end = m_handshake.indexOf("\r\n\r\n");
    if (end < 0) {
        if (m_handshake.size() >= maxHandshakeBytes)
            fail(tr("The browser's answer to the page connection was too long."));
        return;
    }
    const QList<QByteArray> lines = m_handshake.first(end).split('\n');
    const QByteArray status = lines.first().trimmed();
    const QByteArray expected = QCryptographicHash::hash(m_key + acceptSuffix, QCryptographicHash::Sha1).toBase64();
    if (!status.startsWith("HTTP/1.1 101")) {
        fail(tr("The browser refused the page connection: %1").arg(QString::fromUtf8(status)));
        return;
    }
    if (headerValue(lines, "Sec-WebSocket-Accept") != expected
        || headerValue(lines, "Upgrade").compare("websocket", Qt::CaseInsensitive) != 0) {
        fail(tr("The browser answered the page connection with the wrong handshake."));
        return;
    }
    // What follows the answer is already the first frames.
    const QByteArray rest = m_handshake.sliced(end + 4);
    m_handshake.clear();
    m_open = true;
    if (!rest.isEmpty()) {
        m_inboundBytes += rest.size();
        m_inbound.append(rest);
    }
    const QStringList queued = std::exchange(m_queue, {});
    for (const QString& text : queued)
        sendFrame(Text, text.toUtf8());
    readFrames();
}

void DevToolsSocket::readFrames()
{
    // Paused while enough waits; the browser is held back by the socket's own bounded buffer.
    if (m_inboundBytes < maxInboundBytes && m_socket.bytesAvailable() > 0) {
        QByteArray bytes = m_socket.read(maxInboundBytes - m_inboundBytes);
        m_inboundBytes += bytes.size();
        m_inbound.append(std::move(bytes));
    }
    startReading();
}

void DevToolsSocket::startReading()
{
    if (m_reading || m_done)
        return;
    if (m_inbound.isEmpty()) {
        if (m_endReason && m_socket.bytesAvailable() == 0)
            fail(*m_endReason);
        return;
    }
    m_reading = true;
    m_inboundBytes = 0;
    runOnWorker(
        this,
        [reader = m_reader, chunks = std::exchange(m_inbound, {})] {
            DevToolsFrameReader::Output out;
            for (const QByteArray& chunk : chunks)
                reader->feed(chunk, out);
            return out;
        },
        [this](DevToolsFrameReader::Output out) {
            m_reading = false;
            if (m_done)
                return;
            for (const QJsonObject& message : std::as_const(out.messages)) {
                emit messageReceived(message);
                // A receiver may have retired this socket on a message.
                if (m_done)
                    return;
            }
            for (const QByteArray& ping : std::as_const(out.pings))
                sendFrame(Pong, ping);
            if (!out.error.isEmpty()) {
                sendClose(ProtocolError);
                fail(out.error);
                return;
            }
            if (out.closed) {
                // The close is answered with its code; the browser then ends the connection.
                sendClose(out.closeCode ? out.closeCode : 1000);
                // Its reason wins over the end of the connection that may have been seen first.
                if (!out.closeReason.isEmpty())
                    m_endReason = out.closeReason;
                failWhenRead(tr("The browser closed the page connection."));
                return;
            }
            readFrames();
        });
}

void DevToolsSocket::sendFrame(quint8 opcode, const QByteArray& payload)
{
    // A client masks every frame it sends.
    QByteArray frame;
    frame.reserve(payload.size() + 14);
    frame.append(char(0x80 | opcode));
    if (payload.size() < 126) {
        frame.append(char(0x80 | payload.size()));
    } else if (payload.size() <= 0xFFFF) {
        frame.append(char(0x80 | 126));
        char length[2];
        qToBigEndian<quint16>(quint16(payload.size()), length);
        frame.append(length, 2);
    } else {
        frame.append(char(0x80 | 127));
        char length[8];
        qToBigEndian<quint64>(quint64(payload.size()), length);
        frame.append(length, 8);
    }
    const QByteArray mask = randomBytes(4);
    frame.append(mask);
    const qsizetype start = frame.size();
    frame.append(payload);
    for (qsizetype i = 0; i < payload.size(); ++i)
        frame[start + i] = char(frame[start + i] ^ mask[i % 4]);
    m_socket.write(frame);
}

void DevToolsSocket::sendClose(quint16 code)
{
    if (m_closeSent)
        return;
    m_closeSent = true;
    char payload[2];
    qToBigEndian<quint16>(code, payload);
    sendFrame(Close, QByteArray(payload, 2));
}

void DevToolsSocket::failWhenRead(const QString& reason)
{
    if (!m_endReason)
        m_endReason = reason;
    startReading();
}

void DevToolsSocket::fail(const QString& reason)
{
    if (m_done)
        return;
    m_done = true;
    m_queue.clear();
    m_inbound.clear();
    emit failed(reason);
}
