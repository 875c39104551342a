#pragma once

#include "browserqa/BrowserEvents.h"
#include "browserqa/BrowserEvidence.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class DevToolsBrowser;
class DevToolsChannel;
struct DevToolsMessage;
class QUrl;

// The browser QA tool's remote control of one page of a local Chromium (or Google Chrome) over the DevTools
// protocol. open() drives a browser of this user that already answers on the debugging port, as the user started it;
// otherwise it launches one, headless, with a profile of its own and speaks the protocol over the browser's debugging
// pipe, so the browser shows no window and opens no port that another program could drive (a listener of another user,
// or one that is no DevTools browser, is told nothing and left alone). It asks the browser for a page showing the
// address, connects to the page (its WebSocket on the port, or a session on the pipe) and starts a JPEG screencast.
// The page gets the viewport as its screen, and a page of the launched browser the headed browser's user agent: pages
// that serve headless browsers differently would otherwise show what no user sees.
// What arrives becomes the published state: the latest frame, the title, the page's address, and the newest console and
// network problems. clickBrowser() forwards a click in the live view; saveEvidence() writes a capture folder.
//
// Everything runs on the GUI thread but the connection's bytes, which are moved, parsed and decoded on a thread of
// their own (DevToolsChannel), and nothing blocks it: each probe and request is asynchronous and bounded in time.
// Commands are fire-and-forget; replies to page commands are handled by their shape, never awaited.
//
// Teardown: the controller closes its page socket or session; the browser it launched ends once no other controller
// of the same profile uses it, while a browser found on the port keeps running, with all its pages.
class ChromiumBrowserController final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QImage frameImage READ frameImage NOTIFY frameImageChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString currentURL READ currentURL NOTIFY currentURLChanged)
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(bool isConnecting READ isConnecting NOTIFY isConnectingChanged)
    Q_PROPERTY(QSizeF viewportSize READ viewportSize NOTIFY viewportSizeChanged)

