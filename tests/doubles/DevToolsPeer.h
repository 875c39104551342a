#pragma once

#include "doubles/PageServer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWebSocketServer>

#include <optional>

class QLocalSocket;
class QWebSocket;

// A fake browser for the DevTools controller, in two forms. On a loopback port it serves the HTTP endpoints and the
// page sockets, as a browser the user started with a debugging port. Over a debugging pipe it is the browser the
// controller launches: the controller starts the relay program (relayProgram(), with relayArgument()) as its browser,
// and the relay carries the pipe here; pages are then sessions of that one connection. Either way it records what
// each page received and pushes scripted events to it.
class DevToolsPeer final : public QObject
{
    Q_OBJECT

public:
    struct Page
    {
        QString path; // "/devtools/page/<id>"
        QPointer<QWebSocket> socket;
        QStringList received;
        std::optional<int> closeCode; // what the controller closed the socket with; 1001 for a detached session
        QString session; // over the pipe
    };

    explicit DevToolsPeer(QObject* parent = nullptr);
    ~DevToolsPeer() override;

    bool start();
    // The debugging port the controller is pointed at.
    quint16 port() const { return m_http.port(); }
    PageServer& http() { return m_http; }
    QString socketUrl(const QString& pageId) const;
    // /json/version answers, and /json/new gives a page of that id; over the pipe, Target.createTarget does.
    void answerNewPage(const QString& pageId);

    // Listens for the relay; the controller is then pointed at relayProgram() with relayArgument().
    bool startPipe();
    static QString relayProgram();
    QString relayArgument() const;
    // Over the pipe: nothing is answered, as by a browser that never comes up.
    void setSilent(bool silent) { m_silent = silent; }
    // Over the pipe: the targets Target.getTargets lists ({"targetId", "type"} objects).
    void listTargets(const QJsonArray& targets) { m_targets = targets; }
    // Over the pipe: the browser's own commands, those of no session, in order.
    const QList<QJsonObject>& browserCommands() const { return m_browserCommands; }
    // The pipe closes, as when the browser quits.
    void closePipe();

    // Pages in the order their sockets connected or their sessions were attached.
    const QList<Page>& pages() const { return m_pages; }
    // The first connection to that page.
    const Page* page(const QString& pageId) const;
    bool connected(const QString& pageId) const;
    // The commands that page received, parsed, connection by connection (without their session id).
    QList<QJsonObject> commands(const QString& pageId) const;
    // The commands of that method only.
    QList<QJsonObject> commands(const QString& pageId, const QString& method) const;
    // Sends one message to the controller from the page, `times` times over.
    void push(const QString& pageId, const QJsonObject& message, int times = 1);
    // As it stands: over the pipe it then belongs to no session.
    void pushText(const QString& pageId, const QString& text);
    void pushBinary(const QString& pageId, const QByteArray& bytes);
    // The browser closes the page's socket (as when it quits), or ends the page's session.
    void dropPage(const QString& pageId);

    // A screencast frame event carrying `data` (a small JPEG made here unless given).
    static QJsonObject frame(std::optional<int> sessionId, const QString& data = jpegBase64());
    static QString jpegBase64();

private:
    Page* findPage(const QString& pageId);
    void readPipe();
    void takeFromPipe(const QByteArray& text);
    void writePipe(const QJsonObject& message);

    PageServer m_http;
    QWebSocketServer m_sockets;
    QList<Page> m_pages;
    QString m_newPageId;

    QTemporaryDir m_pipeFolder;
    QLocalServer m_pipeServer;
    QPointer<QLocalSocket> m_pipe;
    QByteArray m_pipeBuffer;
    bool m_silent = false;
    QJsonArray m_targets;
    QList<QJsonObject> m_browserCommands;
};
