#include "web/SessionStore.h"

#include "base/AppPaths.h"
#include "base/Graphemes.h"
#include "base/Scheduler.h"
#include "engines/Keychain.h"
#include "web/BrowserOpener.h"
#include "web/WebApi.h"

#include <QByteArray>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSysInfo>
#include <QTemporaryFile>
#include <QUrlQuery>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <variant>

#include <unistd.h>

namespace {
const QString callbackScheme = QStringLiteral("qorv-companion");
const QString callbackHost = QStringLiteral("auth");

std::optional<QString> stringClaim(const QJsonObject& claims, const QString& key)
{
    const QJsonValue value = claims.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<QString> stringClaim(const QJsonObject& claims, const QString& key, const QString& fallbackKey)
{
    if (std::optional<QString> value = stringClaim(claims, key))
        return value;
    return stringClaim(claims, fallbackKey);
}

const QString codeItem = QStringLiteral("code");
const QString signInPagePath = QStringLiteral("/api/auth/companion-login");
const QString exchangePath = QStringLiteral("/api/auth/companion-exchange");
const QString loginPath = QStringLiteral("/api/auth/login");

// The JSON object of a body, or an empty object for anything else.
QJsonObject objectOf(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    return document.isObject() ? document.object() : QJsonObject();
}

struct ExchangeAnswer
{
    QString token;
    QString deviceId;
};

// The exchange's answer, strictly: "data" with the strings "token" and "deviceId"; "success" a Boolean and
// "expiresInSeconds" an integer when present (null counts as absent). Anything else gives the reason it failed.
std::variant<ExchangeAnswer, QString> decodeExchange(const QByteArray& body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return QStringLiteral("The sign-in answer is not valid JSON: %1.").arg(parseError.errorString());
    if (!document.isObject())
        return QStringLiteral("The sign-in answer is not a JSON object.");
    const QJsonObject top = document.object();
    const auto wrongType = [](const QString& key, const char* expected) {
        return QStringLiteral("The sign-in answer's \"%1\" is not %2.").arg(key, QLatin1String(expected));
    };
    const QJsonValue success = top.value(QStringLiteral("success"));
    if (!success.isUndefined() && !success.isNull() && !success.isBool())
        return wrongType(QStringLiteral("success"), "a Boolean");
    const QJsonValue data = top.value(QStringLiteral("data"));
    if (data.isUndefined() || data.isNull())
        return QStringLiteral("The sign-in answer has no \"data\".");
    if (!data.isObject())
        return wrongType(QStringLiteral("data"), "an object");
    const QJsonObject session = data.toObject();
    ExchangeAnswer answer;
    for (const auto& [key, field] : { std::pair { QStringLiteral("token"), &answer.token },
                                      std::pair { QStringLiteral("deviceId"), &answer.deviceId } }) {
        const QJsonValue value = session.value(key);
        if (value.isUndefined() || value.isNull())
            return QStringLiteral("The sign-in answer has no \"%1\".").arg(key);
        if (!value.isString())
            return wrongType(key, "a string");
        *field = value.toString();
    }
    const QJsonValue expires = session.value(QStringLiteral("expiresInSeconds"));
    if (!expires.isUndefined() && !expires.isNull()
        && (!expires.isDouble() || expires.toDouble() != static_cast<double>(expires.toInteger())))
        return wrongType(QStringLiteral("expiresInSeconds"), "an integer");
    return answer;
}

QString machinePrettyName()
{
    QFile file(QStringLiteral("/etc/machine-info"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (!line.startsWith(QLatin1String("PRETTY_HOSTNAME=")))
            continue;
        QString value = line.mid(16);
        if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))
            && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        return value.trimmed();
    }
    return {};
}

} // namespace