public:
    static constexpr int defaultPort = 9335;
    // Set to a browser executable, it is the only one looked for (tests point it at a double or a chosen build).
    static inline const char* executableVariable = "PAVONET_CHROMIUM";

    struct Options
    {
        int port = defaultPort;
        // Looked for in this order; the first executable file launches.
        QStringList executables = defaultExecutables();
        // Added to the launch command line before the start page: tests and the benchmark add what running as root
        // on a busy machine needs.
        QStringList extraArguments;
        // The application's data folder, which holds the profile and the evidence; empty for the usual one.
        QString dataFolder;
        int readinessTimeoutMs = 6000;
        int probeTimeoutMs = 1000;
        // A page socket whose opening handshake is not answered within this long fails.
        int handshakeTimeoutMs = 5000;
        int pageTimeoutMs = 60000;
        // Local now, for the capture folder names; empty for the system clock.
        std::function<QDateTime()> clock;
    };

    // $PAVONET_CHROMIUM when set; otherwise Debian's Chromium, then Google Chrome, then other usual places.
    static QStringList defaultExecutables();
    // The address the user typed as the browser opens it: trimmed; empty or a bare "https://" gives the hosted web
    // workspace; an address with "://" anywhere stays as it is; anything else gets "https://" in front.
    static QString normalizedURL(const QString& text);

    explicit ChromiumBrowserController(QObject* parent = nullptr);
    explicit ChromiumBrowserController(Options options, QObject* parent = nullptr);
    ~ChromiumBrowserController() override;

    // ---- Published state ------------------------------------------------------------------------------------------

    // The latest screencast frame; null until the first one arrives.
    const QImage& frameImage() const { return m_frameImage; }
    // "not started", "starting Chromium", "connected", "loaded", "failed" or "disconnected".
    const QString& status() const { return m_status; }
    const QString& title() const { return m_title; }
    const QString& currentURL() const { return m_currentURL; }
    // Why the latest start, the page socket or a capture failed; empty when nothing did.
    const QString& lastError() const { return m_lastError; }
    // From a successful start until a start fails or the page socket fails.
    bool isRunning() const { return m_isRunning; }
    // While a start is under way.
    bool isConnecting() const { return m_isConnecting; }
    // The page size the session emulates, in the page's pixels; frames report it.
    QSizeF viewportSize() const { return m_viewportSize; }
    // The size of the screen pages are told of, asked each time a page is connected: the display's, where a browser
    // with a window of its own would open. Without it, or while it gives no size, the page's own (there is no
    // display). The view that shows the pages hands it in.
    void setScreenSize(std::function<QSize()> size) { m_screenSize = std::move(size); }
    // Console errors, warnings and assertions of the current page, newest first, at most 60.
    const QList<BrowserConsoleEvent>& consoleEvents() const { return m_consoleEvents; }
    // Failed requests and answers of HTTP 400 or more of the current page, newest first, at most 60.
    const QList<BrowserNetworkEvent>& networkEvents() const { return m_networkEvents; }

    // Screencast frames that arrived since the controller was made, shown or not (the benchmark compares them with
    // the frames shown).
    qint64 framesReceived() const { return m_framesReceived; }

    // The executable a launch would use, looked for afresh on every call (a few file checks); none when no browser is
    // installed.
    std::optional<QString> chromePath() const;

    // ---- Operations -----------------------------------------------------------------------------------------------

    // Opens the address (normalised) in a new page: empties the page's problem lists and starts a session, at once.
    // A start already under way is not cancelled; the page that connects last is the one driven.
    void open(const QString& url);
    // One command on the page socket, with the next id; "params" is left out when empty. Nothing without a page.
    void send(const QString& method, const QJsonObject& params = {});
    // A click at `point` of a view of `viewSize` that draws the frame aspect-fit and centred: mapped to the page and
    // sent as a left press and release. Points beside the page, and views of 1 pixel or less, send nothing.
    void clickBrowser(QPointF point, QSizeF viewSize);
    // Writes a capture folder for the project: the latest frame as "chromium-screenshot.png" and "evidence.json"
    // with the page's state, the requested address and the note. None when no folder could be created, or when
    // neither file could be written; lastError then says why.
    std::optional<BrowserEvidencePackage> saveEvidence(const QString& projectSlug, const QString& url,
                                                       const QString& note);
    // The same, with the record masked and written off the GUI thread (a page's logs can be megabytes): `done` gets
    // the package on the GUI thread, and is not called when this controller is gone by then.
    void saveEvidenceInBackground(const QString& projectSlug, const QString& url, const QString& note,
                                  std::function<void(std::optional<BrowserEvidencePackage>)> done);

signals:
    void frameImageChanged();
    void statusChanged();
    void titleChanged();
    void currentURLChanged();
    void lastErrorChanged();
    void isRunningChanged();
    void isConnectingChanged();
    void viewportSizeChanged();
    void consoleEventsChanged();
    void networkEventsChanged();

