#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <functional>

// A small HTTP/1.1 server on 127.0.0.1 for one test: fixture pages with the status line the test chooses (reason
// phrases included), the DevTools endpoints of a fake browser, or a listener that accepts and never answers. Each
// answer closes its connection.
class PageServer final : public QObject
{
    Q_OBJECT

public:
    struct Answer
    {
        int status = 200;
        QByteArray reason = "OK";
        QByteArray contentType = "text/html; charset=utf-8";
        QByteArray body;
    };
    struct Request
    {
        QByteArray method;
        QByteArray target; // path and query as sent
        QHash<QByteArray, QByteArray> headers; // by lower-case name
    };

    explicit PageServer(QObject* parent = nullptr);

    bool listen(quint16 port = 0);
    quint16 port() const { return m_server.serverPort(); }
    QString url(const QString& path) const;

    // Answers requests of that method for the path (the part before "?"); anything else gets 404.
    void route(const QByteArray& method, const QByteArray& path, const Answer& answer);
    // Accepts connections and reads them, but never answers.
    void setSilent(bool silent) { m_silent = silent; }
    // A request to upgrade to a WebSocket is handed over, unread, to `handler` (a browser serves its page sockets on
    // its debugging port); without one it is answered like any other request.
    void setUpgradeHandler(std::function<void(QTcpSocket*)> handler) { m_upgrade = std::move(handler); }
    const QList<Request>& requests() const { return m_requests; }
    QList<Request> requests(const QByteArray& path) const;

private:
    void serve(QTcpSocket* socket);

    QTcpServer m_server;
    QHash<QByteArray, Answer> m_routes; // "METHOD path"
    QList<Request> m_requests;
    bool m_silent = false;
    std::function<void(QTcpSocket*)> m_upgrade;
};
