#include "browserqa/ChromiumBrowserController.h"

#include "base/AppPaths.h"
#include "base/PrivateFiles.h"
#include "browserqa/DevToolsListener.h"
#include "browserqa/DevToolsSocket.h"
#include "platform/ChildProcess.h"
#include "web/WebApi.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <unistd.h>

namespace {
const QString pageScheme = QStringLiteral("https://");
// A browser that ignores the request to end is killed after this long.
constexpr int terminateGraceMs = 5000;

// Every byte but the unreserved ones percent-encoded: the endpoint decodes the query once and would end the address
// at a bare "&".
QByteArray fullyEncoded(const QString& address)
{
    return QUrl::toPercentEncoding(address);
}

const char* const tooLargeProperty = "pavonetTooLarge";

// A page socket address as the answer gives it; none when there is none.
std::optional<QUrl> socketUrl(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    const QUrl url(value.toString(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

// What is read of an answer stays within DevToolsListener::maxBodyBytes: a listener that sends without end is cut off.
QNetworkReply* bounded(QNetworkReply* reply)
{
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply] {
        if (reply->bytesAvailable() > DevToolsListener::maxBodyBytes && !reply->property(tooLargeProperty).toBool()) {
            reply->setProperty(tooLargeProperty, true);
            reply->abort();
        }
    });
    return reply;
}

bool tooLarge(const QNetworkReply* reply)
{
    return reply->property(tooLargeProperty).toBool();
}

// The JSON body of an answer, or why it is none. A transfer that got an HTTP answer counts whatever its status.
Result<QJsonDocument> jsonBody(QNetworkReply* reply)
{
    if (tooLarge(reply))
        return Failure { QCoreApplication::translate("ChromiumBrowserController",
                                                     "The browser's answer was larger than %1 MB.")
                             .arg(DevToolsListener::maxBodyBytes / (1024 * 1024)) };
    if (reply->error() != QNetworkReply::NoError
        && !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return Failure { reply->errorString() };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reply->read(DevToolsListener::maxBodyBytes), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return Failure { parseError.errorString() };
    return document;
}
} // namespace

// One start of a session, from open() to a connected page or a failure. Its timers and callbacks are tied to it, and
// the requests still under way when it goes are aborted, so a controller that goes away is never called back;
// `ended` stops callbacks already under way.
struct ChromiumBrowserController::Start final : QObject
{
    Start(QString startUrl, QObject* parent)
        : QObject(parent)
        , url(std::move(startUrl))
    {
    }

    ~Start() override
    {
        ended = true;
        for (const QPointer<QNetworkReply>& reply : std::as_const(replies)) {
            if (reply) {
                reply->abort();
                reply->deleteLater();
            }
        }
    }

    QNetworkReply* track(QNetworkReply* reply)
    {
        replies.append(reply);
        return reply;
    }

    QString url;
    QDeadlineTimer deadline;
    bool ended = false;
    // Owned by the network manager, which deletes whatever is left when the controller goes.
    QList<QPointer<QNetworkReply>> replies;
};

QStringList ChromiumBrowserController::defaultExecutables()
{
    const QString chosen = qEnvironmentVariable(executableVariable);
    if (!chosen.isEmpty())
        return { chosen };
    return { QStringLiteral("/usr/bin/chromium"), QStringLiteral("/usr/bin/chromium-browser"),
             QStringLiteral("/usr/bin/google-chrome-stable"), QStringLiteral("/usr/bin/google-chrome"),
             QStringLiteral("/snap/bin/chromium") };
}

QString ChromiumBrowserController::normalizedURL(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed == pageScheme)
        return WebApi::hostedBaseUrl;
    if (trimmed.contains(QStringLiteral("://")))
        return trimmed;
    return pageScheme + trimmed;
}

ChromiumBrowserController::ChromiumBrowserController(QObject* parent)
    : ChromiumBrowserController(Options {}, parent)
{
}

ChromiumBrowserController::ChromiumBrowserController(Options options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    m_network.setProxy(QNetworkProxy::NoProxy);
}

ChromiumBrowserController::~ChromiumBrowserController()
{
    // The socket's own destructor sends its "going away"; then the browser this controller launched is asked to end.
    delete m_socket;
    endLaunchedBrowser();
}

std::optional<QString> ChromiumBrowserController::chromePath() const
{
    for (const QString& candidate : m_options.executables) {
        const QFileInfo file(candidate);
        if (file.isFile() && file.isExecutable())
            return candidate;
    }
    return std::nullopt;
}

QString ChromiumBrowserController::dataFolder() const
{
    return m_options.dataFolder.isEmpty() ? AppPaths::dataFolder() : m_options.dataFolder;
}

QString ChromiumBrowserController::endpoint(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_options.port).arg(path);
}

