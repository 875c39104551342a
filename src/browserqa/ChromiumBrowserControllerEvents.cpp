// What the page socket delivers: screencast frames, load and navigation, the title, console and network problems;
// and the one input path to the page, the forwarded click.
#include "browserqa/ChromiumBrowserController.h"

#include "base/OutsideText.h"
#include "browserqa/DevToolsBrowser.h"
#include "browserqa/DevToolsChannel.h"
#include "browserqa/DevToolsTransport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QRectF>

#include <cmath>

namespace {
// The title request's own id, outside the counter of page commands (which starts at 1 and counts up).
constexpr qint64 titleRequestId = -100001;
// Asked for once a page has loaded: a page that was already there when the socket connected sends no navigation, and
// one that paints only once may send no screencast frame (only every second frame is sent).
constexpr qint64 frameTreeRequestId = -100002;
constexpr qint64 screenshotRequestId = -100003;
// A page created with its address starts loading at once, and one that finishes before "Page.enable" reaches it sends
// no load event. Asked after the enables, so a load that ends later is still announced by its event.
constexpr qint64 loadedRequestId = -100004;
// A page taken over from the browser's list is sent to the address on its own connection.
constexpr qint64 navigateRequestId = -100005;
constexpr qsizetype maxProblems = 60;
// The request map is cut back to this many entries whenever it grows past maxRequestURLs.
constexpr qsizetype maxRequestURLs = 300;
constexpr qsizetype keptRequestURLs = 160;

// JSON numbers arrive as doubles: only a whole number within range counts as an integer.
std::optional<qint64> integral(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 9007199254740992.0)
        return std::nullopt;
    return static_cast<qint64>(number);
}

// The value with as many of its members, in the order the JSON writer prints them, as make up at least `units`
// characters of its text (each counts no more than it writes before the next member), each container closed where
// they ran out: its text starts as the whole value's does, for longer than is ever kept of it.
QJsonValue leading(const QJsonValue& value, qsizetype& units)
{
    switch (value.type()) {
    case QJsonValue::Array: {
        units -= 1;
        QJsonArray kept;
        for (const QJsonValue& item : value.toArray()) {
            if (units <= 0)
                break;
            kept.append(leading(item, units));
        }
        return kept;
    }
    case QJsonValue::Object: {
        units -= 1;
        QJsonObject kept;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end() && units > 0; ++it) {
            units -= it.key().size() + 3;
            kept.insert(it.key(), leading(it.value(), units));
        }
        return kept;
    }
    case QJsonValue::String:
        units -= value.toString().size() + 2;
        return value;
    default:
        units -= 1;
        return value;
    }
}

// One console argument as text: a value as the JSON writer would print it (strings as they are), else its
// description, else its type. An array or object is cut before it is written: a page may pass megabytes of it.
QString argumentText(const QJsonObject& argument)
{
    if (argument.contains(QStringLiteral("value"))) {
        const QJsonValue value = argument.value(QStringLiteral("value"));
        switch (value.type()) {
        case QJsonValue::String:
            return value.toString();
        case QJsonValue::Double:
            return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        case QJsonValue::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Null:
            return QStringLiteral("null");
        case QJsonValue::Array:
        case QJsonValue::Object: {
            qsizetype units = BrowserConsoleEvent::maxTextUnits + 1;
            const QJsonValue kept = leading(value, units);
            return QString::fromUtf8(kept.isArray() ? QJsonDocument(kept.toArray()).toJson(QJsonDocument::Compact)
                                                    : QJsonDocument(kept.toObject()).toJson(QJsonDocument::Compact));
        }
        case QJsonValue::Undefined:
            break;
        }
    }
    const QJsonValue description = argument.value(QStringLiteral("description"));
    if (description.isString())
        return description.toString();
    const QJsonValue type = argument.value(QStringLiteral("type"));
    if (type.isString())
        return type.toString();
    return QString();
}

QString textOr(const QJsonValue& value, const QString& fallback)
{
    return value.isString() ? value.toString() : fallback;
}
} // namespace

