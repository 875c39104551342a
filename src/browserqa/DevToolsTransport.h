#pragma once

#include "browserqa/DevToolsFrameReader.h"

#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class QIODevice;

// One message of the browser as the transport made it: the JSON object, and the picture that its "data" carried (a
// screencast frame, or the answer to a screenshot request), decoded. The data text itself is dropped; a picture that
// does not decode is a null image.
struct DevToolsMessage
{
    QJsonObject json;
    QImage picture;
};

// The bytes of one DevTools connection, moved, cut and parsed on a thread of their own: DevToolsChannel makes the
// thread, moves the transport there and is its only user. Messages go out in batches, and the next batch is read
// only once the last one was taken (resume()): the device's bounded buffer then fills and the browser waits, so at
// most a few megabytes wait between the two threads whatever the browser sends.
//
// Every function runs on the transport's thread. A transport never deletes itself; its channel does.
class DevToolsTransport : public QObject
{
    Q_OBJECT

public:
    ~DevToolsTransport() override;

    virtual void open() = 0;
    // One message, as UTF-8 JSON; kept in order until the connection is open.
    virtual void sendText(const QByteArray& utf8) = 0;
    // Ends the connection (a WebSocket with `code`) and says retired() once the browser has taken it, or after a
    // short wait. Nothing is delivered any more.
    virtual void retire(quint16 code) = 0;
    // Hands over what is owed to the browser (a close) before the transport is deleted.
    virtual void finish() { }
    // The last batch was taken.
    void resume();

    // The picture a message's data carries, decoded, and the data dropped from the message.
    static DevToolsMessage withPicture(QJsonObject json);

signals:
    void delivered(const QList<DevToolsMessage>& batch);
    // The connection could not open, broke or was ended by the browser; once, after every message before it.
    void failed(const QString& reason);
    void retired();

protected:
    explicit DevToolsTransport(DevToolsFrameReader::Framing framing);

    // Reads what the device holds through the reader until a batch is made or nothing is left.
    void readMore();
    // What a read gave besides messages (pings, a close, a broken stream), for the WebSocket.
    virtual void handleControl(const DevToolsFrameReader::Output& out) { Q_UNUSED(out) }
    // The connection ended: said once everything read before it was delivered.
    void endWhenRead(const QString& reason);
    void fail(const QString& reason);

    QIODevice* m_device = nullptr;
    bool m_done = false;
    // Why the connection ended, said once everything before it was delivered.
    std::optional<QString> m_endReason;

private:
    DevToolsFrameReader m_reader;
    bool m_waiting = false;
};
