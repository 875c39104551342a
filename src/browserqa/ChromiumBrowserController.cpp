#include "browserqa/ChromiumBrowserController.h"

#include "base/AppPaths.h"
#include "base/PrivateFiles.h"
#include "base/WorkerRead.h"
#include "browserqa/DevToolsBrowser.h"
#include "browserqa/DevToolsChannel.h"
#include "browserqa/DevToolsListener.h"
#include "browserqa/DevToolsSocket.h"
#include "web/WebApi.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSysInfo>
#include <QUrl>

#include <unistd.h>

namespace {
const QString pageScheme = QStringLiteral("https://");
// The close code of a page socket the controller lets go.
constexpr quint16 goingAway = 1001;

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

// What a page is told about the browser when the browser names itself headless: the same user agent with the headed
// browser's product name, so a page that treats headless browsers differently shows what a user would see. The
// client hints' metadata must come along, or the browser stops sending them; the brands and versions left out are
// filled in by the browser itself.
std::optional<QJsonObject> headedAgent(const QString& browserAgent)
{
    const QString headless = QStringLiteral("HeadlessChrome/");
    if (!browserAgent.contains(headless))
        return std::nullopt;
    const QString cpu = QSysInfo::currentCpuArchitecture();
    const QString architecture = cpu.startsWith(QLatin1String("x86")) || cpu == QLatin1String("i386")
        ? QStringLiteral("x86")
        : cpu.startsWith(QLatin1String("arm")) ? QStringLiteral("arm")
                                               : QString();
    return QJsonObject { { QStringLiteral("userAgent"),
                           QString(browserAgent).replace(headless, QStringLiteral("Chrome/")) },
                         { QStringLiteral("userAgentMetadata"),
                           QJsonObject { { QStringLiteral("platform"), QStringLiteral("Linux") },
                                         { QStringLiteral("platformVersion"), QString() },
                                         { QStringLiteral("architecture"), architecture },
                                         { QStringLiteral("model"), QString() },
                                         { QStringLiteral("mobile"), false } } } };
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
    // The launched browser's own user agent, as it names itself (a headless one says so).
    QString browserAgent;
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
    // A page socket's "going away" is sent as its channel goes; a session ends on the browser's pipe. The browser this
    // controller launched ends once no other controller uses it.
    dropPage();
    m_launched.reset();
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

QString ChromiumBrowserController::profileFolder() const
{
    return QFileInfo(BrowserEvidence::rootFolder(dataFolder()) + QStringLiteral("/InteractiveProfile"))
        .absoluteFilePath();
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
    if (m_launched && m_launched->isRunning()) {
        waitUntilReady(start);
        return;
    }
    // Another view's controller launched the browser of this profile, which takes no second process.
    if (std::shared_ptr<DevToolsBrowser> shared = DevToolsBrowser::running(profileFolder())) {
        useBrowser(std::move(shared));
        waitUntilReady(start);
        return;
    }
    probe(start, [this, start](Listener listener) {
        // A browser of this user already listening on the port is driven there, whoever started it.
        if (listener == Listener::Browser) {
            createPage(start);
            return;
        }
        // The browser launched here needs no port: whatever else holds it is left alone and told nothing.
        if (listener != Listener::None)
            qInfo().noquote() << "ChromiumBrowserController.probe: port" << m_options.port << "is held by"
                              << (listener == Listener::OtherUser ? "a program of another user" : "another program")
                              << "and not used";
        launch(start);
    });
}

void ChromiumBrowserController::launch(Start* start)
{
    const std::optional<QString> executable = chromePath();
    if (!executable) {
        fail(start, tr("Google Chrome or Chromium is not installed."));
        return;
    }
    const QString profile = profileFolder();
    if (!PrivateFiles::makeFolder(profile)) {
        fail(start, tr("Creating the browser profile folder failed: cannot create %1").arg(profile));
        return;
    }
    // The protocol is spoken over the pipe only: no port is opened, which any process on the machine could drive.
    // Headless, the whole browser without a window: a window asked to open off-screen is put on screen by window
    // managers that keep windows visible (and always under Wayland), over the user's work and with their keyboard.
    // The page is seen and driven through the screencast alone either way. A browser driven over a pipe, or
    // headless, tells its pages it is automated (navigator.webdriver), which a user's browser does not and which sites
    // test for: that mark is left off.
    const Result<std::shared_ptr<DevToolsBrowser>> launched = DevToolsBrowser::launch(
        *executable,
        QStringList { QStringLiteral("--remote-debugging-pipe"), QStringLiteral("--user-data-dir=") + profile,
                      QStringLiteral("--no-first-run"), QStringLiteral("--no-default-browser-check"),
                      QStringLiteral("--headless=new"), QStringLiteral("--window-size=1280,800"),
                      QStringLiteral("--disable-blink-features=AutomationControlled") }
            + m_options.extraArguments + QStringList { QStringLiteral("about:blank") },
        profile);
    if (!launched.ok()) {
        fail(start, launched.error());
        return;
    }
    useBrowser(*launched);
    waitUntilReady(start);
}

void ChromiumBrowserController::useBrowser(std::shared_ptr<DevToolsBrowser> browser)
{
    if (browser == m_launched)
        return;
    // An earlier one has ended; a page of it still set is dropped with its own signal.
    if (m_launched && m_launched != m_page.browser)
        disconnect(m_launched.get(), nullptr, this, nullptr);
    m_launched = std::move(browser);
    DevToolsBrowser* launched = m_launched.get();
    auto isPage = [this, launched](const QString& sessionId) {
        return m_page.browser.get() == launched && m_page.session == sessionId;
    };
    connect(launched, &DevToolsBrowser::sessionMessageReceived, this,
            [this, isPage](const QString& sessionId, const DevToolsMessage& message) {
                if (isPage(sessionId))
                    handleMessage(message);
            });
    connect(launched, &DevToolsBrowser::sessionEnded, this, [this, isPage](const QString& sessionId) {
        if (isPage(sessionId))
            pageFailed(tr("The browser closed the page."));
    });
    connect(launched, &DevToolsBrowser::ended, this, [this, launched](const QString& reason) {
        if (m_page.browser.get() == launched)
            pageFailed(reason);
    });
}

void ChromiumBrowserController::waitUntilReady(Start* start)
{
    DevToolsBrowser* browser = m_launched.get();
    // Asked once: the browser reads the pipe as soon as it is up, so the answer comes as soon as it can.
    browser->call(
        QStringLiteral("Browser.getVersion"), {}, m_options.readinessTimeoutMs, start,
        [this, start, browser](const std::optional<QJsonObject>& reply) {
            if (start->ended)
                return;
            if (reply) {
                start->browserAgent
                    = reply->value(QStringLiteral("result")).toObject().value(QStringLiteral("userAgent")).toString();
                createTarget(start, browser);
            } else if (!browser->startFailure().isEmpty())
                fail(start, browser->startFailure());
            else
                fail(start, tr("Chromium debugging endpoint did not start."));
        });
}

void ChromiumBrowserController::createTarget(Start* start, DevToolsBrowser* browser)
{
    // Made empty and sent to the address once the session has set the page up: made with the address, it would
    // start loading, and send its first request, before the page takes the headed browser's user agent.
    browser->call(QStringLiteral("Target.createTarget"), { { QStringLiteral("url"), QStringLiteral("about:blank") } },
                  m_options.pageTimeoutMs, start, [this, start, browser](const std::optional<QJsonObject>& reply) {
                      if (start->ended)
                          return;
                      const QJsonValue target = reply
                          ? reply->value(QStringLiteral("result")).toObject().value(QStringLiteral("targetId"))
                          : QJsonValue();
                      if (target.isString() && !target.toString().isEmpty())
                          attachTarget(start, browser, target.toString(), PageStart::Navigate);
                      else if (reply)
                          takeListedTarget(start, browser);
                      else
                          fail(start, tr("Could not create Chromium page."));
                  });
}

void ChromiumBrowserController::takeListedTarget(Start* start, DevToolsBrowser* browser)
{
    browser->call(
        QStringLiteral("Target.getTargets"), {}, m_options.pageTimeoutMs, start,
        [this, start, browser](const std::optional<QJsonObject>& reply) {
            if (start->ended)
                return;
            const QJsonArray targets = reply
                ? reply->value(QStringLiteral("result")).toObject().value(QStringLiteral("targetInfos")).toArray()
                : QJsonArray();
            // Only a page is taken over, not the browser's own targets.
            for (const QJsonValue& target : targets) {
                const QJsonObject info = target.toObject();
                const QJsonValue id = info.value(QStringLiteral("targetId"));
                if (info.value(QStringLiteral("type")) == QLatin1String("page") && id.isString()) {
                    attachTarget(start, browser, id.toString(), PageStart::Navigate);
                    return;
                }
            }
            fail(start, tr("Could not create Chromium page."));
        });
}

void ChromiumBrowserController::attachTarget(Start* start, DevToolsBrowser* browser, const QString& targetId,
                                             PageStart how)
{
    browser->call(QStringLiteral("Target.attachToTarget"),
                  { { QStringLiteral("targetId"), targetId }, { QStringLiteral("flatten"), true } },
                  m_options.pageTimeoutMs, start, [this, start, browser, how](const std::optional<QJsonObject>& reply) {
                      if (start->ended)
                          return;
                      const QJsonValue session = reply
                          ? reply->value(QStringLiteral("result")).toObject().value(QStringLiteral("sessionId"))
                          : QJsonValue();
                      if (!session.isString() || session.toString().isEmpty()) {
                          fail(start, tr("Could not create Chromium page."));
                          return;
                      }
                      succeed(start, Page { nullptr, browser->shared_from_this(), session.toString() }, how);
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
            succeed(start, pageSocket(*page), PageStart::Loading);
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
                succeed(start, pageSocket(*page), PageStart::Navigate);
                return;
            }
            break;
        }
        fail(start, tr("Could not create Chromium page."));
    });
}

