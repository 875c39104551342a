#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QJsonObject;
class QNetworkAccessManager;
class QNetworkRequest;

using WebHeaders = QList<QPair<QByteArray, QByteArray>>;

// The answer to one request to the web workspace.
struct WebReply
{
    // The transport's description when no HTTP answer came (refused, timed out, TLS); empty otherwise.
    QString transportError;
    // The HTTP status; 0 when the answer was not an HTTP answer.
    int status = 0;
    QByteArray body;
    WebHeaders headers;

    bool answered() const { return transportError.isEmpty(); }
    bool success() const { return status >= 200 && status <= 299; }
    // The first header of that name (case-insensitive); none when absent.
    std::optional<QByteArray> header(const QByteArray& name) const;
};

// The frame of every request to the web workspace: the base address read afresh from the preferences for each
// request, the path appended to it as text, a time-out, compact JSON bodies, no retry. Answers arrive on the GUI
// thread through the handler, unless the handler's context object is gone by then. Any status is handed over; the
// caller judges it.
class WebApi final : public QObject
{
    Q_OBJECT

public:
    static inline const QString baseUrlKey = QStringLiteral("qorv.apiBaseUrl");
    // The hosted web workspace, used while the preference holds nothing.
    static inline const QString hostedBaseUrl = QStringLiteral("https://app.qorv.com");
    static constexpr int defaultTimeoutMs = 60000;
    // The transport error of a request that passed its time-out.
    static inline const QString timedOutText = QStringLiteral("The request timed out.");

    using Handler = std::function<void(const WebReply&)>;

    explicit WebApi(QObject* parent = nullptr);

    // The preference's text when there is one (unchanged), else the hosted address.
    static QString baseAddress();
    // The base address text followed directly by `path`, when that makes an http or https URL with a host.
    static std::optional<QUrl> urlFor(const QString& path);
    // `text` as an http or https URL with a host; none for anything else.
    static std::optional<QUrl> httpUrl(const QString& text);
    // The first `characters` user-visible characters of the body read as UTF-8; empty when it is not valid UTF-8.
    static QString bodyExcerpt(const QByteArray& body, int characters);

    // Tests shorten the time-out; each request takes the value current when it is sent.
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    int timeoutMs() const { return m_timeoutMs; }

    void get(const QUrl& url, const WebHeaders& headers, QObject* context, Handler done);
    // POST with a compact JSON body and "Content-Type: application/json".
    void postJson(const QUrl& url, const QJsonObject& body, const WebHeaders& headers, QObject* context, Handler done);
    // GET through a manager of its own with no cookies or cache from earlier requests, which does not follow
    // redirects: a redirect is itself the answer.
    void getWithoutRedirects(const QUrl& url, const WebHeaders& headers, QObject* context, Handler done);

private:
    QNetworkRequest request(const QUrl& url, const WebHeaders& headers) const;
    static void watch(class QNetworkReply* reply, QObject* context, Handler done);

    QNetworkAccessManager* m_manager;
    int m_timeoutMs = defaultTimeoutMs;
};
