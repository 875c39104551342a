#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTcpSocket>
#include <QUrl>

#include <memory>
#include <optional>

class DevToolsFrameReader;

// One WebSocket to a DevTools target of the browser. Texts handed over before the opening handshake completes are
// kept and go out in the order they were handed over once it does. No Origin header is sent: Chromium refuses a
// socket that names one it was not started to allow.
//
// The GUI thread only moves bytes: frames are decoded and messages parsed on a worker, one batch at a time so they
// come back in order, with every string of a message already cut to a bounded size (DevToolsFrameReader). While a
// batch is read, at most a few megabytes wait here; the rest stays with the browser. Used on the GUI thread only.
class DevToolsSocket final : public QObject
{
    Q_OBJECT

public:
    explicit DevToolsSocket(const QUrl& url, QObject* parent = nullptr);
    ~DevToolsSocket() override;

    void sendText(const QString& text);
    // Closes with `code` and delivers no signal from now on; the object deletes itself once the browser has taken
    // the close, or after a short wait.
    void retire(quint16 code);

signals:
    // A text message, or a binary one, that is a JSON object (others are dropped).
    void messageReceived(const QJsonObject& message);
    // The socket could not open, failed or was closed by the browser; at most once, after every message that came
    // before it.
    void failed(const QString& reason);

private:
    void readHandshake();
    void readFrames();
    void startReading();
    void sendFrame(quint8 opcode, const QByteArray& payload);
    void sendClose(quint16 code);
    void failWhenRead(const QString& reason);
    void fail(const QString& reason);

    QTcpSocket m_socket;
    QUrl m_url;
    QByteArray m_key;
    QByteArray m_handshake;
    QStringList m_queue;
    bool m_open = false;
    bool m_done = false;
    bool m_closeSent = false;
    // Bytes waiting for the worker, and whether a batch is being read there.
    QList<QByteArray> m_inbound;
    qsizetype m_inboundBytes = 0;
    bool m_reading = false;
    std::shared_ptr<DevToolsFrameReader> m_reader;
    // Why the connection ended, reported once the worker has read everything before it.
    std::optional<QString> m_endReason;
};
