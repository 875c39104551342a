#pragma once

#include <QObject>
#include <QStringList>
#include <QWebSocket>

class QUrl;

// One WebSocket to a DevTools target of the browser. Texts handed over before the opening handshake completes are
// kept and go out in the order they were handed over once it does (QWebSocket would drop them). No Origin header is
// sent: Chromium refuses a socket that names one it was not started to allow. Used on the GUI thread only.
class DevToolsSocket final : public QObject
{
    Q_OBJECT

public:
    explicit DevToolsSocket(const QUrl& url, QObject* parent = nullptr);
    ~DevToolsSocket() override;

    void sendText(const QString& text);
    // Closes with `code` and delivers no signal from now on; the object deletes itself once the browser has taken
    // the close, or after a short wait.
    void retire(QWebSocketProtocol::CloseCode code);

signals:
    // A text message, or a binary one that is valid UTF-8 (others are dropped).
    void messageReceived(const QString& text);
    // The socket could not open, failed or was closed by the browser; at most once.
    void failed(const QString& reason);

private:
    void flushQueue();
    void fail(const QString& reason);

    QWebSocket m_socket;
    QStringList m_queue;
    bool m_open = false;
    bool m_done = false;
};