void ChromiumBrowserController::handleMessage(const DevToolsMessage& received)
{
    const QJsonObject& message = received.json;
    const QJsonValue method = message.value(QStringLiteral("method"));
    const QJsonValue params = message.value(QStringLiteral("params"));

    if (method.toString() == QLatin1String("Page.screencastFrame") && params.isObject()) {
        ++m_framesReceived;
        handleFrame(params.toObject(), received.picture);
    }

    if (method.toString() == QLatin1String("Page.loadEventFired")) {
        setStatus(QStringLiteral("loaded"));
        requestLoadedState();
    }

    const std::optional<qint64> id = integral(message.value(QStringLiteral("id")));
    if (id == frameTreeRequestId) {
        const QJsonObject frame = message.value(QStringLiteral("result"))
                                      .toObject()
                                      .value(QStringLiteral("frameTree"))
                                      .toObject()
                                      .value(QStringLiteral("frame"))
                                      .toObject();
        const QJsonValue url = frame.value(QStringLiteral("url"));
        if (url.isString() && !url.toString().isEmpty())
            setCurrentURL(url.toString());
    }
    if (id == screenshotRequestId && m_framesReceived == m_framesAtLoad)
        showFrame(received.picture, QJsonObject());

    if (id == loadedRequestId && m_status == QLatin1String("connected")
        && message.value(QStringLiteral("result"))
                .toObject()
                .value(QStringLiteral("result"))
                .toObject()
                .value(QStringLiteral("value"))
            == QJsonValue(true)) {
        setStatus(QStringLiteral("loaded"));
        requestLoadedState();
    }

    if (id && m_setUpOwed.removeOne(*id) && m_setUpOwed.isEmpty())
        navigateTo(m_currentURL);

    if (id == titleRequestId) {
        const QJsonValue value = message.value(QStringLiteral("result"))
                                     .toObject()
                                     .value(QStringLiteral("result"))
                                     .toObject()
                                     .value(QStringLiteral("value"));
        if (value.isString() && !value.toString().isEmpty())
            setTitle(value.toString());
    }

    if (!method.isString() || !params.isObject())
        return;
    const QString name = method.toString();
    const QJsonObject fields = params.toObject();
    if (name == QLatin1String("Page.frameNavigated")) {
        // Only the main frame moves the address: a child frame has a "parentId" key, whatever its value.
        const QJsonValue frame = fields.value(QStringLiteral("frame"));
        const QJsonValue url = frame.toObject().value(QStringLiteral("url"));
        if (frame.isObject() && !frame.toObject().contains(QStringLiteral("parentId")) && url.isString()
            && !url.toString().isEmpty())
            setCurrentURL(url.toString());
    } else if (name == QLatin1String("Runtime.consoleAPICalled")) {
        recordConsole(fields);
    } else if (name == QLatin1String("Log.entryAdded")) {
        recordLogEntry(fields);
    } else if (name == QLatin1String("Network.requestWillBeSent")) {
        recordRequestURL(fields);
    } else if (name == QLatin1String("Network.loadingFailed")) {
        recordNetworkFailure(fields);
    } else if (name == QLatin1String("Network.responseReceived")) {
        recordHTTPResponse(fields);
    }
}

void ChromiumBrowserController::handleFrame(const QJsonObject& params, const QImage& picture)
{
    // Acknowledged whether or not its picture decoded: the browser stops the screencast after three frames it has no
    // answer for, so a frame that does not decode must not freeze the live view.
    if (const std::optional<qint64> sessionId = integral(params.value(QStringLiteral("sessionId"))))
        send(QStringLiteral("Page.screencastFrameAck"), { { QStringLiteral("sessionId"), *sessionId } });
    showFrame(picture, params.value(QStringLiteral("metadata")).toObject());
}

// The picture was decoded where the message was read; a null one did not decode, or there was none.
void ChromiumBrowserController::showFrame(const QImage& picture, const QJsonObject& metadata)
{
    if (picture.isNull())
        return;

    const QJsonValue width = metadata.value(QStringLiteral("deviceWidth"));
    const QJsonValue height = metadata.value(QStringLiteral("deviceHeight"));
    if (width.isDouble() && height.isDouble() && width.toDouble() > 0 && height.toDouble() > 0)
        setViewportSize(QSizeF(width.toDouble(), height.toDouble()));
    QImage previous = std::exchange(m_frameImage, picture);
    if (m_page.socket)
        m_page.socket->dispose(std::move(previous));
    else if (m_page.browser)
        m_page.browser->dispose(std::move(previous));
    emit frameImageChanged();
    requestTitle();
}