void ChromiumBrowserController::open(const QString& url)
{
    const QString address = normalizedURL(url);
    setCurrentURL(address);
    if (!m_consoleEvents.isEmpty()) {
        m_consoleEvents.clear();
        emit consoleEventsChanged();
    }
    if (!m_networkEvents.isEmpty()) {
        m_networkEvents.clear();
        emit networkEventsChanged();
    }
    m_requestURLs.clear();
    m_framesAtOpen = m_framesReceived;

    setConnecting(true);
    setStatus(QStringLiteral("starting Chromium"));
    setLastError(QString());
    launchIfNeeded(new Start(address, this));
}

void ChromiumBrowserController::launchIfNeeded(Start* start)
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        pollUntilReady(start);
        return;
    }
    probe(start, [this, start](Listener listener) {
        if (listener == Listener::Browser)
            createPage(start); // a browser of this user already listening is reused, whoever started it
        else if (listener == Listener::None)
            launch(start);
        else
            fail(start, refusal(listener));
    });
}

void ChromiumBrowserController::launch(Start* start)
{
    const std::optional<QString> executable = chromePath();
    if (!executable) {
        fail(start, tr("Google Chrome or Chromium is not installed."));
        return;
    }
    const QString profile = BrowserEvidence::rootFolder(dataFolder()) + QStringLiteral("/InteractiveProfile");
    if (!PrivateFiles::makeFolder(profile)) {
        fail(start, tr("Creating the browser profile folder failed: cannot create %1").arg(profile));
        return;
    }

    auto* process = new QProcess(this);
    process->setProgram(*executable);
    process->setArguments(QStringList { QStringLiteral("--remote-debugging-port=%1").arg(m_options.port),
                                        QStringLiteral("--user-data-dir=") + QFileInfo(profile).absoluteFilePath(),
                                        QStringLiteral("--no-first-run"), QStringLiteral("--no-default-browser-check"),
                                        QStringLiteral("--window-size=1280,800"),
                                        QStringLiteral("--window-position=-32000,-32000") }
                          + m_options.extraArguments + QStringList { QStringLiteral("about:blank") });
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Its own process group, and killed with the application should the application die first.
    ChildProcess::tieToApplication(*process, ChildProcess::Group::Own);
    connect(process, &QProcess::errorOccurred, start, [this, start, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            fail(start, tr("Starting the browser failed: %1").arg(process->errorString()));
    });
    // An earlier handle names a browser that has ended; it is replaced.
    if (m_process)
        m_process->deleteLater();
    m_process = process;
    process->start();
    qInfo().noquote() << "ChromiumBrowserController.launch:" << *executable << "on port" << m_options.port;
    pollUntilReady(start);
}

void ChromiumBrowserController::pollUntilReady(Start* start)
{
    start->deadline = QDeadlineTimer(m_options.readinessTimeoutMs);
    pollOnce(start);
}

void ChromiumBrowserController::pollOnce(Start* start)
{
    if (start->ended)
        return;
    // Tested before each probe, so the last one may start just before the deadline.
    if (start->deadline.hasExpired()) {
        fail(start, tr("Chromium debugging endpoint did not start on port %1.").arg(m_options.port));
        return;
    }
    probe(start, [this, start](Listener listener) {
        if (listener == Listener::Browser)
            createPage(start);
        else if (listener == Listener::None)
            QTimer::singleShot(m_options.pollIntervalMs, start, [this, start] { pollOnce(start); });
        else
            fail(start, refusal(listener));
    });
}

