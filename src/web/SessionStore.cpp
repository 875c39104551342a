#include "web/SessionStore.h"

#include "base/AppPaths.h"
#include "base/Graphemes.h"
#include "engines/Keychain.h"

#include <QByteArray>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>
#include <QUrlQuery>

#include <cerrno>
#include <cstdio>
#include <cstring>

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

} // namespace

SessionStore::SessionStore(Keychain& keychain, QObject* parent)
    : QObject(parent)
    , m_keychain(keychain)
{
    if (std::optional<QString> token = m_keychain.get(tokenAccount)) {
        m_token = std::move(token);
        decodeClaims(*m_token);
        // Written at every start, so a deleted file comes back owner-only.
        writeTokenFile(*m_token);
    }
    m_deviceId = m_keychain.get(deviceAccount);
}

QString SessionStore::displayLine() const
{
    if (!m_token)
        return QStringLiteral("Not signed in");
    const QString name = m_userName.value_or(m_email.value_or(QStringLiteral("Signed in")));
    if (m_workspaceId && !m_workspaceId->isEmpty())
        return name + QStringLiteral(" \u00B7 workspace ") + Graphemes::left(*m_workspaceId, 8);
    return name;
}

void SessionStore::setAuth(const QString& token, const QString& deviceId)
{
    const auto before = publishedFields();
    m_token = token;
    m_deviceId = deviceId;
    // A failed write leaves the session for this run only; the next start finds no token and shows the sign-in wall.
    m_keychain.set(token, tokenAccount);
    m_keychain.set(deviceId, deviceAccount);
    writeTokenFile(token);
    decodeClaims(token);
    announceChanges(before);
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
    m_keychain.remove(tokenAccount);
    m_keychain.remove(deviceAccount);
    deleteTokenFile();
    announceChanges(before);
}

void SessionStore::handleCallback(const QUrl& url)
{
    if (url.scheme() != callbackScheme || url.host() != callbackHost)
        return;
    const QUrlQuery query(url);
    if (!query.hasQueryItem(QStringLiteral("code")))
        return;
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (code.isEmpty())
        return;
    // Only a sign-in that this process opened in the browser may deliver a code; anything else could be another
    // program trying to sign this computer in to its own account. The code is never logged.
    if (!m_signInPending) {
        qInfo("SessionStore.handleCallback: no sign-in pending");
        return;
    }
    m_signInPending = false;
    // TODO: hand the code to the code exchange once the browser sign-in is built.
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
