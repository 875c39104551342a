#include "browserqa/DevToolsSocket.h"

#include <QCryptographicHash>
#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

namespace {
// How long a retired socket waits for the browser to take its close before it goes anyway.
constexpr int retireWaitMs = 2000;
// What the browser's answer to the opening request may take at most.
constexpr qsizetype maxHandshakeBytes = 16 * 1024;
// The socket stops reading from the connection once this much waits in it; the browser then waits.
constexpr qint64 readBufferBytes = 1024 * 1024;
const QByteArray acceptSuffix = QByteArrayLiteral("258EAFA5-E914-47DA-95CA-C5AB0DC85B11");

enum Opcode : quint8 { Text = 0x1, Close = 0x8, Pong = 0xA };
enum CloseCode : quint16 { GoingAway = 1001, ProtocolError = 1002 };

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

DevToolsSocket::DevToolsSocket(const QUrl& url, int handshakeTimeoutMs)
    : DevToolsTransport(DevToolsFrameReader::Framing::WebSocket)
    , m_url(url)
    , m_handshakeTimeoutMs(handshakeTimeoutMs)
    , m_key(randomBytes(16).toBase64())
{
}

DevToolsSocket::~DevToolsSocket() = default;

void DevToolsSocket::open()
{
    m_socket = new QTcpSocket(this);
    m_device = m_socket;
    // The browser listens on loopback; a proxy from the environment must not stand in between.
    m_socket->setProxy(QNetworkProxy::NoProxy);
    m_socket->setReadBufferSize(readBufferBytes);
    // A listener that takes the connection and never answers would leave the page connected with nothing coming.
    m_handshakeTimer = new QTimer(this);
    m_handshakeTimer->setSingleShot(true);
    connect(m_handshakeTimer, &QTimer::timeout, this, [this] {
        fail(tr("The browser did not answer the page connection within %1 seconds.")
                 .arg(QString::number(m_handshakeTimeoutMs / 1000.0)));
        m_socket->abort();
    });
    connect(m_socket, &QTcpSocket::connected, this, [this] {
        const QByteArray path = m_url.path(QUrl::FullyEncoded).toUtf8()
            + (m_url.hasQuery() ? "?" + m_url.query(QUrl::FullyEncoded).toUtf8() : QByteArray());
        m_socket->write("GET " + (path.isEmpty() ? QByteArray("/") : path) + " HTTP/1.1\r\nHost: "
                        + m_url.host(QUrl::FullyEncoded).toUtf8() + ':' + QByteArray::number(m_url.port(80))
                        + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + m_key
                        + "\r\nSec-WebSocket-Version: 13\r\n\r\n");
    });
    connect(m_socket, &QTcpSocket::readyRead, this, [this] {
        if (m_done)
            m_socket->readAll();
        else if (!m_open)
            readHandshake();
        else
            readMore();
    });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error != QAbstractSocket::RemoteHostClosedError)
            fail(m_socket->errorString());
    });
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        if (m_retired)
            emit retired();
        else
            endWhenRead(tr("The browser closed the page connection."));
    });
    m_handshakeTimer->start(m_handshakeTimeoutMs);
    m_socket->connectToHost(m_url.host(), quint16(m_url.port(80)));
}

void DevToolsSocket::sendText(const QByteArray& utf8)
{
    if (m_done)
        return;
    if (!m_open) {
        m_queue.append(utf8);
        return;
    }
    sendFrame(Text, utf8);
}

void DevToolsSocket::retire(quint16 code)
{
    if (m_retired)
        return;
    const bool closable = canClose();
    m_retired = true;
    m_done = true;
    m_queue.clear();
    if (!closable) {
        emit retired();
        return;
    }
    QTimer::singleShot(retireWaitMs, this, &DevToolsSocket::retired);
    sendClose(code);
}

void DevToolsSocket::finish()
{
    if (canClose())
        sendClose(GoingAway);
    // A close handed over just before (by retire) would go with the socket's buffer.
    if (m_socket)
        m_socket->flush();
}

bool DevToolsSocket::canClose() const
{
    return m_socket && m_open && !m_closeSent && m_socket->state() == QAbstractSocket::ConnectedState;
}

void DevToolsSocket::readHandshake()
{
    // Peeked until whole: the frames after it stay in the socket for the reader.
    const QByteArray buffered = m_socket->peek(maxHandshakeBytes);
    const qsizetype end = buffered.indexOf("\r\n\r\n");
    if (end < 0) {
        if (buffered.size() >= maxHandshakeBytes)
            fail(tr("The browser's answer to the page connection was too long."));
        return;
    }
    const QByteArray answer = m_socket->read(end + 4);
    const QList<QByteArray> lines = answer.first(end).split('\n');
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
    m_handshakeTimer->stop();
    m_open = true;
    const QList<QByteArray> queued = std::exchange(m_queue, {});
    for (const QByteArray& text : queued)
        sendFrame(Text, text);
    readMore();
}

void DevToolsSocket::handleControl(const DevToolsFrameReader::Output& out)
{
    for (const QByteArray& ping : out.pings)
        sendFrame(Pong, ping);
    if (!out.error.isEmpty()) {
        sendClose(ProtocolError);
        fail(out.error);
        return;
    }
    if (out.closed) {
        // The close is answered with its code; the browser then ends the connection. Its reason wins over the end of
        // the connection that may have been seen first.
        sendClose(out.closeCode ? out.closeCode : 1000);
        if (!out.closeReason.isEmpty())
            m_endReason = out.closeReason;
        else if (!m_endReason)
            m_endReason = tr("The browser closed the page connection.");
    }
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
    m_socket->write(frame);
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
