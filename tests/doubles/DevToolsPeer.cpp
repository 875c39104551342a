#include "doubles/DevToolsPeer.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QWebSocket>

DevToolsPeer::DevToolsPeer(QObject* parent)
    : QObject(parent)
    , m_sockets(QStringLiteral("DevToolsPeer"), QWebSocketServer::NonSecureMode)
{
    connect(&m_sockets, &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket* socket = m_sockets.nextPendingConnection()) {
            socket->setParent(this);
            m_pages.append({ socket->requestUrl().path(), socket, {}, std::nullopt });
            connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& text) {
                for (Page& page : m_pages) {
                    if (page.socket == socket)
                        page.received.append(text);
                }
            });
            connect(socket, &QWebSocket::disconnected, this, [this, socket] {
                for (Page& page : m_pages) {
                    if (page.socket == socket)
                        page.closeCode = socket->closeCode();
                }
            });
        }
    });
}

DevToolsPeer::~DevToolsPeer()
{
    // The sockets' last signals would reach the list of pages after it is gone.
    for (const Page& page : std::as_const(m_pages)) {
        if (page.socket) {
            disconnect(page.socket, nullptr, this, nullptr);
            delete page.socket;
        }
    }
}

bool DevToolsPeer::start()
{
    // Page sockets on the debugging port, as a browser serves them.
    m_http.setUpgradeHandler([this](QTcpSocket* socket) {
        m_sockets.handleConnection(socket);
        // The handshake arrived before the hand-over: the server reads it on the next signal.
        QMetaObject::invokeMethod(socket, "readyRead", Qt::QueuedConnection);
    });
    return m_http.listen();
}

QString DevToolsPeer::socketUrl(const QString& pageId) const
{
    return QStringLiteral("ws://127.0.0.1:%1/devtools/page/%2").arg(m_http.port()).arg(pageId);
}

void DevToolsPeer::answerNewPage(const QString& pageId)
{
    m_http.route("GET", "/json/version",
                 { 200, "OK", "application/json", R"({"Browser":"Fake/1.0","Protocol-Version":"1.3"})" });
    const QJsonObject page { { QStringLiteral("id"), pageId },
                             { QStringLiteral("type"), QStringLiteral("page") },
                             { QStringLiteral("webSocketDebuggerUrl"), socketUrl(pageId) } };
    m_http.route("PUT", "/json/new", { 200, "OK", "application/json", QJsonDocument(page).toJson() });
}

DevToolsPeer::Page* DevToolsPeer::findPage(const QString& pageId)
{
    for (Page& page : m_pages) {
        if (page.path == QStringLiteral("/devtools/page/") + pageId)
            return &page;
    }
    return nullptr;
}

const DevToolsPeer::Page* DevToolsPeer::page(const QString& pageId) const
{
    return const_cast<DevToolsPeer*>(this)->findPage(pageId);
}

QList<QJsonObject> DevToolsPeer::commands(const QString& pageId) const
{
    QList<QJsonObject> parsed;
    for (const Page& page : m_pages) {
        if (page.path != QStringLiteral("/devtools/page/") + pageId)
            continue;
        for (const QString& text : page.received)
            parsed.append(QJsonDocument::fromJson(text.toUtf8()).object());
    }
    return parsed;
}

QList<QJsonObject> DevToolsPeer::commands(const QString& pageId, const QString& method) const
{
    QList<QJsonObject> matching;
    for (const QJsonObject& command : commands(pageId)) {
        if (command.value(QStringLiteral("method")).toString() == method)
            matching.append(command);
    }
    return matching;
}

void DevToolsPeer::push(const QString& pageId, const QJsonObject& message)
{
    pushText(pageId, QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void DevToolsPeer::pushText(const QString& pageId, const QString& text)
{
    if (Page* found = findPage(pageId); found && found->socket)
        found->socket->sendTextMessage(text);
}

void DevToolsPeer::pushBinary(const QString& pageId, const QByteArray& bytes)
{
    if (Page* found = findPage(pageId); found && found->socket)
        found->socket->sendBinaryMessage(bytes);
}

void DevToolsPeer::dropPage(const QString& pageId)
{
    if (Page* found = findPage(pageId); found && found->socket)
        found->socket->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("browser quit"));
}

QJsonObject DevToolsPeer::frame(std::optional<int> sessionId, const QString& data)
{
    QJsonObject params { { QStringLiteral("data"), data },
                         { QStringLiteral("metadata"),
                           QJsonObject { { QStringLiteral("deviceWidth"), 640 },
                                         { QStringLiteral("deviceHeight"), 400 } } } };
    if (sessionId)
        params.insert(QStringLiteral("sessionId"), *sessionId);
    return { { QStringLiteral("method"), QStringLiteral("Page.screencastFrame") },
             { QStringLiteral("params"), params } };
}

QString DevToolsPeer::jpegBase64()
{
    QImage image(64, 40, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return QString::fromLatin1(jpeg.toBase64());
}
