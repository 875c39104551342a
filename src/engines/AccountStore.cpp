#include "engines/AccountStore.h"

#include "base/AppPaths.h"
#include "base/PrivateFiles.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
const QString keyId = QStringLiteral("id");
const QString keyName = QStringLiteral("name");
const QString keySlug = QStringLiteral("slug");
const QString keyMcpEnabled = QStringLiteral("mcpEnabled");
const QString keyMcpPort = QStringLiteral("mcpPort");
const QString keyAutoStart = QStringLiteral("autoStart");
const QString keyChannelRaw = QStringLiteral("channelRaw");
const QString keyChromeProfile = QStringLiteral("chromeProfile");
const QString keyEmail = QStringLiteral("email");
const QString keyPaused = QStringLiteral("paused");

std::optional<QString> requiredText(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<bool> requiredBool(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

// An absent key or a null is an absent value; any other kind than the expected one fails the element.
template<class T> bool optionalField(const QJsonObject& object, const QString& key, std::optional<T>& out)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        out.reset();
        return true;
    }
    if constexpr (std::is_same_v<T, bool>) {
        if (!value.isBool())
            return false;
        out = value.toBool();
    } else {
        if (!value.isString())
            return false;
        out = value.toString();
    }
    return true;
}

std::optional<QUuid> canonicalUuid(const QJsonValue& value)
{
    static const QRegularExpression form(
        QStringLiteral("\\A[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\z"));
    if (!value.isString() || !form.match(value.toString()).hasMatch())
        return std::nullopt;
    return QUuid::fromString(value.toString());
}

std::optional<int> integer(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(number);
}

std::optional<Account> decodeAccount(const QJsonValue& element)
{
    if (!element.isObject())
        return std::nullopt;
    const QJsonObject object = element.toObject();
    const std::optional<QUuid> id = canonicalUuid(object.value(keyId));
    const std::optional<QString> name = requiredText(object, keyName);
    const std::optional<QString> slug = requiredText(object, keySlug);
    const std::optional<bool> mcpEnabled = requiredBool(object, keyMcpEnabled);
    const std::optional<int> mcpPort = integer(object.value(keyMcpPort));
    const std::optional<bool> autoStart = requiredBool(object, keyAutoStart);
    if (!id || !name || !slug || !mcpEnabled || !mcpPort || !autoStart)
        return std::nullopt;

    Account account;
    account.id = *id;
    account.name = *name;
    account.slug = *slug;
    account.mcpEnabled = *mcpEnabled;
    account.mcpPort = *mcpPort;
    account.autoStart = *autoStart;
    if (!optionalField(object, keyChannelRaw, account.channelRaw)
        || !optionalField(object, keyChromeProfile, account.chromeProfile)
        || !optionalField(object, keyEmail, account.email) || !optionalField(object, keyPaused, account.paused))
        return std::nullopt;
    return account;
}

// One element that fails fails the whole file.
std::optional<QList<Account>> decodeAccounts(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<Account> accounts;
    for (const QJsonValue& element : document.array()) {
        std::optional<Account> account = decodeAccount(element);
        if (!account)
            return std::nullopt;
        accounts << *account;
    }
    return accounts;
}

QByteArray encodeAccounts(const QList<Account>& accounts)
{
    QJsonArray array;
    for (const Account& account : accounts) {
        QJsonObject object {
            { keyId, account.id.toString(QUuid::WithoutBraces).toUpper() },
            { keyName, account.name },
            { keySlug, account.slug },
            { keyMcpEnabled, account.mcpEnabled },
            { keyMcpPort, account.mcpPort },
            { keyAutoStart, account.autoStart },
        };
        if (account.channelRaw)
            object.insert(keyChannelRaw, *account.channelRaw);
        if (account.chromeProfile)
            object.insert(keyChromeProfile, *account.chromeProfile);
        if (account.email)
            object.insert(keyEmail, *account.email);
        if (account.paused)
            object.insert(keyPaused, *account.paused);
        array.append(object);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}
} // namespace

AccountStore::AccountStore(QObject* parent)
    : AccountStore(AppPaths::dataFile(QStringLiteral("accounts.json")), parent)
{
}