void ChromiumBrowserController::requestTitle()
{
    sendWithOwnId(titleRequestId, QStringLiteral("Runtime.evaluate"),
                  { { QStringLiteral("expression"), QStringLiteral("document.title") },
                    { QStringLiteral("returnByValue"), true } });
}

void ChromiumBrowserController::askIfAlreadyLoaded()
{
    // The new page's first, empty document is complete too: it does not count.
    sendWithOwnId(loadedRequestId, QStringLiteral("Runtime.evaluate"),
                  { { QStringLiteral("expression"),
                      QStringLiteral("document.readyState === 'complete' && location.href !== 'about:blank'") },
                    { QStringLiteral("returnByValue"), true } });
}

void ChromiumBrowserController::requestLoadedState()
{
    requestTitle();
    sendWithOwnId(frameTreeRequestId, QStringLiteral("Page.getFrameTree"), {});
    // Only when no frame came since the page was opened: one picture stands in for the screencast's first frame.
    if (m_framesReceived == m_framesAtOpen)
        requestPicture();
}

void ChromiumBrowserController::requestPicture()
{
    // Shown only if no screencast frame comes before it.
    m_framesAtLoad = m_framesReceived;
    sendWithOwnId(screenshotRequestId, QStringLiteral("Page.captureScreenshot"),
                  { { QStringLiteral("format"), QStringLiteral("jpeg") }, { QStringLiteral("quality"), 72 } });
}

void ChromiumBrowserController::navigateTo(const QString& url)
{
    sendWithOwnId(navigateRequestId, QStringLiteral("Page.navigate"), { { QStringLiteral("url"), url } });
}

void ChromiumBrowserController::sendWithOwnId(qint64 id, const QString& method, const QJsonObject& params)
{
    if (!hasPage())
        return;
    // With its own id: the page commands' counter does not move.
    QJsonObject request { { QStringLiteral("id"), id }, { QStringLiteral("method"), method } };
    if (!params.isEmpty())
        request.insert(QStringLiteral("params"), params);
    sendCommand(std::move(request));
}

void ChromiumBrowserController::recordConsole(const QJsonObject& params)
{
    const QString type = textOr(params.value(QStringLiteral("type")), QStringLiteral("log"));
    const QString kept = type.toLower();
    if (kept != QLatin1String("error") && kept != QLatin1String("warning") && kept != QLatin1String("assert"))
        return;
    QString text;
    for (const QJsonValue& argument : params.value(QStringLiteral("args")).toArray()) {
        // A call may pass any number of arguments: reading stops once the text is longer than is ever kept of it.
        if (text.size() > BrowserConsoleEvent::maxTextUnits)
            break;
        const QString piece = argumentText(argument.toObject());
        if (piece.isEmpty())
            continue;
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += piece;
    }
    if (text.isEmpty())
        text = type;
    appendConsole({ QUuid::createUuid(), QDateTime::currentDateTimeUtc(), type, text, m_currentURL, 0 });
}

void ChromiumBrowserController::recordLogEntry(const QJsonObject& params)
{
    const QJsonValue entryValue = params.value(QStringLiteral("entry"));
    if (!entryValue.isObject())
        return;
    const QJsonObject entry = entryValue.toObject();
    const QString level = textOr(entry.value(QStringLiteral("level")), QStringLiteral("log"));
    if (level.toLower() != QLatin1String("error") && level.toLower() != QLatin1String("warning"))
        return;
    const std::optional<qint64> line = integral(entry.value(QStringLiteral("lineNumber")));
    appendConsole({ QUuid::createUuid(), QDateTime::currentDateTimeUtc(), level,
                    textOr(entry.value(QStringLiteral("text")), level),
                    textOr(entry.value(QStringLiteral("url")), m_currentURL), static_cast<int>(line.value_or(0)) });
}

void ChromiumBrowserController::recordRequestURL(const QJsonObject& params)
{
    const QJsonValue requestId = params.value(QStringLiteral("requestId"));
    const QJsonValue url = params.value(QStringLiteral("request")).toObject().value(QStringLiteral("url"));
    if (!requestId.isString() || !url.isString())
        return;
    // A redirect reuses the id: the newest address wins.
    m_requestURLs.insert(requestId.toString(), url.toString());
    if (m_requestURLs.size() <= maxRequestURLs)
        return;
    QHash<QString, QString> kept;
    kept.reserve(keptRequestURLs);
    for (auto it = m_requestURLs.cbegin(); it != m_requestURLs.cend() && kept.size() < keptRequestURLs; ++it)
        kept.insert(it.key(), it.value());
    m_requestURLs = std::move(kept);
}

