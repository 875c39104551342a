#pragma once

#include "doubles/PageServer.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWebSocketServer>

#include <optional>

class QWebSocket;

// A fake browser for the DevTools controller: the HTTP endpoints and the page sockets on one loopback port, as a
// browser serves them. It records what each page socket received and pushes
// scripted events to it.
class DevToolsPeer final : public QObject
{
    Q_OBJECT

public:
    struct Page
    {
        QString path; // "/devtools/page/<id>"
        QPointer<QWebSocket> socket;
        QStringList received;
        std::optional<int> closeCode; // what the controller closed it with
    };

    explicit DevToolsPeer(QObject* parent = nullptr);
    ~DevToolsPeer() override;

    bool start();
    // The debugging port the controller is pointed at.
    quint16 port() const { return m_http.port(); }
    PageServer& http() { return m_http; }
    QString socketUrl(const QString& pageId) const;
    // /json/version answers, and /json/new gives a page of that id.
    void answerNewPage(const QString& pageId);

    // Pages in the order their sockets connected.
    const QList<Page>& pages() const { return m_pages; }
    // The first socket to that page.
    const Page* page(const QString& pageId) const;
    // The commands the sockets to that page received, parsed, socket by socket.
    QList<QJsonObject> commands(const QString& pageId) const;
    // The commands of that method only.
    QList<QJsonObject> commands(const QString& pageId, const QString& method) const;
    // Sends one message to the controller on the page's socket.
    void push(const QString& pageId, const QJsonObject& message);
    void pushText(const QString& pageId, const QString& text);
    void pushBinary(const QString& pageId, const QByteArray& bytes);
    // The browser closes the page's socket, as when it quits.
    void dropPage(const QString& pageId);

    // A screencast frame event carrying `data` (a small JPEG made here unless given).
    static QJsonObject frame(std::optional<int> sessionId, const QString& data = jpegBase64());
    static QString jpegBase64();

private:
    Page* findPage(const QString& pageId);

    PageServer m_http;
    QWebSocketServer m_sockets;
    QList<Page> m_pages;
};