void ChromiumBrowserController::probe(Start* start, std::function<void(Listener listener)> done)
{
    QNetworkRequest request(QUrl(endpoint(QStringLiteral("/json/version"))));
    // A listener that accepts and never answers counts as no browser once this runs out.
    request.setTransferTimeout(m_options.probeTimeoutMs);
    QNetworkReply* reply = bounded(start->track(m_network.get(request)));
    connect(reply, &QNetworkReply::finished, start, [this, start, reply, done = std::move(done)] {
        reply->deleteLater();
        if (start->ended)
            return;
        const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() || tooLarge(reply);
        const std::optional<uint> owner = DevToolsListener::owner(static_cast<quint16>(m_options.port));
        if (!answered) {
            // A silent listener of another user still holds the port a launched browser would need.
            done(owner && *owner != ::getuid() ? Listener::OtherUser : Listener::None);
            return;
        }
        // Whoever answers is told nothing before it is known to be this user's browser.
        if (!owner || *owner != ::getuid())
            done(Listener::OtherUser);
        else if (tooLarge(reply) || reply->error() != QNetworkReply::NoError
                 || !DevToolsListener::answersAsBrowser(reply->read(DevToolsListener::maxBodyBytes)))
            done(Listener::NotBrowser);
        else
            done(Listener::Browser);
    });
}

QString ChromiumBrowserController::refusal(Listener listener) const
{
    if (listener == Listener::OtherUser)
        return tr("Port %1 is held by a program of another user; Browser QA does not send it your pages.")
            .arg(m_options.port);
    return tr("Port %1 is held by a program that is not a DevTools browser.").arg(m_options.port);
}

std::optional<QUrl> ChromiumBrowserController::followedSocket(Start* start, const QJsonValue& value)
{
    const std::optional<QUrl> url = socketUrl(value);
    if (url && !DevToolsListener::followedSocket(*url, m_options.port)) {
        fail(start, tr("The browser named a page socket that is not on this computer's port %1.").arg(m_options.port));
        return std::nullopt;
    }
    return url;
}

void ChromiumBrowserController::createPage(Start* start)
{
    if (start->ended)
        return;
    QNetworkRequest request(QUrl::fromEncoded(
        endpoint(QStringLiteral("/json/new?")).toLatin1() + fullyEncoded(start->url), QUrl::StrictMode));
    request.setTransferTimeout(m_options.pageTimeoutMs);
    QNetworkReply* reply = bounded(start->track(m_network.sendCustomRequest(request, "PUT")));
    connect(reply, &QNetworkReply::finished, start, [this, start, reply] {
        reply->deleteLater();
        if (start->ended)
            return;
        const Result<QJsonDocument> body = jsonBody(reply);
        if (!body.ok()) {
            fail(start, body.error());
            return;
        }
        if (const std::optional<QUrl> page
            = followedSocket(start, body->object().value(QStringLiteral("webSocketDebuggerUrl"))))
            succeed(start, *page, true);
        else if (!start->ended)
            takeListedPage(start);
    });
}

void ChromiumBrowserController::takeListedPage(Start* start)
{
    QNetworkRequest request(QUrl(endpoint(QStringLiteral("/json/list"))));
    request.setTransferTimeout(m_options.pageTimeoutMs);
    QNetworkReply* reply = bounded(start->track(m_network.get(request)));
    connect(reply, &QNetworkReply::finished, start, [this, start, reply] {
        reply->deleteLater();
        if (start->ended)
            return;
        const Result<QJsonDocument> body = jsonBody(reply);
        if (!body.ok()) {
            fail(start, body.error());
            return;
        }
        // The list also holds the browser's own targets (its UI, extensions); only a page is taken over.
        for (const QJsonValue& target : body->array()) {
            if (target.toObject().value(QStringLiteral("type")).toString() != QLatin1String("page"))
                continue;
            if (const std::optional<QUrl> page
                = followedSocket(start, target.toObject().value(QStringLiteral("webSocketDebuggerUrl")))) {
                sendToEndpoint(*page, QStringLiteral("Page.navigate"), { { QStringLiteral("url"), start->url } });
                // Not asked: until the navigation commits, the page's old document would answer for it.
                succeed(start, *page, false);
                return;
            }
            break;
        }
        fail(start, tr("Could not create Chromium page."));
    });
}