ChromiumBrowserController::Page ChromiumBrowserController::pageSocket(const QUrl& url)
{
    return Page { new DevToolsChannel(std::make_unique<DevToolsSocket>(url, m_options.handshakeTimeoutMs), this),
                  nullptr, QString() };
}

void ChromiumBrowserController::succeed(Start* start, Page page, PageStart how)
{
    start->ended = true;
    start->deleteLater();
    connectTo(std::move(page), how, start->browserAgent);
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

void ChromiumBrowserController::connectTo(Page page, PageStart how, const QString& browserAgent)
{
    // The page driven so far is left open in the browser; only its socket or session goes, and nothing it still
    // delivers counts.
    dropPage();
    m_page = std::move(page);
    if (DevToolsChannel* socket = m_page.socket) {
        connect(socket, &DevToolsChannel::messageReceived, this, &ChromiumBrowserController::handleMessage);
        connect(socket, &DevToolsChannel::failed, this, [this, socket](const QString& reason) {
            if (socket == m_page.socket)
                pageFailed(reason);
        });
    }

    // Handed over before a socket's handshake: it keeps them in order until it opens.
    send(QStringLiteral("Page.enable"));
    send(QStringLiteral("Runtime.enable"));
    send(QStringLiteral("Log.enable"));
    send(QStringLiteral("Network.enable"));
    // The page is sent to its address once these settings are answered (handleMessage): Chromium may run a command
    // its browser process handles, such as the navigation, before an earlier one that goes on to the page's renderer,
    // so a navigation sent right behind them could load the page before they reached it.
    m_setUpOwed = { m_nextMessageId };
    // Headless, the browser has no screen and would say 800x600; a browser with a window shows the display's.
    QSize screen = m_screenSize ? m_screenSize() : QSize();
    if (screen.isEmpty())
        screen = m_viewportSize.toSize();
    send(QStringLiteral("Emulation.setDeviceMetricsOverride"),
         { { QStringLiteral("width"), static_cast<qint64>(m_viewportSize.width()) },
           { QStringLiteral("height"), static_cast<qint64>(m_viewportSize.height()) },
           { QStringLiteral("deviceScaleFactor"), 1 },
           { QStringLiteral("mobile"), false },
           { QStringLiteral("screenWidth"), screen.width() },
           { QStringLiteral("screenHeight"), screen.height() } });
    const std::optional<QJsonObject> agent = headedAgent(browserAgent);
    if (agent) {
        m_setUpOwed.append(m_nextMessageId);
        send(QStringLiteral("Emulation.setUserAgentOverride"), *agent);
    }
    send(QStringLiteral("Page.startScreencast"),
         { { QStringLiteral("format"), QStringLiteral("jpeg") },
           { QStringLiteral("quality"), 72 },
           { QStringLiteral("maxWidth"), 1280 },
           { QStringLiteral("maxHeight"), 800 },
           { QStringLiteral("everyNthFrame"), 2 } });
    // A page made with its address is loading already.
    if (how == PageStart::Loading) {
        m_setUpOwed.clear();
        askIfAlreadyLoaded();
    }
}

void ChromiumBrowserController::dropPage()
{
    if (m_page.socket)
        m_page.socket->retire(goingAway);
    else if (m_page.browser)
        m_page.browser->detach(m_page.session);
    m_page = Page {};
    m_setUpOwed.clear();
}

bool ChromiumBrowserController::hasPage() const
{
    return m_page.socket || m_page.browser;
}

void ChromiumBrowserController::sendCommand(QJsonObject command)
{
    if (m_page.socket)
        m_page.socket->sendText(QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact)));
    else if (m_page.browser)
        m_page.browser->sendToSession(m_page.session, std::move(command));
}

