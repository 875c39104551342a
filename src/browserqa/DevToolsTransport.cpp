#include "browserqa/DevToolsTransport.h"

#include <QIODevice>

namespace {
// What one read takes from the device; the device itself buffers at most about as much again.
constexpr qint64 readChunkBytes = 1024 * 1024;
} // namespace

DevToolsTransport::DevToolsTransport(DevToolsFrameReader::Framing framing)
    : m_reader(framing)
{
}

DevToolsTransport::~DevToolsTransport() = default;

void DevToolsTransport::resume()
{
    m_waiting = false;
    readMore();
}

DevToolsMessage DevToolsTransport::withPicture(QJsonObject json)
{
    // A screencast frame carries its picture in its parameters, a screenshot in its answer.
    const QString holder = json.value(QStringLiteral("method")) == QLatin1String("Page.screencastFrame")
        ? QStringLiteral("params")
        : QStringLiteral("result");
    QJsonObject part = json.value(holder).toObject();
    const QJsonValue data = part.value(QStringLiteral("data"));
    if (!data.isString())
        return { std::move(json), QImage() };
    QImage picture;
    const QByteArray::FromBase64Result bytes
        = QByteArray::fromBase64Encoding(data.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (bytes)
        picture = QImage::fromData(*bytes);
    part.remove(QStringLiteral("data"));
    json.insert(holder, part);
    return { std::move(json), std::move(picture) };
}

void DevToolsTransport::readMore()
{
    while (!m_done && !m_waiting && m_device) {
        if (m_device->bytesAvailable() <= 0) {
            if (m_endReason)
                fail(*m_endReason);
            return;
        }
        DevToolsFrameReader::Output out;
        m_reader.feed(m_device->read(readChunkBytes), out);
        if (!out.messages.isEmpty()) {
            QList<DevToolsMessage> batch;
            batch.reserve(out.messages.size());
            for (QJsonObject& message : out.messages)
                batch.append(withPicture(std::move(message)));
            m_waiting = true;
            emit delivered(batch);
        }
        // Said after the batch, which the receiver therefore handles first.
        handleControl(out);
    }
}

void DevToolsTransport::endWhenRead(const QString& reason)
{
    if (!m_endReason)
        m_endReason = reason;
    readMore();
}

void DevToolsTransport::fail(const QString& reason)
{
    if (m_done)
        return;
    m_done = true;
    emit failed(reason);
}
