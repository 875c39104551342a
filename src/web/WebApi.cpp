#include "web/WebApi.h"

#include "base/Graphemes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QStringDecoder>

std::optional<QByteArray> WebReply::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

WebApi::WebApi(QObject* parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
{
    m_manager->setAutoDeleteReplies(true);
    // A redirect to another origin would carry the bearer token there; it is the answer instead.
    m_manager->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

QString WebApi::baseAddress()
{
    const QVariant stored = QSettings().value(baseUrlKey);
    return stored.isValid() ? stored.toString() : hostedBaseUrl;
}

std::optional<QUrl> WebApi::urlFor(const QString& path)
{
    return httpUrl(baseAddress() + path);
}

std::optional<QUrl> WebApi::httpUrl(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    // Only the web's own schemes: anything else would carry the password or the token somewhere unexpected.
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return std::nullopt;
    return url;
}

QString WebApi::bodyExcerpt(const QByteArray& body, int characters)
{
    // fromUtf8 would quietly put replacement characters in; a body that is not UTF-8 shows nothing instead.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(body);
    if (decoder.hasError())
        return {};
    return Graphemes::left(text, characters);
}

QNetworkRequest WebApi::request(const QUrl& url, const WebHeaders& headers) const
{
    QNetworkRequest request(url);
    request.setTransferTimeout(m_timeoutMs);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    return request;
}

void WebApi::get(const QUrl& url, const WebHeaders& headers, QObject* context, Handler done)
{
    watch(m_manager->get(request(url, headers)), context, std::move(done));
}

void WebApi::postJson(const QUrl& url, const QJsonObject& body, const WebHeaders& headers, QObject* context,
                      Handler done)
{
    QNetworkRequest post = request(url, headers);
    post.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    watch(m_manager->post(post, QJsonDocument(body).toJson(QJsonDocument::Compact)), context, std::move(done));
}

void WebApi::getWithoutRedirects(const QUrl& url, const WebHeaders& headers, QObject* context, Handler done)
{
    auto* manager = new QNetworkAccessManager(this);
    manager->setAutoDeleteReplies(true);
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = manager->get(request(url, headers));
    // The manager goes once its one answer has been read.
    connect(reply, &QNetworkReply::finished, manager, &QObject::deleteLater);
    watch(reply, context, std::move(done));
}

void WebApi::watch(QNetworkReply* reply, QObject* context, Handler done)
{
    connect(reply, &QNetworkReply::finished, context, [reply, done = std::move(done)] {
        WebReply answer;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid()) {
            answer.status = status.toInt();
            answer.body = reply->readAll();
            answer.headers = reply->rawHeaderPairs();
        } else if (reply->error() == QNetworkReply::TimeoutError
                   || reply->error() == QNetworkReply::OperationCanceledError) {
            // Nothing here cancels a request: Qt ends one that passed its transfer time-out as "Operation canceled".
            answer.transportError = timedOutText;
        } else if (reply->error() != QNetworkReply::NoError) {
            answer.transportError = reply->errorString();
        }
        done(answer);
    });
}