SessionStore::SessionStore(Keychain& keychain, BrowserOpener* browser, Scheduler* scheduler, QObject* parent)
    : QObject(parent)
    , m_keychain(keychain)
    , m_browser(browser)
    , m_scheduler(scheduler ? *scheduler : Scheduler::system())
    , m_api(new WebApi(this))
{
    // A locked keyring waits for the user to unlock it: the session comes back when it answers, unless a sign-in or
    // a sign-out came first.
    m_keychain.get(tokenAccount, this, [this](std::optional<QString> token) {
        if (!m_restoring || !token)
            return;
        const auto before = publishedFields();
        m_token = std::move(token);
        if (m_lastError == keyringSilentMessage)
            m_lastError.reset();
        decodeClaims(*m_token);
        // Written at every start, so a deleted file comes back owner-only.
        writeTokenFile(*m_token);
        announceChanges(before);
        emit sessionRestored();
    });
    m_keychain.get(deviceAccount, this, [this](std::optional<QString> deviceId) {
        if (!m_restoring)
            return;
        m_restoring = false;
        const auto before = publishedFields();
        m_deviceId = std::move(deviceId);
        announceChanges(before);
    });
    // A keyring that never answers (a locked one whose prompt nobody sees, a service that hangs) would leave the wall
    // without a word of why the session is gone.
    m_scheduler.schedule(keyringWaitMs, this, [this] {
        if (!m_restoring || m_token || m_busy || m_lastError)
            return;
        qWarning("SessionStore.restore: the keyring did not answer within %lld s", keyringWaitMs / 1000);
        const auto before = publishedFields();
        m_lastError = keyringSilentMessage;
        announceChanges(before);
    });
}

SessionStore::~SessionStore() = default;

QString SessionStore::deviceName()
{
    QString name = machinePrettyName();
    if (name.isEmpty())
        name = QSysInfo::machineHostName();
    return name.isEmpty() ? QStringLiteral("computer") : name;
}

QString SessionStore::unreachableMessage(const QString& base, const QString& why)
{
    QString reason = why.trimmed();
    if (!reason.isEmpty() && !reason.endsWith(QLatin1Char('.')))
        reason += QLatin1Char('.');
    return QStringLiteral("Signing in failed: the workspace at %1 did not answer. %2\n"
                          "Check that address: it is the setting %3 in %4. To try Pavonet without an account, run "
                          "scripts/demo in a clone of Pavonet's source code, or start the stand-in workspace there "
                          "with scripts/workspace-server --configure and sign in as demo@pavonet.test with the "
                          "password demo.")
        .arg(base, reason, WebApi::baseUrlKey, QSettings().fileName());
}

QString SessionStore::displayLine() const
{
    if (!m_token)
        return QStringLiteral("Not signed in");
    const QString name = m_userName.value_or(m_email.value_or(QStringLiteral("Signed in")));
    if (m_workspaceId && !m_workspaceId->isEmpty()) {
        // A cut id says so, or it reads as the whole one.
        const QString shown = Graphemes::left(*m_workspaceId, 8);
        return name + QStringLiteral(" \u00B7 workspace ") + shown
            + (shown.size() < m_workspaceId->size() ? QStringLiteral("\u2026") : QString());
    }
    return name;
}

void SessionStore::setAuth(const QString& token, const QString& deviceId)
{
    const auto before = publishedFields();
    m_token = token;
    m_deviceId = deviceId;
    // A failed write leaves the session for this run only; the next start finds no token and shows the sign-in wall.
    m_restoring = false;
    m_keychain.set(token, tokenAccount, this);
    m_keychain.set(deviceId, deviceAccount, this);
    writeTokenFile(token);
    decodeClaims(token);
    announceChanges(before);
    emit sessionStored();
}

void SessionStore::signOut()
{
    const auto before = publishedFields();
    m_token.reset();
    m_deviceId.reset();
    m_email.reset();
    m_userName.reset();
    m_workspaceId.reset();
    m_organizationId.reset();
    m_webRejected = false;
    m_restoring = false;
    m_keychain.remove(tokenAccount, this);
    m_keychain.remove(deviceAccount, this);
    deleteTokenFile();
    announceChanges(before);
}