AccountStore::AccountStore(const QString& filePath, QObject* parent)
    : QObject(parent)
    , m_filePath(filePath)
{
    PrivateFiles::makeFolder(QFileInfo(m_filePath).absolutePath());
    load();
}

Account AccountStore::add(const QString& name, Channel channel)
{
    Account account;
    account.id = QUuid::createUuid();
    account.slug = uniqueSlug(slugBase(name));
    account.name = name.isEmpty() ? account.slug : name;
    account.mcpEnabled = true;
    account.mcpPort = nextFreePort();
    account.autoStart = true;
    account.channelRaw = channelRawValue(channel);
    m_accounts << account;
    save();
    emit accountsChanged();
    return account;
}

void AccountStore::remove(const Account& account)
{
    const qsizetype removed = m_accounts.removeIf([&](const Account& a) { return a.id == account.id; });
    save();
    if (removed > 0)
        emit accountsChanged();
}

void AccountStore::update(const Account& account)
{
    for (Account& stored : m_accounts) {
        if (stored.id == account.id) {
            stored = account;
            save();
            emit accountsChanged();
            return;
        }
    }
}

int AccountStore::nextFreePort() const
{
    QSet<int> taken;
    for (const Account& account : m_accounts)
        taken.insert(account.mcpPort);
    int port = firstPort;
    while (taken.contains(port))
        ++port;
    return port;
}

QString AccountStore::slugBase(const QString& name)
{
    const QString lower = name.toLower();
    QString slug;
    bool inRun = false;
    for (const QChar c : lower) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) {
            slug += c;
            inRun = false;
        } else if (!inRun) {
            slug += u'-';
            inRun = true;
        }
    }
    while (slug.startsWith(u'-'))
        slug.remove(0, 1);
    while (slug.endsWith(u'-'))
        slug.chop(1);
    return slug.isEmpty() ? QStringLiteral("account") : slug;
}

bool AccountStore::isValidSlug(const QString& slug)
{
    static const QRegularExpression form(QStringLiteral("\\A[a-z0-9]+(-[a-z0-9]+)*\\z"));
    return form.match(slug).hasMatch();
}

QString AccountStore::uniqueSlug(const QString& base) const
{
    const auto taken = [this](const QString& slug) {
        return std::any_of(m_accounts.cbegin(), m_accounts.cend(), [&](const Account& a) { return a.slug == slug; });
    };
    if (!taken(base))
        return base;
    for (int n = 2;; ++n) {
        const QString candidate = base + QLatin1Char('-') + QString::number(n);
        if (!taken(candidate))
            return candidate;
    }
}

void AccountStore::load()
{
    QFile file(m_filePath);
    if (!file.exists())
        return;
    std::optional<QList<Account>> accounts;
    if (file.open(QIODevice::ReadOnly))
        accounts = decodeAccounts(file.readAll());
    if (accounts) {
        m_accounts = *accounts;
        return;
    }
    m_unreadableFile = true;
    qWarning().noquote() << "AccountStore.load: the accounts file could not be read; starting with no accounts";
}

bool AccountStore::keepUnreadableFileAside()
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = m_filePath + QStringLiteral(".corrupt-") + stamp;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = m_filePath + QStringLiteral(".corrupt-") + stamp + QLatin1Char('-') + QString::number(n);
    if (QFileInfo::exists(m_filePath) && !QFile::rename(m_filePath, aside)) {
        qWarning().noquote() << "AccountStore.save: could not move the unreadable accounts file aside to" << aside
                             << "; not writing over it";
        return false;
    }
    qWarning().noquote() << "AccountStore.save: kept the unreadable accounts file as" << aside;
    m_unreadableFile = false;
    return true;
}

void AccountStore::save()
{
    if (m_unreadableFile && !keepUnreadableFileAside())
        return;
    QSaveFile file(m_filePath);
    // The file names every account and its settings: set before anything is written, kept by the rename.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(encodeAccounts(m_accounts)) < 0 || !file.commit())
        qWarning().noquote() << "AccountStore.save: writing" << m_filePath << "failed:" << file.errorString();
}