void ChromiumBrowserController::send(const QString& method, const QJsonObject& params)
{
    if (!hasPage())
        return;
    QJsonObject command { { QStringLiteral("id"), m_nextMessageId++ }, { QStringLiteral("method"), method } };
    if (!params.isEmpty())
        command.insert(QStringLiteral("params"), params);
    sendCommand(std::move(command));
}

void ChromiumBrowserController::pageFailed(const QString& reason)
{
    dropPage();
    // No reconnect: the session stays down until the next open.
    qWarning().noquote() << "ChromiumBrowserController.page:" << reason;
    setLastError(reason);
    setStatus(QStringLiteral("disconnected"));
    setRunning(false);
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

std::optional<ChromiumBrowserController::PendingEvidence>
ChromiumBrowserController::startEvidence(const QString& projectSlug, const QString& url, const QString& note)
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
    return PendingEvidence { *folder, screenshotPath, std::move(payload) };
}

std::optional<BrowserEvidencePackage> ChromiumBrowserController::finishEvidence(const PendingEvidence& pending,
                                                                                const Result<void>& written)
{
    if (written.ok())
        return BrowserEvidencePackage { pending.folder, pending.screenshotPath,
                                        pending.folder + QStringLiteral("/evidence.json") };
    setLastError(written.error());
    if (pending.screenshotPath.isEmpty())
        return std::nullopt;
    return BrowserEvidencePackage { pending.folder, pending.screenshotPath, pending.screenshotPath };
}

std::optional<BrowserEvidencePackage> ChromiumBrowserController::saveEvidence(const QString& projectSlug,
                                                                              const QString& url, const QString& note)
{
    const std::optional<PendingEvidence> pending = startEvidence(projectSlug, url, note);
    if (!pending)
        return std::nullopt;
    return finishEvidence(*pending,
                          BrowserEvidence::writeFile(pending->folder + QStringLiteral("/evidence.json"),
                                                     BrowserEvidence::encode(pending->payload)));
}

void ChromiumBrowserController::saveEvidenceInBackground(
    const QString& projectSlug, const QString& url, const QString& note,
    std::function<void(std::optional<BrowserEvidencePackage>)> done)
{
    std::optional<PendingEvidence> pending = startEvidence(projectSlug, url, note);
    if (!pending) {
        done(std::nullopt);
        return;
    }
    auto shared = std::make_shared<const PendingEvidence>(std::move(*pending));
    runOnWorker(
        this,
        [shared] {
            return BrowserEvidence::writeFile(shared->folder + QStringLiteral("/evidence.json"),
                                              BrowserEvidence::encode(shared->payload));
        },
        [this, shared, done = std::move(done)](const Result<void>& written) {
            done(finishEvidence(*shared, written));
        });
}