void SessionStore::startSignIn()
{
    std::optional<QUrl> page = WebApi::httpUrl(WebApi::baseAddress());
    const auto before = publishedFields();
    // Told as the password sign-in tells it: a base that is no web address opens nothing.
    m_lastError = page ? std::nullopt : std::optional(QStringLiteral("Bad API URL"));
    announceChanges(before);
    if (!page)
        return;
    // The page lives at the host's root, whatever path the base address carries.
    page->setPath(signInPagePath);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("callback"), callbackUrl);
    query.addQueryItem(QStringLiteral("deviceName"), deviceName());
    page->setQuery(query);
    m_signInPendingUntil = m_scheduler.nowMs() + signInLifetimeMs;
    if (m_browser && !m_browser->open(*page)) {
        // The sign-in stays pending: the page opened by hand still calls back.
        const auto opening = publishedFields();
        m_lastError = QStringLiteral("No browser opened the sign-in page. Open %1 in a browser, or sign in with your "
                                     "password.")
                          .arg(page->toString());
        announceChanges(opening);
        return;
    }
    qInfo("SessionStore.startSignIn: sign-in page opened, waiting for its callback");
}

void SessionStore::handleCallback(const QUrl& url)
{
    if (url.scheme() != callbackScheme || url.host() != callbackHost)
        return;
    const QUrlQuery query(url);
    if (!query.hasQueryItem(codeItem))
        return;
    const QString code = query.queryItemValue(codeItem, QUrl::FullyDecoded);
    if (code.isEmpty())
        return;
    // Only a sign-in that this process opened in the browser, not long ago, may deliver a code, and never over a
    // session: anything else could be a web page signing this computer in to someone else's workspace. The code
    // is never logged.
    if (!m_signInPendingUntil || m_scheduler.nowMs() > *m_signInPendingUntil) {
        m_signInPendingUntil.reset();
        qInfo("SessionStore.handleCallback: no sign-in pending");
        return;
    }
    if (m_token) {
        m_signInPendingUntil.reset();
        qInfo("SessionStore.handleCallback: already signed in; sign out first");
        return;
    }
    m_signInPendingUntil.reset();
    exchange(code);
}

void SessionStore::exchange(const QString& code)
{
    beginStep();
    const auto end = [this](const std::optional<QString>& error) { finishStep(error); };
    const std::optional<QUrl> url = WebApi::urlFor(exchangePath);
    if (!url) {
        end(QStringLiteral("Bad API URL"));
        return;
    }
    const QJsonObject body { { QStringLiteral("code"), code }, { QStringLiteral("deviceName"), deviceName() } };
    m_api->postJson(*url, body, {}, this, [this, end, base = WebApi::baseAddress()](const WebReply& reply) {
        if (!reply.answered()) {
            qWarning().noquote() << "SessionStore.exchange: no answer -" << reply.transportError;
            end(unreachableMessage(base, reply.transportError));
            return;
        }
        if (reply.status == 0) {
            end(unreachableMessage(base, QStringLiteral("No response.")));
            return;
        }
        if (!reply.success()) {
            qWarning("SessionStore.exchange: refused with HTTP %d", reply.status);
            end(QStringLiteral("Sign-in failed (HTTP %1) ").arg(reply.status) + WebApi::bodyExcerpt(reply.body, 120));
            return;
        }
        const auto decoded = decodeExchange(reply.body);
        if (const QString* error = std::get_if<QString>(&decoded)) {
            qWarning().noquote() << "SessionStore.exchange: unreadable answer -" << *error;
            end(*error);
            return;
        }
        const ExchangeAnswer& answer = std::get<ExchangeAnswer>(decoded);
        setAuth(answer.token, answer.deviceId);
        qInfo("SessionStore.exchange: signed in");
        end(std::nullopt);
    });
}

