#include "doubles/DevToolsPeer.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QTcpSocket>
#include <QWebSocket>

namespace {
QJsonObject reply(const QJsonValue& id, const QJsonObject& result)
{
    return { { QStringLiteral("id"), id }, { QStringLiteral("result"), result } };
}

// The page's answer to an emulation setting, which the controller waits for before it sends the page anywhere; the
// other page commands go unanswered, as their answers are scripted by each test.
std::optional<QJsonObject> pageAnswer(const QString& text)
{
    const QJsonObject command = QJsonDocument::fromJson(text.toUtf8()).object();
    if (!command.value(QStringLiteral("method")).toString().startsWith(QLatin1String("Emulation.")))
        return std::nullopt;
    return reply(command.value(QStringLiteral("id")), {});
}
} // namespace

DevToolsPeer::DevToolsPeer(QObject* parent)
    : QObject(parent)
    , m_sockets(QStringLiteral("DevToolsPeer"), QWebSocketServer::NonSecureMode)
{
    connect(&m_sockets, &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket* socket = m_sockets.nextPendingConnection()) {
            socket->setParent(this);
            m_pages.append({ socket->requestUrl().path(), socket, {}, std::nullopt, QString() });
            connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& text) {
                for (Page& page : m_pages) {
                    if (page.socket == socket)
                        page.received.append(text);
                }
                if (const std::optional<QJsonObject> answer = pageAnswer(text))
                    socket->sendTextMessage(QString::fromUtf8(QJsonDocument(*answer).toJson(QJsonDocument::Compact)));
            });
            connect(socket, &QWebSocket::disconnected, this, [this, socket] {
                for (Page& page : m_pages) {
                    if (page.socket == socket)
                        page.closeCode = socket->closeCode();
                }
            });
        }
    });
    connect(&m_pipeServer, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* pipe = m_pipeServer.nextPendingConnection()) {
            pipe->setParent(this);
            m_pipe = pipe;
            m_pipeBuffer.clear();
            connect(pipe, &QLocalSocket::readyRead, this, [this, pipe] {
                if (pipe == m_pipe)
                    readPipe();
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
    m_newPageId = pageId;
    const QJsonObject page { { QStringLiteral("id"), pageId },
                             { QStringLiteral("type"), QStringLiteral("page") },
                             { QStringLiteral("webSocketDebuggerUrl"), socketUrl(pageId) } };
    m_http.route("PUT", "/json/new", { 200, "OK", "application/json", QJsonDocument(page).toJson() });
}

bool DevToolsPeer::startPipe()
{
    return m_pipeFolder.isValid() && m_pipeServer.listen(m_pipeFolder.filePath(QStringLiteral("pipe")));
}

QString DevToolsPeer::relayProgram()
{
    return QStringLiteral(DEVTOOLS_PIPE_RELAY);
}

QString DevToolsPeer::relayArgument() const
{
    return QStringLiteral("--devtools-peer=") + m_pipeServer.fullServerName();
}

void DevToolsPeer::closePipe()
{
    if (m_pipe)
        m_pipe->disconnectFromServer();
}

void DevToolsPeer::readPipe()
{
    m_pipeBuffer += m_pipe->readAll();
    qsizetype end = 0;
    while ((end = m_pipeBuffer.indexOf('\0')) >= 0) {
        const QByteArray text = m_pipeBuffer.first(end);
        m_pipeBuffer.remove(0, end + 1);
        takeFromPipe(text);
    }
}

// A browser's answers to the commands the controller sends it over the pipe.
void DevToolsPeer::takeFromPipe(const QByteArray& text)
{
    QJsonObject command = QJsonDocument::fromJson(text).object();
    const QJsonValue session = command.take(QStringLiteral("sessionId"));
    if (session.isString()) {
        const QString received = QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact));
        for (Page& page : m_pages) {
            if (page.session == session.toString())
                page.received.append(received);
        }
        if (std::optional<QJsonObject> answer = pageAnswer(received); answer && !m_silent) {
            answer->insert(QStringLiteral("sessionId"), session);
            writePipe(*answer);
        }
        return;
    }
    m_browserCommands.append(command);
    if (m_silent)
        return;
    const QJsonValue id = command.value(QStringLiteral("id"));
    const QString method = command.value(QStringLiteral("method")).toString();
    const QJsonObject params = command.value(QStringLiteral("params")).toObject();
    if (method == QLatin1String("Browser.getVersion")) {
        writePipe(reply(id,
                        { { "product", "Fake/1.0" },
                          { "protocolVersion", "1.3" },
                          { "userAgent", "Mozilla/5.0 (X11; Linux x86_64) HeadlessChrome/1.0 Safari/537.36" } }));
    } else if (method == QLatin1String("Target.createTarget")) {
        if (m_newPageId.isEmpty())
            writePipe({ { "id", id }, { "error", QJsonObject { { "code", -32000 }, { "message", "no page" } } } });
        else
            writePipe(reply(id, { { "targetId", m_newPageId } }));
    } else if (method == QLatin1String("Target.getTargets")) {
        writePipe(reply(id, { { "targetInfos", m_targets } }));
    } else if (method == QLatin1String("Target.attachToTarget")) {
        const QString target = params.value(QStringLiteral("targetId")).toString();
        const QString attached = QStringLiteral("S-%1-%2").arg(target).arg(m_pages.size());
        m_pages.append({ QStringLiteral("/devtools/page/") + target, nullptr, {}, std::nullopt, attached });
        writePipe(reply(id, { { "sessionId", attached } }));
    } else if (method == QLatin1String("Target.detachFromTarget")) {
        const QString detached = params.value(QStringLiteral("sessionId")).toString();
        for (Page& page : m_pages) {
            if (page.session == detached)
                page.closeCode = 1001;
        }
        writePipe(reply(id, {}));
        writePipe(
            { { "method", "Target.detachedFromTarget" }, { "params", QJsonObject { { "sessionId", detached } } } });
    }
}

void DevToolsPeer::writePipe(const QJsonObject& message)
{
    if (m_pipe)
        m_pipe->write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\0');
}

bool DevToolsPeer::connected(const QString& pageId) const
{
    const Page* found = page(pageId);
    return found && (found->socket || (!found->session.isEmpty() && m_pipe && !found->closeCode));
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

void DevToolsPeer::push(const QString& pageId, const QJsonObject& message, int times)
{
    Page* found = findPage(pageId);
    QJsonObject sent = message;
    if (found && !found->session.isEmpty())
        sent.insert(QStringLiteral("sessionId"), found->session);
    const QString text = QString::fromUtf8(QJsonDocument(sent).toJson(QJsonDocument::Compact));
    for (int i = 0; i < times; ++i)
        pushText(pageId, text);
}

void DevToolsPeer::pushText(const QString& pageId, const QString& text)
{
    Page* found = findPage(pageId);
    if (found && found->socket)
        found->socket->sendTextMessage(text);
    else if (found && m_pipe)
        m_pipe->write(text.toUtf8() + '\0');
}

void DevToolsPeer::pushBinary(const QString& pageId, const QByteArray& bytes)
{
    Page* found = findPage(pageId);
    if (found && found->socket)
        found->socket->sendBinaryMessage(bytes);
    else if (found && m_pipe)
        m_pipe->write(bytes + '\0');
}

void DevToolsPeer::dropPage(const QString& pageId)
{
    Page* found = findPage(pageId);
    if (found && found->socket)
        found->socket->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("browser quit"));
    else if (found && m_pipe)
        writePipe({ { "method", "Target.detachedFromTarget" },
                    { "params", QJsonObject { { "sessionId", found->session } } } });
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