void ChromiumBrowserController::succeed(Start* start, const QUrl& pageSocket, bool askIfLoaded)
{
    start->ended = true;
    start->deleteLater();
    connectTo(pageSocket, askIfLoaded);
    setStatus(QStringLiteral("connected"));
    setRunning(true);
    setConnecting(false);
}

void ChromiumBrowserController::fail(Start* start, const QString& message)
{
    if (start->ended)
        return;
    start->ended = true;
    start->deleteLater();
    // Nothing is undone: a launched browser keeps running and is waited for again on the next open, and an earlier
    // page keeps streaming.
    qWarning().noquote() << "ChromiumBrowserController.start:" << message;
    setLastError(message);
    setStatus(QStringLiteral("failed"));
    setRunning(false);
    setConnecting(false);
}

void ChromiumBrowserController::connectTo(const QUrl& pageSocket, bool askIfLoaded)
{
    // The page driven so far is left open in the browser; only its socket goes, and nothing it still delivers counts.
    if (m_socket)
        m_socket->retire(QWebSocketProtocol::CloseCodeGoingAway);
    auto* socket = new DevToolsSocket(pageSocket, this);
    m_socket = socket;
    connect(socket, &DevToolsSocket::messageReceived, this, &ChromiumBrowserController::handleMessage);
    connect(socket, &DevToolsSocket::failed, this,
            [this, socket](const QString& reason) { pageSocketFailed(socket, reason); });

    // Handed over before the handshake: the socket keeps them in order until it opens.
    send(QStringLiteral("Page.enable"));
    send(QStringLiteral("Runtime.enable"));
    send(QStringLiteral("Log.enable"));
    send(QStringLiteral("Network.enable"));
    send(QStringLiteral("Emulation.setDeviceMetricsOverride"),
         { { QStringLiteral("width"), static_cast<qint64>(m_viewportSize.width()) },
           { QStringLiteral("height"), static_cast<qint64>(m_viewportSize.height()) },
           { QStringLiteral("deviceScaleFactor"), 1 },
           { QStringLiteral("mobile"), false } });
    send(QStringLiteral("Page.startScreencast"),
         { { QStringLiteral("format"), QStringLiteral("jpeg") },
           { QStringLiteral("quality"), 72 },
           { QStringLiteral("maxWidth"), 1280 },
           { QStringLiteral("maxHeight"), 800 },
           { QStringLiteral("everyNthFrame"), 2 } });
    if (askIfLoaded)
        askIfAlreadyLoaded();
}

void ChromiumBrowserController::send(const QString& method, const QJsonObject& params)
{
    if (!m_socket)
        return;
    QJsonObject command { { QStringLiteral("id"), m_nextMessageId++ }, { QStringLiteral("method"), method } };
    if (!params.isEmpty())
        command.insert(QStringLiteral("params"), params);
    m_socket->sendText(QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact)));
}

void ChromiumBrowserController::sendToEndpoint(const QUrl& socketUrl, const QString& method, const QJsonObject& params)
{
    // A socket of its own for one command: sent once open, then closed normally. No reply is read.
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    socket->setProxy(QNetworkProxy::NoProxy);
    const QString text = QString::fromUtf8(QJsonDocument(QJsonObject { { QStringLiteral("id"), 1 },
                                                                       { QStringLiteral("method"), method },
                                                                       { QStringLiteral("params"), params } })
                                               .toJson(QJsonDocument::Compact));
    connect(socket, &QWebSocket::connected, socket, [socket, text] {
        socket->sendTextMessage(text);
        socket->close(QWebSocketProtocol::CloseCodeNormal);
    });
    connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(m_options.pageTimeoutMs, socket, &QObject::deleteLater);
    socket->open(socketUrl);
}