void SessionStore::signIn(const QString& email, const QString& password)
{
    beginStep();
    const std::optional<QUrl> url = WebApi::urlFor(loginPath);
    if (!url) {
        finishStep(QStringLiteral("Bad API URL"));
        return;
    }
    const QString base = WebApi::baseAddress();
    const QJsonObject body { { QStringLiteral("email"), email }, { QStringLiteral("password"), password } };
    m_api->postJson(*url, body, {}, this, [this, base](const WebReply& reply) {
        if (!reply.answered()) {
            qWarning().noquote() << "SessionStore.signIn: no answer -" << reply.transportError;
            finishStep(unreachableMessage(base, reply.transportError));
            return;
        }
        if (reply.status == 0) {
            finishStep(unreachableMessage(base, QStringLiteral("No response.")));
            return;
        }
        const QJsonObject top = objectOf(reply.body);
        const QJsonValue data = top.value(QStringLiteral("data"));
        const QJsonObject payload = data.isObject() ? data.toObject() : top;
        const auto flag = [&payload](const char* key) {
            const QJsonValue value = payload.value(QLatin1String(key));
            return value.isBool() && value.toBool();
        };
        if (reply.status == 401 || reply.status == 403) {
            qInfo("SessionStore.signIn: credentials refused (HTTP %d)", reply.status);
            finishStep(QStringLiteral("Wrong email or password."));
            return;
        }
        if (flag("requires2fa") || flag("requiresTwoFactor")) {
            qInfo("SessionStore.signIn: the account needs a second factor");
            finishStep(
                QStringLiteral("This account uses two-factor \u2014 use \u201CSign in with browser\u201D below."));
            return;
        }
        const QString unexpected = QStringLiteral("Unexpected login response (HTTP %1).").arg(reply.status);
        if (!reply.success()) {
            qWarning("SessionStore.signIn: login answered HTTP %d", reply.status);
            finishStep(unexpected);
            return;
        }
        QJsonValue accessToken = payload.value(QStringLiteral("accessToken"));
        if (!accessToken.isString())
            accessToken = payload.value(QStringLiteral("access_token"));
        if (!accessToken.isString()) {
            qWarning("SessionStore.signIn: login answered HTTP %d without an access token", reply.status);
            finishStep(unexpected);
            return;
        }
        handshake(accessToken.toString());
    });
}

void SessionStore::handshake(const QString& accessToken)
{
    std::optional<QUrl> url = WebApi::urlFor(signInPagePath);
    if (!url) {
        finishStep(QStringLiteral("Bad companion URL"));
        return;
    }
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("deviceName"), deviceName());
    url->setQuery(query);
    // The login's access token opens the handshake only; it is kept nowhere.
    const WebHeaders headers { { QByteArrayLiteral("Authorization"), "Bearer " + accessToken.toUtf8() } };
    m_api->getWithoutRedirects(*url, headers, this, [this, base = WebApi::baseAddress()](const WebReply& reply) {
        if (!reply.answered()) {
            qWarning().noquote() << "SessionStore.signIn: no answer to the handshake -" << reply.transportError;
            finishStep(unreachableMessage(base, reply.transportError));
            return;
        }
        const std::optional<QByteArray> location = reply.header(QByteArrayLiteral("Location"));
        if ((reply.status == 301 || reply.status == 302) && location) {
            const QUrl target(QString::fromUtf8(*location));
            const QUrlQuery targetQuery(target);
            if (target.isValid() && targetQuery.hasQueryItem(codeItem)) {
                // An empty code is passed on: the server judges it. The exchange ends the sign-in's busy state.
                exchange(targetQuery.queryItemValue(codeItem, QUrl::FullyDecoded));
                return;
            }
        }
        qWarning("SessionStore.signIn: handshake answered HTTP %d without a code", reply.status);
        finishStep(QStringLiteral("Companion handshake failed (HTTP %1) ").arg(reply.status)
                   + WebApi::bodyExcerpt(reply.body, 100));
    });
}