void ChromiumBrowserController::recordNetworkFailure(const QJsonObject& params)
{
    const QJsonValue requestId = params.value(QStringLiteral("requestId"));
    const QString url = requestId.isString() ? m_requestURLs.value(requestId.toString(), m_currentURL) : m_currentURL;
    appendNetwork({ QUuid::createUuid(), QDateTime::currentDateTimeUtc(), QStringLiteral("failed"), url,
                    textOr(params.value(QStringLiteral("errorText")), QStringLiteral("request failed")),
                    std::nullopt });
}

void ChromiumBrowserController::recordHTTPResponse(const QJsonObject& params)
{
    const QJsonValue responseValue = params.value(QStringLiteral("response"));
    if (!responseValue.isObject())
        return;
    const QJsonObject response = responseValue.toObject();
    const std::optional<qint64> status = integral(response.value(QStringLiteral("status")));
    if (!status || *status < 400 || *status > std::numeric_limits<int>::max())
        return;
    appendNetwork({ QUuid::createUuid(), QDateTime::currentDateTimeUtc(), QStringLiteral("http"),
                    textOr(response.value(QStringLiteral("url")), m_currentURL),
                    textOr(response.value(QStringLiteral("statusText")), QStringLiteral("HTTP %1").arg(*status)),
                    static_cast<int>(*status) });
}

void ChromiumBrowserController::appendConsole(BrowserConsoleEvent event)
{
    event.level = OutsideText::shown(event.level, OutsideText::wordUnits);
    event.text = OutsideText::shown(event.text, BrowserConsoleEvent::maxTextUnits);
    event.url = OutsideText::shown(event.url, BrowserConsoleEvent::maxTextUnits);
    m_consoleEvents.prepend(std::move(event));
    if (m_consoleEvents.size() > maxProblems)
        m_consoleEvents.resize(maxProblems);
    emit consoleEventsChanged();
}

void ChromiumBrowserController::appendNetwork(BrowserNetworkEvent event)
{
    event.url = OutsideText::shown(event.url, BrowserConsoleEvent::maxTextUnits);
    event.detail = OutsideText::shown(event.detail, BrowserConsoleEvent::maxTextUnits);
    m_networkEvents.prepend(std::move(event));
    if (m_networkEvents.size() > maxProblems)
        m_networkEvents.resize(maxProblems);
    emit networkEventsChanged();
}

void ChromiumBrowserController::clickBrowser(QPointF point, QSizeF viewSize)
{
    if (viewSize.width() <= 1 || viewSize.height() <= 1)
        return;
    const double pageWidth = m_viewportSize.width();
    const double pageHeight = m_viewportSize.height();
    // Where the page sits in the view: aspect-fit and centred, as the live view draws it.
    QRectF page(QPointF(0, 0), viewSize);
    if (pageWidth > 0 && pageHeight > 0) {
        const double scale = std::min(viewSize.width() / pageWidth, viewSize.height() / pageHeight);
        const QSizeF fitted(pageWidth * scale, pageHeight * scale);
        page = QRectF(QPointF((viewSize.width() - fitted.width()) * 0.5, (viewSize.height() - fitted.height()) * 0.5),
                      fitted);
    }
    // Left and top edges are inside, right and bottom outside.
    if (point.x() < page.left() || point.y() < page.top() || point.x() >= page.right() || point.y() >= page.bottom())
        return;
    const double x = std::max(0.0, (point.x() - page.left()) / page.width() * pageWidth);
    const double y = std::max(0.0, (point.y() - page.top()) / page.height() * pageHeight);
    for (const QString& type : { QStringLiteral("mousePressed"), QStringLiteral("mouseReleased") })
        send(QStringLiteral("Input.dispatchMouseEvent"),
             { { QStringLiteral("type"), type },
               { QStringLiteral("x"), x },
               { QStringLiteral("y"), y },
               { QStringLiteral("button"), QStringLiteral("left") },
               { QStringLiteral("clickCount"), 1 } });
    // A click that changes the page without repainting much sends no frame: its title and picture are asked for.
    requestTitle();
    requestPicture();
}
