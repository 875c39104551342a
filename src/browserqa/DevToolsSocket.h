#pragma once

#include "browserqa/DevToolsTransport.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

class QTcpSocket;
class QTimer;

// A WebSocket to a DevTools target of a browser found on the debugging port, as a DevToolsChannel's transport.
// Texts handed over before the opening handshake completes are kept and go out in the order they were handed over once
// it does; a browser that has not completed the handshake within `handshakeTimeoutMs` fails the socket. No Origin
// header is sent: Chromium refuses a socket that names one it was not started to allow.
class DevToolsSocket final : public DevToolsTransport
{
    Q_OBJECT

public:
    DevToolsSocket(const QUrl& url, int handshakeTimeoutMs);
    ~DevToolsSocket() override;

    void open() override;
    void sendText(const QByteArray& utf8) override;
    void retire(quint16 code) override;
    void finish() override;

protected:
    void handleControl(const DevToolsFrameReader::Output& out) override;

private:
    void readHandshake();
    void sendFrame(quint8 opcode, const QByteArray& payload);
    void sendClose(quint16 code);
    bool canClose() const;

    QUrl m_url;
    int m_handshakeTimeoutMs;
    QTcpSocket* m_socket = nullptr;
    QTimer* m_handshakeTimer = nullptr;
    QByteArray m_key;
    QByteArray m_handshake;
    QList<QByteArray> m_queue;
    bool m_open = false;
    bool m_closeSent = false;
    bool m_retired = false;
};