void SessionStore::setWebRejected(bool rejected)
{
    const auto before = publishedFields();
    m_webRejected = rejected;
    announceChanges(before);
}

void SessionStore::beginStep()
{
    const auto before = publishedFields();
    m_busy = true;
    m_lastError.reset();
    announceChanges(before);
}

void SessionStore::finishStep(const std::optional<QString>& error)
{
    const auto before = publishedFields();
    m_busy = false;
    m_lastError = error;
    announceChanges(before);
}

SessionStore::PublishedFields SessionStore::publishedFields() const
{
    return std::make_tuple(m_token, m_deviceId, m_email, m_userName, m_workspaceId, m_organizationId, m_busy,
                           m_lastError, m_webRejected);
}

// Observers hear of a change once the whole operation is done, so they never see a token without its claims.
void SessionStore::announceChanges(const PublishedFields& before)
{
    if (publishedFields() == before)
        return;
    emit changed();
    if (std::get<0>(before) != m_token)
        emit tokenChanged();
}

QString SessionStore::tokenFilePath()
{
    return AppPaths::dataFile(tokenAccount);
}

void SessionStore::decodeClaims(const QString& token)
{
    const QStringList pieces = token.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return;
    QString payload = pieces.at(1);
    payload.replace(QLatin1Char('-'), QLatin1Char('+')).replace(QLatin1Char('_'), QLatin1Char('/'));
    while (payload.size() % 4 != 0)
        payload.append(QLatin1Char('='));

    // Any character outside the alphabet fails; a non-ASCII one becomes bytes outside it.
    const QByteArray::FromBase64Result decoded
        = QByteArray::fromBase64Encoding(payload.toUtf8(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(*decoded, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return;

    const QJsonObject claims = document.object();
    m_email = stringClaim(claims, QStringLiteral("email"));
    m_userName = stringClaim(claims, QStringLiteral("name"));
    m_workspaceId = stringClaim(claims, QStringLiteral("workspaceId"), QStringLiteral("workspace_id"));
    m_organizationId = stringClaim(claims, QStringLiteral("organizationId"), QStringLiteral("organization_id"));
}

void SessionStore::writeTokenFile(const QString& token)
{
    const QString path = tokenFilePath();
    // QTemporaryFile creates its file owner-only (0600) and exclusively, so the token is never readable by anyone
    // else, not even before the permissions are set. QSaveFile would create it with the default mode first, or copy
    // the mode of an existing target.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    file.setAutoRemove(false);
    if (!file.open()) {
        qWarning().noquote() << "SessionStore.writeTokenFile: cannot create a file next to" << path << "-"
                             << file.errorString();
        return;
    }
    const QString temporaryPath = file.fileName();
    const QByteArray bytes = token.toUtf8();
    bool written = file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    written = written && file.write(bytes) == bytes.size() && file.flush() && ::fsync(file.handle()) == 0;
    const QString writeError = file.errorString();
    file.close();
    if (!written) {
        qWarning().noquote() << "SessionStore.writeTokenFile: cannot write" << temporaryPath << "-" << writeError;
        QFile::remove(temporaryPath);
        return;
    }
    // rename(2) replaces the target in one step, which QFile::rename does not do over an existing file.
    if (std::rename(QFile::encodeName(temporaryPath).constData(), QFile::encodeName(path).constData()) != 0) {
        const int renameError = errno;
        qWarning().noquote() << "SessionStore.writeTokenFile: cannot replace" << path << "-"
                             << QString::fromLocal8Bit(std::strerror(renameError));
        QFile::remove(temporaryPath);
    }
}

void SessionStore::deleteTokenFile()
{
    const QString path = tokenFilePath();
    QFile file(path);
    if (!file.remove() && QFileInfo::exists(path))
        qWarning().noquote() << "SessionStore.deleteTokenFile: cannot remove" << path << "-" << file.errorString();
}
