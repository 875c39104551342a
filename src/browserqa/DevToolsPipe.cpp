#include "browserqa/DevToolsPipe.h"

#include <QLocalSocket>

#include <unistd.h>

namespace {
// The socket stops reading from the pipe once this much waits in it; the browser then waits.
constexpr qint64 readBufferBytes = 1024 * 1024;
} // namespace

DevToolsPipe::DevToolsPipe(int descriptor)
    : DevToolsTransport(DevToolsFrameReader::Framing::NulEnded)
    , m_descriptor(descriptor)
{
}

DevToolsPipe::~DevToolsPipe()
{
    // Not yet handed to a socket, which would otherwise close it.
    if (!m_socket && m_descriptor >= 0)
        ::close(m_descriptor);
}

void DevToolsPipe::open()
{
    m_socket = new QLocalSocket(this);
    m_device = m_socket;
    m_socket->setReadBufferSize(readBufferBytes);
    connect(m_socket, &QLocalSocket::readyRead, this, [this] {
        if (m_done)
            m_socket->readAll();
        else
            readMore();
    });
    connect(m_socket, &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError error) {
        if (error != QLocalSocket::PeerClosedError)
            fail(m_socket->errorString());
    });
    connect(m_socket, &QLocalSocket::disconnected, this,
            [this] { endWhenRead(tr("The browser closed its debugging pipe.")); });
    if (!m_socket->setSocketDescriptor(m_descriptor))
        fail(tr("The browser's debugging pipe could not be used: %1").arg(m_socket->errorString()));
}

void DevToolsPipe::sendText(const QByteArray& utf8)
{
    if (m_done)
        return;
    // JSON escapes every control character, so a NUL inside a message cannot end it early.
    m_socket->write(utf8);
    m_socket->write("", 1);
}

void DevToolsPipe::retire(quint16 code)
{
    Q_UNUSED(code)
    m_done = true;
    if (m_socket)
        m_socket->abort();
    emit retired();
}
