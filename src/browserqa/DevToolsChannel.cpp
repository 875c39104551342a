#include "browserqa/DevToolsChannel.h"

#include "base/WorkerRead.h"

#include <QPointer>

DevToolsChannel::DevToolsChannel(std::unique_ptr<DevToolsTransport> transport, QObject* parent)
    : QObject(parent)
    , m_thread(new QThread)
    , m_transport(transport.release())
{
    m_thread->setObjectName(QStringLiteral("devtools"));
    m_transport->moveToThread(m_thread);
    connect(m_transport, &DevToolsTransport::delivered, this, &DevToolsChannel::take);
    connect(m_transport, &DevToolsTransport::failed, this, &DevToolsChannel::failed);
    connect(m_transport, &DevToolsTransport::retired, this, &QObject::deleteLater);
    m_thread->start();
    QMetaObject::invokeMethod(m_transport, &DevToolsTransport::open, Qt::QueuedConnection);
}

DevToolsChannel::~DevToolsChannel()
{
    // Whatever the transport delivers from now on finds no channel: its connections die with this object.
    QMetaObject::invokeMethod(
        m_transport,
        [transport = m_transport] {
            transport->finish();
            delete transport;
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    letThreadFinish(m_thread);
}

void DevToolsChannel::sendText(const QString& text)
{
    if (m_retired)
        return;
    QMetaObject::invokeMethod(
        m_transport, [transport = m_transport, utf8 = text.toUtf8()] { transport->sendText(utf8); },
        Qt::QueuedConnection);
}

void DevToolsChannel::dispose(QImage picture)
{
    QMetaObject::invokeMethod(
        m_transport, [picture = std::move(picture)] {}, Qt::QueuedConnection);
}

void DevToolsChannel::retire(quint16 code)
{
    if (m_retired)
        return;
    m_retired = true;
    // Signals already queued for this object must change nothing either.
    blockSignals(true);
    QMetaObject::invokeMethod(
        m_transport, [transport = m_transport, code] { transport->retire(code); }, Qt::QueuedConnection);
}

void DevToolsChannel::take(const QList<DevToolsMessage>& batch)
{
    const QPointer<DevToolsChannel> alive(this);
    for (const DevToolsMessage& message : batch) {
        // A receiver may have retired this channel on a message.
        if (m_retired)
            return;
        emit messageReceived(message);
        if (!alive)
            return;
    }
    // The batch goes with the call, so what is left of its pictures is let go there too.
    QMetaObject::invokeMethod(
        m_transport, [transport = m_transport, batch] { transport->resume(); }, Qt::QueuedConnection);
}