private:
    // A capture up to its record: the folder and the picture written, the record's content taken.
    struct PendingEvidence
    {
        QString folder;
        QString screenshotPath;
        BrowserEvidencePayload payload;
    };
    std::optional<PendingEvidence> startEvidence(const QString& projectSlug, const QString& url, const QString& note);
    std::optional<BrowserEvidencePackage> finishEvidence(const PendingEvidence& pending, const Result<void>& written);

    struct Start;
    // What a probe of the debugging port found.
    enum class Listener {
        None, // nothing answered
        Browser, // a DevTools browser of this user
        OtherUser, // a program of another user: it is told nothing
        NotBrowser, // a program of this user that does not answer as a DevTools browser
    };
    // A page made with the address is loading it and is asked whether it has loaded already; a page made empty, or
    // taken over from the list, is sent to the address once its session is set up.
    enum class PageStart { Loading, Navigate };
    // The page driven: its own socket on a browser found on the port, or a session on the launched browser's pipe.
    struct Page
    {
        QPointer<DevToolsChannel> socket;
        std::shared_ptr<DevToolsBrowser> browser;
        QString session;
    };

    // The session (ChromiumBrowserController.cpp).
    QString dataFolder() const;
    QString profileFolder() const;
    QString endpoint(const QString& path) const;
    void launchIfNeeded(Start* start);
    void launch(Start* start);
    void useBrowser(std::shared_ptr<DevToolsBrowser> browser);
    void waitUntilReady(Start* start);
    void createTarget(Start* start, DevToolsBrowser* browser);
    void takeListedTarget(Start* start, DevToolsBrowser* browser);
    void attachTarget(Start* start, DevToolsBrowser* browser, const QString& targetId, PageStart how);
    void probe(Start* start, std::function<void(Listener listener)> done);
    // The page socket address an answer names, when it is one to follow (ws:// on loopback at the debugging port);
    // an address elsewhere fails the start.
    std::optional<QUrl> followedSocket(Start* start, const QJsonValue& value);
    void createPage(Start* start);
    void takeListedPage(Start* start);
    Page pageSocket(const QUrl& url);
    void succeed(Start* start, Page page, PageStart how);
    void fail(Start* start, const QString& message);
    void connectTo(Page page, PageStart how, const QString& browserAgent);
    void dropPage();
    bool hasPage() const;
    void sendCommand(QJsonObject command);
    void pageFailed(const QString& reason);

    // What arrives from the page (ChromiumBrowserControllerEvents.cpp).
    void handleMessage(const DevToolsMessage& message);
    void handleFrame(const QJsonObject& params, const QImage& picture);
    void showFrame(const QImage& picture, const QJsonObject& metadata);
    void requestTitle();
    void askIfAlreadyLoaded();
    void requestLoadedState();
    void requestPicture();
    void navigateTo(const QString& url);
    void sendWithOwnId(qint64 id, const QString& method, const QJsonObject& params);
    void recordConsole(const QJsonObject& params);
    void recordLogEntry(const QJsonObject& params);
    void recordRequestURL(const QJsonObject& params);
    void recordNetworkFailure(const QJsonObject& params);
    void recordHTTPResponse(const QJsonObject& params);
    void appendConsole(BrowserConsoleEvent event);
    void appendNetwork(BrowserNetworkEvent event);

    void setStatus(const QString& status);
    void setTitle(const QString& title);
    void setCurrentURL(const QString& url);
    void setLastError(const QString& error);
    void setRunning(bool running);
    void setConnecting(bool connecting);
    void setViewportSize(QSizeF size);

    Options m_options;
    QNetworkAccessManager m_network;

    QImage m_frameImage;
    QString m_status = QStringLiteral("not started");
    QString m_title = QStringLiteral("Chromium");
    QString m_currentURL = QStringLiteral("about:blank");
    QString m_lastError;
    bool m_isRunning = false;
    bool m_isConnecting = false;
    QSizeF m_viewportSize { 1280, 800 };
    std::function<QSize()> m_screenSize;
    QList<BrowserConsoleEvent> m_consoleEvents;
    QList<BrowserNetworkEvent> m_networkEvents;

    // The browser this controller launched, or shares with another controller of its profile; never one found on the
    // port.
    std::shared_ptr<DevToolsBrowser> m_launched;
    Page m_page;
    // Ids of commands on the page socket, over the controller's whole life.
    qint64 m_nextMessageId = 1;
    qint64 m_framesReceived = 0;
    // Frame counts when the last page was opened and when it last loaded.
    qint64 m_framesAtOpen = 0;
    qint64 m_framesAtLoad = 0;
    // The ids of the page's emulation settings not yet answered: it is sent to its address once none is left.
    QList<qint64> m_setUpOwed;
    // Request id to address, for naming the address of a failed request.
    QHash<QString, QString> m_requestURLs;
};