void ChromiumBrowserController::pageSocketFailed(DevToolsSocket* socket, const QString& reason)
{
    if (socket != m_socket)
        return;
    m_socket = nullptr;
    socket->retire(QWebSocketProtocol::CloseCodeGoingAway);
    // No reconnect: the session stays down until the next open.
    qWarning().noquote() << "ChromiumBrowserController.pageSocket:" << reason;
    setLastError(reason);
    setStatus(QStringLiteral("disconnected"));
    setRunning(false);
}

void ChromiumBrowserController::endLaunchedBrowser()
{
    QProcess* process = m_process;
    if (!process)
        return;
    if (process->state() == QProcess::NotRunning) {
        delete process;
        return;
    }
    // Ended without waiting here: the handle lives on its own until the browser has gone (its destructor would kill
    // and wait), and a browser that ignores the request is killed after a grace period.
    process->setParent(nullptr);
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QTimer::singleShot(terminateGraceMs, process, &QProcess::kill);
    process->terminate();
}

void ChromiumBrowserController::setStatus(const QString& status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged();
}

void ChromiumBrowserController::setTitle(const QString& title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit titleChanged();
}

void ChromiumBrowserController::setCurrentURL(const QString& url)
{
    if (url == m_currentURL)
        return;
    m_currentURL = url;
    emit currentURLChanged();
}

void ChromiumBrowserController::setLastError(const QString& error)
{
    if (error == m_lastError)
        return;
    m_lastError = error;
    emit lastErrorChanged();
}

void ChromiumBrowserController::setRunning(bool running)
{
    if (running == m_isRunning)
        return;
    m_isRunning = running;
    emit isRunningChanged();
}

void ChromiumBrowserController::setConnecting(bool connecting)
{
    if (connecting == m_isConnecting)
        return;
    m_isConnecting = connecting;
    emit isConnectingChanged();
}

void ChromiumBrowserController::setViewportSize(QSizeF size)
{
    if (size == m_viewportSize)
        return;
    m_viewportSize = size;
    emit viewportSizeChanged();
}

std::optional<BrowserEvidencePackage> ChromiumBrowserController::saveEvidence(const QString& projectSlug,
                                                                              const QString& url, const QString& note)
{
    const QDateTime now = m_options.clock ? m_options.clock() : QDateTime::currentDateTime();
    const Result<QString> folder = BrowserEvidence::createCaptureFolder(dataFolder(), projectSlug, now);
    if (!folder.ok()) {
        setLastError(folder.error());
        return std::nullopt;
    }

    QString screenshotPath;
    if (!m_frameImage.isNull()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (m_frameImage.save(&buffer, "PNG")) {
            const QString path = *folder + QStringLiteral("/chromium-screenshot.png");
            const Result<void> written = BrowserEvidence::writeFile(path, png);
            if (written.ok())
                screenshotPath = path;
            else
                setLastError(written.error());
        }
    }

    // Taken after the picture, so a failed picture write shows in the record.
    BrowserEvidencePayload payload { QDateTime::currentDateTimeUtc(),
                                     m_title,
                                     m_currentURL,
                                     url,
                                     note,
                                     m_status,
                                     m_lastError,
                                     screenshotPath,
                                     m_consoleEvents,
                                     m_networkEvents };
    if (m_options.clock)
        payload.capturedAt = m_options.clock().toUTC();
    const QString jsonPath = *folder + QStringLiteral("/evidence.json");
    const Result<void> written = BrowserEvidence::writeFile(jsonPath, BrowserEvidence::encode(payload));
    if (written.ok())
        return BrowserEvidencePackage { *folder, screenshotPath, jsonPath };
    setLastError(written.error());
    if (screenshotPath.isEmpty())
        return std::nullopt;
    return BrowserEvidencePackage { *folder, screenshotPath, screenshotPath };
}
